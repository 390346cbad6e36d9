// The main window's tray icon: its picture and tooltip, told to the tray host only when they
// change; its menu, one for the icon's whole life with its texts kept current (panels may read
// it without showing it); its left click; and the desktop notifications shown next to it.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>

class QMenu;

namespace korvo {

class TrayIcon;

class TrayPresenter {
 public:
  // What the menu offers as the window stands: minimise or restore, and exit (not while the
  // About dialog is open).
  struct MenuState {
    bool windowShown = false;
    bool exitEnabled = true;
  };

  // `icon` may be null (no tray icon at all). `postCommand` takes the menu's choices and the
  // left click, to be handled after the menu has closed; `menuState` is read whenever the
  // menu's texts are brought up to date.
  TrayPresenter(TrayIcon* icon, std::function<void(int commandId)> postCommand,
                std::function<MenuState()> menuState);
  ~TrayPresenter();
  TrayPresenter(const TrayPresenter&) = delete;
  TrayPresenter& operator=(const TrayPresenter&) = delete;

  // Adds the icon with the program's picture and `tip`, its menu and its click. True the first
  // time it finds no tray host at all: the caller says so, once.
  bool Add(const std::string& tip);
  // The picture and tooltip the controller chose; nothing reaches the tray host when both are
  // what the icon shows already.
  void Show(const std::string& tip, int iconId);
  // The menu's texts as MenuState says now.
  void UpdateMenu();
  void Remove();
  // A desktop notification under the program's name.
  void Notify(const QString& text);

  // No tray host was found: a window hidden to the tray could not be reached again.
  bool missing() const { return missing_; }
  QMenu* menu() const { return menu_.get(); }

 private:
  TrayIcon* icon_;
  std::function<void(int)> postCommand_;
  std::function<MenuState()> menuState_;
  std::unique_ptr<QMenu> menu_;
  bool missing_ = false;
  // What the icon was last given.
  int iconId_ = 0;
  std::string tip_;
};

}  // namespace korvo
