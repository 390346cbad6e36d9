// The notification-area icon of the main window: its picture and tooltip, its left click and
// its menu.
#include <QAction>
#include <QMenu>

#include "app/tessel3_dlg.h"
#include "platform/menu_builder.h"
#include "platform/notify_icon.h"
#include "res/resource_ids.h"
#include "res/strings.h"

namespace korvo {
namespace {

QString Text(int stringId) {
  const std::string_view text = LoadString(stringId);
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void CTessel3Dlg::AddNotifyIcon() {
  NotifyIcon* icon = services_.notifyIcon;
  if (icon == nullptr) return;
  if (!notifyMenu_) {
    notifyMenu_.reset(BuildPopupMenu(IDR_TRAY_MENU, 0, nullptr));
    if (notifyMenu_) {
      for (QAction* action : notifyMenu_->actions()) {
        if (action->isSeparator()) continue;
        const int id = action->data().toInt();
        // Handled after the menu has closed, as a posted command would be.
        connect(action, &QAction::triggered, this, [this, id] { PostCommand(id); });
      }
    }
    UpdateNotifyMenu();
    icon->SetContextMenu(notifyMenu_.get());
    icon->OnActivated([this] { PostCommand(ID_TRAY_RESTORE); });
    icon->OnMenuAboutToShow([this] { UpdateNotifyMenu(); });
  }
  notifiedIconId_ = IDI_SMALL;
  notifiedTip_ = controller_->presentation.tipText;
  const bool added = icon->Add(notifiedIconId_, QString::fromStdString(notifiedTip_));
  if (!added && !icon->IsAvailable() && !notifyAreaMissing_) {
    // No notification area at all: say so once, and keep the window reachable instead of
    // closing it. The box is posted, so start-up (the layout, the first poll) does not wait
    // for it to be answered.
    notifyAreaMissing_ = true;
    PostToUi([this] { ShowMessage(134, MsgButtons::Ok, MsgIcon::Warning); });
  }
}

void CTessel3Dlg::UpdateNotifyIcon(const std::string& tip, int iconId) {
  // Every poll ends here, mostly with what the icon shows already; a tray host that is told
  // anything fetches and draws the icon again.
  if (services_.notifyIcon == nullptr || (iconId == notifiedIconId_ && tip == notifiedTip_)) {
    return;
  }
  notifiedIconId_ = iconId;
  notifiedTip_ = tip;
  services_.notifyIcon->Modify(iconId, QString::fromStdString(tip));
}

void CTessel3Dlg::UpdateNotifyMenu() {
  if (!notifyMenu_) return;
  for (QAction* action : notifyMenu_->actions()) {
    const int id = action->data().toInt();
    if (id == ID_TRAY_RESTORE) {
      action->setText(Text(isVisible() && !isMinimized() ? 133 : 132));
    } else if (id == ID_TRAY_EXIT) {
      action->setEnabled(aboutClosed);
    }
  }
}

}  // namespace korvo
