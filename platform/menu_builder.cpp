/*
 * Turns menu resources into Qt menus and finds their actions again by command id. The id stored as
 * action data in FillMenu is the link between the two: FindCommand compares nothing else. The
 * widgets belong to the parent passed in, or to the caller when it is null.
 */
#include "platform/menu_builder.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "platform/ui_text.h"
#include "res/menus.h"

namespace korvo {
namespace {

// Goes depth first and returns the first match. An action that opens a submenu is never a match
// itself; only its contents are searched, which is how a menu bar's popups are reached. An action
// without data reads as id 0.
QAction* FindIn(const QList<QAction*>& actions, int commandId) {
  for (QAction* action : actions) {
    if (QMenu* sub = action->menu()) {
      if (QAction* found = FindIn(sub->actions(), commandId)) return found;
    } else if (!action->isSeparator() && action->data().toInt() == commandId) {
      return action;
    }
  }
  return nullptr;
}

}  // namespace

void FillMenu(QMenu& menu, const MenuPopup& popup) {
  for (const MenuItem& item : popup.items) {
    if (item.IsSeparator()) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(ToQString(item.text));
    action->setData(item.id);
    action->setCheckable(item.checkable);
    action->setChecked(item.checked);
  }
}

QMenuBar* BuildMenuBar(int menuId, QWidget* parent) {
  const MenuResource* resource = LoadMenu(menuId);
  if (resource == nullptr) return nullptr;
  auto* bar = new QMenuBar(parent);
  for (const MenuPopup& popup : resource->popups) {
    QMenu* menu = bar->addMenu(ToQString(popup.text));
    FillMenu(*menu, popup);
  }
  return bar;
}

QMenu* BuildPopupMenu(int menuId, int index, QWidget* parent) {
  const MenuResource* resource = LoadMenu(menuId);
  if (resource == nullptr || index < 0 || static_cast<size_t>(index) >= resource->popups.size()) {
    return nullptr;
  }
  const MenuPopup& popup = resource->popups[static_cast<size_t>(index)];
  auto* menu = new QMenu(ToQString(popup.text), parent);
  FillMenu(*menu, popup);
  return menu;
}

QAction* FindCommand(const QWidget* menuOrBar, int commandId) {
  if (menuOrBar == nullptr) return nullptr;
  return FindIn(menuOrBar->actions(), commandId);
}

}  // namespace korvo
