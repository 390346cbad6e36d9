// The tray icon, behind an interface so tests record icon, tooltip and menu.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QSystemTrayIcon;

namespace korvo {

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;

  // Whether a tray host is running now.
  virtual bool IsAvailable() const = 0;
  // Shows the icon with picture `iconId` (res/pictures.h) and a plain-text tooltip ('\n'
  // between lines). False when no tray host is there now; the icon still appears once one
  // starts.
  virtual bool Add(int iconId, const QString& tip) = 0;
  virtual void Modify(int iconId, const QString& tip) = 0;
  virtual void Remove() = 0;
  // A desktop notification next to the icon.
  virtual void ShowDesktopNotification(const QString& title, const QString& text) = 0;

  // The one context menu for the icon's whole life (not owned). Its texts are kept current by
  // the caller: panels may read the menu without showing it.
  virtual void SetContextMenu(QMenu* menu) = 0;

  // Left click (activation); the menu is about to show.
  void OnActivated(std::function<void()> callback) { activated_ = std::move(callback); }
  void OnMenuAboutToShow(std::function<void()> callback) { aboutToShow_ = std::move(callback); }

 protected:
  void Activated() {
    if (activated_) activated_();
  }
  void MenuAboutToShow() {
    if (aboutToShow_) aboutToShow_();
  }

 private:
  std::function<void()> activated_;
  std::function<void()> aboutToShow_;
};

// QSystemTrayIcon (StatusNotifierItem or XEmbed); Qt re-registers the icon when the tray host
// comes back.
class QtTrayIcon : public TrayIcon {
 public:
  QtTrayIcon();
  ~QtTrayIcon() override;

  bool IsAvailable() const override;
  bool Add(int iconId, const QString& tip) override;
  void Modify(int iconId, const QString& tip) override;
  void Remove() override;
  void ShowDesktopNotification(const QString& title, const QString& text) override;
  void SetContextMenu(QMenu* menu) override;

  // The Qt icon itself: what the tray host reports arrives through its signals.
  QSystemTrayIcon& tray() const { return *tray_; }
  // The picture the icon shows now (0 before the first).
  int IconId() const { return iconId_; }

 private:
  std::unique_ptr<QSystemTrayIcon> tray_;
  int iconId_ = 0;
};

// Records what the program shows and lets tests click.
class RecordingTrayIcon : public TrayIcon {
 public:
  struct Call {
    enum Kind { Add, Modify, Remove } kind;
    int iconId;
    QString tip;
  };

  void SetAvailable(bool available) { available_ = available; }

  bool IsAvailable() const override { return available_; }
  bool Add(int iconId, const QString& tip) override;
  void Modify(int iconId, const QString& tip) override;
  void Remove() override;
  void ShowDesktopNotification(const QString& title, const QString& text) override;
  void SetContextMenu(QMenu* menu) override;

  // State as a tray host would see it.
  bool Visible() const { return visible_; }
  int IconId() const { return iconId_; }
  QString Tip() const { return tip_; }
  const std::vector<Call>& Calls() const { return calls_; }
  const std::vector<std::pair<QString, QString>>& DesktopNotifications() const {
    return desktopNotifications_;
  }
  int MenuSetCount() const { return menuSetCount_; }
  QMenu* Menu() const;

  // Texts of the menu's items as they stand ("" for a separator), without opening it.
  QStringList MenuTexts() const;
  // A left click on the icon.
  void Click() { Activated(); }
  // A right click: runs the about-to-show callback, then returns the texts a user would see.
  QStringList OpenMenu();
  // Chooses the enabled item with this text from the menu; false when there is none.
  bool ChooseMenuItem(const QString& text);

 private:
  bool available_ = true;
  bool visible_ = false;
  int iconId_ = 0;
  QString tip_;
  std::vector<Call> calls_;
  std::vector<std::pair<QString, QString>> desktopNotifications_;
  QPointer<QMenu> menu_;
  int menuSetCount_ = 0;
};

}  // namespace korvo
