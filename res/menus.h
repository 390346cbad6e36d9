// The program's menus as data: popups with their items, looked up by menu number, with their
// texts in the language in use.
#pragma once

#include <span>
#include <string_view>

namespace korvo {

struct MenuItem {
  int id;                 // command id; 0 for a separator
  std::string_view text;  // with its "&" mnemonic; empty for a separator
  bool checkable = false;
  bool checked = false;  // the check mark the resource starts with

  bool IsSeparator() const { return id == 0; }
};

struct MenuPopup {
  std::string_view text;  // empty for a menu that is only used as one context popup
  std::span<const MenuItem> items;
};

struct MenuResource {
  int id;
  std::span<const MenuPopup> popups;
};

// Menu resource `id` (167 the main menu, 174 the tray menu), or nullptr. Read in the current
// language (res/language.h) when first asked for in it, and kept.
const MenuResource* LoadMenu(int id);

}  // namespace korvo
