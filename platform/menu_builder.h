// Builds Qt menus from the program's menu resources (res/menus.h). Every action carries its
// command id as data.
#pragma once

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace korvo {

struct MenuPopup;

// The popups of menu resource `menuId` as a menu bar; nullptr when there is no such menu.
QMenuBar* BuildMenuBar(int menuId, QWidget* parent);
// Popup `index` of menu resource `menuId` as a menu; nullptr when there is none.
QMenu* BuildPopupMenu(int menuId, int index, QWidget* parent);
// Fills `menu` with the items of `popup`.
void FillMenu(QMenu& menu, const MenuPopup& popup);

// The action with command `commandId` in a menu or menu bar, searched through submenus.
QAction* FindCommand(const QWidget* menuOrBar, int commandId);

}  // namespace korvo
