// Which picture, caption and tray icon the indicators show, and the tray icon's
// tooltip: plain rules, independent of any window system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvo {

// The antenna picture: 178 while unavailable, else 180..185 for levels 1..6; every other
// level falls back to 178.
int AntennaPicture(int32_t level, bool unavailable);

// The battery gauge picture: 186 while unavailable; otherwise the discharge (186,189,...,207)
// or the charge series (188,190,...,208) at `level`; none for a level outside 0..10.
std::optional<int> BatteryPicture(int32_t level, bool charging, bool unavailable);

// "??%" while unavailable, empty while charging, else the percentage as "%3d%%".
std::string BatteryCaption(int32_t percent, bool charging, bool unavailable);

// The battery icon of the tray; none for a level outside 0..10.
std::optional<int> BatteryTrayIcon(int32_t level, bool charging, bool unavailable);

// The connection status strip: 0 -> 221, 1 -> 222, 2 -> 224, 3 -> 223; -1 and any other value
// (such as the -2 of a page without the connection row) -> 232, the empty bar.
int ConnectionPicture(int32_t state);

// What the tray icon's tooltip is made of.
struct TipInput {
  bool statusTimedOut = false;
  bool everFetched = false;
  bool longFailure = false;
  bool standingBy = false;
  std::string connectionText;
  bool connected = false;
  int32_t radioLevel = 0;
  bool charging = false;
  int32_t batteryPercent = 0;
};

// The tooltip's lines joined with "\n", not yet cut.
std::string TrayTipText(const TipInput& input);

// The tooltip holds at most this many UTF-16 code units.
constexpr std::size_t kTipLength = 127;
// Cuts `text` to kTipLength UTF-16 code units without splitting a character.
std::string CutTipText(std::string_view text);

// The string table's format texts filled in: "%s" with a text, "%d" and "%3d" with a number,
// "%%" as a percent sign. Anything else is copied as it stands.
std::string FormatText(std::string_view format, std::string_view text);
std::string FormatNumber(std::string_view format, int32_t number);

}  // namespace korvo
