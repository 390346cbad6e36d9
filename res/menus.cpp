#include "res/menus.h"

namespace korvo {
namespace {

constexpr MenuItem kSystemItems[] = {
    // An XDG autostart entry: it starts with the desktop session, not with the system.
    {32781, "ログイン時に自動起動(&A)", true, true},
    {32783, "タスクトレイに常駐(&T)", true, true},
    // Mnemonics that no other item of this menu, the menu bar or the window's buttons use.
    {32791, "デスクトップ通知(&N)", true, false},
    {32790, "履歴...(&Y)"},
    {0, ""},
    {32772, "設定...(&S)"},
    {0, ""},
    {32773, "アプリケーションの終了(&X)"},
};

constexpr MenuItem kHelpItems[] = {
    {32789, "オンラインヘルプ(&H)"},
    {32771, "バージョン情報...(&A)"},
};

constexpr MenuPopup kMainPopups[] = {
    {"システム(&S)", kSystemItems},
    {"ヘルプ(&H)", kHelpItems},
};

// The first item's text is replaced each time the menu opens (restore or minimise).
constexpr MenuItem kTrayItems[] = {
    {32775, "元のサイズに戻す(&R)"},
    {0, ""},
    {32776, "終了(&X)"},
};

constexpr MenuPopup kTrayPopups[] = {
    {"", kTrayItems},
};

constexpr MenuResource kMenus[] = {
    {167, kMainPopups},
    {174, kTrayPopups},
};

}  // namespace

const MenuResource* LoadMenu(int id) {
  for (const MenuResource& menu : kMenus) {
    if (menu.id == id) return &menu;
  }
  return nullptr;
}

}  // namespace korvo
