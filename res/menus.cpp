/*
 * Nests constant tables, items in popups in numbered menus, and finds a menu by number. Spans join
 * the levels, so an array must be defined before the table that lists it.
 */
#include "res/menus.h"

namespace korvo {
namespace {

constexpr MenuItem kSystemItems[] = {
    {32781, "Windows起動時に自動起動(&A)", true, true},
    {32783, "タスクトレイに常駐(&T)", true, true},
    {32791, "デスクトップ通知", true, false},
    {32790, "履歴..."},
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

// The pointer refers to the static table, so the caller must not free it; an unlisted number falls
// through to nullptr.
const MenuResource* LoadMenu(int id) {
  for (const MenuResource& menu : kMenus) {
    if (menu.id == id) return &menu;
  }
  return nullptr;
}

}  // namespace korvo
