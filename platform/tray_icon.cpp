#include "platform/tray_icon.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

#include "res/pictures.h"

namespace korvo {

QtTrayIcon::QtTrayIcon() : tray_(std::make_unique<QSystemTrayIcon>()) {
  QObject::connect(
      tray_.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
        // A double click is two clicks: an XEmbed tray reports its second press as DoubleClick
        // only, so that counts once more.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
          Activated();
        }
      });
}

QtTrayIcon::~QtTrayIcon() = default;

bool QtTrayIcon::IsAvailable() const {
  return QSystemTrayIcon::isSystemTrayAvailable();
}

bool QtTrayIcon::Add(int iconId, const QString& tip) {
  const QIcon icon = LoadIcon(iconId);
  tray_->setIcon(icon);
  iconId_ = icon.isNull() ? 0 : iconId;
  tray_->setToolTip(tip);
  // Shown even without a tray host: Qt registers the icon once a host appears.
  tray_->show();
  return IsAvailable();
}

void QtTrayIcon::Modify(int iconId, const QString& tip) {
  // Every poll ends here, mostly with what the icon shows already. Each setIcon has the tray
  // host fetch and draw the picture again (a StatusNotifierItem host over D-Bus), so only a
  // change is passed on.
  if (iconId != iconId_) {
    const QIcon icon = LoadIcon(iconId);
    if (!icon.isNull()) {
      tray_->setIcon(icon);
      iconId_ = iconId;
    }
  }
  if (tray_->toolTip() != tip) tray_->setToolTip(tip);
}

void QtTrayIcon::Remove() {
  tray_->hide();
}

void QtTrayIcon::ShowDesktopNotification(const QString& title, const QString& text) {
  tray_->showMessage(title, text, tray_->icon());
}

void QtTrayIcon::SetContextMenu(QMenu* menu) {
  if (tray_->contextMenu() == menu) return;
  tray_->setContextMenu(menu);
  if (menu != nullptr) {
    QObject::connect(menu, &QMenu::aboutToShow, tray_.get(), [this] { MenuAboutToShow(); });
  }
}

bool RecordingTrayIcon::Add(int iconId, const QString& tip) {
  calls_.push_back({Call::Add, iconId, tip});
  visible_ = true;
  iconId_ = iconId;
  tip_ = tip;
  return available_;
}

void RecordingTrayIcon::Modify(int iconId, const QString& tip) {
  calls_.push_back({Call::Modify, iconId, tip});
  iconId_ = iconId;
  tip_ = tip;
}

void RecordingTrayIcon::Remove() {
  calls_.push_back({Call::Remove, 0, {}});
  visible_ = false;
}

void RecordingTrayIcon::ShowDesktopNotification(const QString& title, const QString& text) {
  desktopNotifications_.emplace_back(title, text);
}

void RecordingTrayIcon::SetContextMenu(QMenu* menu) {
  menu_ = menu;
  ++menuSetCount_;
}

QMenu* RecordingTrayIcon::Menu() const {
  return menu_.data();
}

QStringList RecordingTrayIcon::MenuTexts() const {
  QStringList texts;
  if (menu_ == nullptr) return texts;
  for (const QAction* action : menu_->actions()) {
    texts << (action->isSeparator() ? QString() : action->text());
  }
  return texts;
}

QStringList RecordingTrayIcon::OpenMenu() {
  MenuAboutToShow();
  return MenuTexts();
}

bool RecordingTrayIcon::ChooseMenuItem(const QString& text) {
  if (menu_ == nullptr) return false;
  for (QAction* action : menu_->actions()) {
    if (!action->isSeparator() && action->text() == text && action->isEnabled() &&
        action->isVisible()) {
      action->trigger();
      return true;
    }
  }
  return false;
}

}  // namespace korvo
