// Numbers of controls, commands, pictures and dialogs.
#pragma once

namespace korvo {

// Controls of the main window (template 102).
enum ControlId : int {
  IDC_BATTERY = 1000,
  IDC_ANTENNA = 1001,
  IDC_SWITCH = 1002,
  IDC_RELOAD = 1003,
  IDC_REBOOT = 1004,
  IDC_STANDBY = 1005,
  IDC_DETAIL = 1006,
  IDC_CHECK = 1007,
  IDC_NOTICE = 1008,
  IDC_CONNECT_STATUS = 1010,
};

// Menu commands (menus 167 and 174) and the system-menu About item.
enum CommandId : int {
  ID_SYS_ABOUT = 16,
  ID_HELP_ABOUT = 32771,
  ID_OPTIONS = 32772,
  ID_EXIT = 32773,
  ID_TRAY_RESTORE = 32775,
  ID_TRAY_EXIT = 32776,
  ID_TOGGLE_STARTUP = 32781,
  ID_TOGGLE_KEEP_TASK = 32783,
  ID_HELP_ONLINE = 32789,
  ID_HISTORY = 32790,
  ID_TOGGLE_DESKTOP_NOTIFICATIONS = 32791,
};

// Timers of the main window.
enum TimerId : int { kTimerSecond = 0, kTimerRestart = 1, kTimerLayout = 2 };

// Pictures.
enum PictureId : int {
  IDC_HAND_CURSOR = 176,
  IDB_ANTENNA_NONE = 178,  // 180..185: 0..5 bars lit
  IDB_ANTENNA_0 = 180,
  IDB_BATTERY_EMPTY = 186,  // discharge series: 186,189,191,...,207; charge: 188,190,...,208
  IDB_CONNECT_NONE = 221,
  IDB_CONNECT_LAN = 222,
  IDB_CONNECT_WIMAX_ONLY = 223,
  IDB_CONNECT_WIMAX = 224,
  IDB_NOTICE_BAR = 226,
  IDB_PANEL = 227,
  IDB_DETAIL = 228,
  IDB_CONNECT_EMPTY = 232,
  IDI_LARGE = 242,
  IDI_SMALL = 244,
  IDB_LOGO = 245,
  IDI_TRAY_EMPTY = 291,  // tray icons 291..334, by step in the battery rules
};

// Menus.
enum MenuId : int { IDR_MAIN_MENU = 167, IDR_TRAY_MENU = 174 };

}  // namespace korvo
