#include "res/menus.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "res/language.h"
#include "res/string_ids.h"
#include "res/strings.h"

namespace korvo {
namespace {

// An item as the resource defines it: its text by name, read in the language in use.
struct ItemSource {
  int id;
  StringId text;
  bool checkable = false;
  bool checked = false;
};

struct PopupSource {
  StringId text;  // kNoString for a menu that is only used as one context popup
  std::vector<ItemSource> items;
};

struct MenuSource {
  int id;
  std::vector<PopupSource> popups;
};

const std::vector<MenuSource>& Sources() {
  static const std::vector<MenuSource> sources = {
      {167,
       {{kMenuSystem,
         {
             // An XDG autostart entry: it starts with the desktop session, not the system.
             {32781, kMenuStartAtLogin, true, true},
             {32783, kMenuKeepInTray, true, true},
             // Mnemonics that no other item of this menu, the menu bar or the window's
             // buttons use, in either language.
             {32791, kMenuNotifications, true, false},
             {32790, kMenuHistory},
             {0, kNoString},
             {32772, kMenuOptions},
             {0, kNoString},
             {32773, kMenuExit},
         }},
        {kMenuHelp,
         {
             {32789, kMenuOnlineHelp},
             {32771, kMenuAbout},
         }}}},
      // The first item's text is replaced each time the menu opens (restore or minimise).
      {174, {{kNoString, {{32775, kTrayRestore}, {0, kNoString}, {32776, kTrayExit}}}}},
  };
  return sources;
}

// A menu read in one language: the items and popups the resource's spans point into.
struct BuiltMenu {
  std::deque<std::vector<MenuItem>> items;
  std::vector<MenuPopup> popups;
  MenuResource resource{0, {}};
};

std::unique_ptr<BuiltMenu> Build(const MenuSource& source) {
  auto menu = std::make_unique<BuiltMenu>();
  for (const PopupSource& popup : source.popups) {
    std::vector<MenuItem>& items = menu->items.emplace_back();
    for (const ItemSource& item : popup.items) {
      items.push_back({item.id, LoadString(item.text), item.checkable, item.checked});
    }
    menu->popups.push_back({LoadString(popup.text), items});
  }
  menu->resource = {source.id, menu->popups};
  return menu;
}

}  // namespace

const MenuResource* LoadMenu(int id) {
  // Each menu is read once per language, when first asked for in it, and kept.
  static std::mutex mutex;
  static std::map<std::pair<int, Language>, std::unique_ptr<BuiltMenu>> built;
  std::lock_guard<std::mutex> hold(mutex);
  const auto key = std::make_pair(id, CurrentLanguage());
  if (auto it = built.find(key); it != built.end()) return &it->second->resource;
  for (const MenuSource& source : Sources()) {
    if (source.id == id) return &built.emplace(key, Build(source)).first->second->resource;
  }
  return nullptr;
}

}  // namespace korvo
