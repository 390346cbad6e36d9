#include "app/tray_presenter.h"

#include <QAction>
#include <QMenu>
#include <utility>

#include "platform/menu_builder.h"
#include "platform/tray_icon.h"
#include "platform/ui_text.h"
#include "res/resource_ids.h"
#include "res/string_ids.h"

namespace korvo {

TrayPresenter::TrayPresenter(TrayIcon* icon, std::function<void(int)> postCommand,
                             std::function<MenuState()> menuState)
    : icon_(icon), postCommand_(std::move(postCommand)), menuState_(std::move(menuState)) {}

TrayPresenter::~TrayPresenter() {
  if (icon_ == nullptr) return;
  // The icon may outlive the window (the application owns it): it keeps no way back here.
  icon_->SetContextMenu(nullptr);
  icon_->OnActivated({});
  icon_->OnMenuAboutToShow({});
}

bool TrayPresenter::Add(const std::string& tip) {
  if (icon_ == nullptr) return false;
  if (!menu_) {
    menu_.reset(BuildPopupMenu(IDR_TRAY_MENU, 0, nullptr));
    if (menu_) {
      for (QAction* action : menu_->actions()) {
        if (action->isSeparator()) continue;
        const int id = action->data().toInt();
        // Handled after the menu has closed, as a posted command would be.
        QObject::connect(action, &QAction::triggered, menu_.get(),
                         [this, id] { postCommand_(id); });
      }
    }
    UpdateMenu();
    icon_->SetContextMenu(menu_.get());
    icon_->OnActivated([this] { postCommand_(ID_TRAY_RESTORE); });
    icon_->OnMenuAboutToShow([this] { UpdateMenu(); });
  }
  iconId_ = IDI_SMALL;
  tip_ = tip;
  const bool added = icon_->Add(iconId_, QString::fromStdString(tip_));
  if (added || icon_->IsAvailable() || missing_) return false;
  // No tray at all: the window stays reachable instead of hiding.
  missing_ = true;
  return true;
}

void TrayPresenter::Show(const std::string& tip, int iconId) {
  // Every poll ends here, mostly with what the icon shows already; a tray host that is told
  // anything fetches and draws the icon again.
  if (icon_ == nullptr || (iconId == iconId_ && tip == tip_)) return;
  iconId_ = iconId;
  tip_ = tip;
  icon_->Modify(iconId, QString::fromStdString(tip));
}

void TrayPresenter::UpdateMenu() {
  if (!menu_) return;
  const MenuState state = menuState_();
  for (QAction* action : menu_->actions()) {
    const int id = action->data().toInt();
    if (id == ID_TRAY_RESTORE) {
      action->setText(Text(state.windowShown ? kTrayMinimize : kTrayRestore));
    } else if (id == ID_TRAY_EXIT) {
      action->setEnabled(state.exitEnabled);
    }
  }
}

void TrayPresenter::Remove() {
  if (icon_ != nullptr) icon_->Remove();
}

void TrayPresenter::Notify(const QString& text) {
  if (icon_ != nullptr) icon_->ShowDesktopNotification(Text(kProgramName), text);
}

}  // namespace korvo
