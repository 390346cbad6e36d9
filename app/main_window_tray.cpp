// The tray icon of the main window: its picture and tooltip, its left click and
// its menu.
#include <QAction>
#include <QMenu>

#include "app/main_window.h"
#include "platform/menu_builder.h"
#include "platform/tray_icon.h"
#include "platform/ui_text.h"
#include "res/resource_ids.h"
#include "res/string_ids.h"

namespace korvo {
void MainWindow::AddTrayIcon() {
  TrayIcon* icon = services_.trayIcon;
  if (icon == nullptr) return;
  if (!trayMenu_) {
    trayMenu_.reset(BuildPopupMenu(IDR_TRAY_MENU, 0, nullptr));
    if (trayMenu_) {
      for (QAction* action : trayMenu_->actions()) {
        if (action->isSeparator()) continue;
        const int id = action->data().toInt();
        // Handled after the menu has closed, as a posted command would be.
        connect(action, &QAction::triggered, this, [this, id] { PostCommand(id); });
      }
    }
    UpdateTrayMenu();
    icon->SetContextMenu(trayMenu_.get());
    icon->OnActivated([this] { PostCommand(ID_TRAY_RESTORE); });
    icon->OnMenuAboutToShow([this] { UpdateTrayMenu(); });
  }
  trayIconId_ = IDI_SMALL;
  trayTip_ = controller_->presentation().tipText;
  const bool added = icon->Add(trayIconId_, QString::fromStdString(trayTip_));
  if (!added && !icon->IsAvailable() && !trayMissing_) {
    // No tray at all: say so once, and keep the window reachable instead of
    // closing it. The box is posted, so start-up (the layout, the first poll) does not wait
    // for it to be answered.
    trayMissing_ = true;
    PostToUi([this] { ShowMessage(kMsgNoTray, MsgButtons::Ok, MsgIcon::Warning); });
  }
}

void MainWindow::UpdateTrayIcon(const std::string& tip, int iconId) {
  // Every poll ends here, mostly with what the icon shows already; a tray host that is told
  // anything fetches and draws the icon again.
  if (services_.trayIcon == nullptr || (iconId == trayIconId_ && tip == trayTip_)) {
    return;
  }
  trayIconId_ = iconId;
  trayTip_ = tip;
  services_.trayIcon->Modify(iconId, QString::fromStdString(tip));
}

void MainWindow::UpdateTrayMenu() {
  if (!trayMenu_) return;
  for (QAction* action : trayMenu_->actions()) {
    const int id = action->data().toInt();
    if (id == ID_TRAY_RESTORE) {
      action->setText(Text(isVisible() && !isMinimized() ? kTrayMinimize : kTrayRestore));
    } else if (id == ID_TRAY_EXIT) {
      action->setEnabled(aboutClosed);
    }
  }
}

}  // namespace korvo
