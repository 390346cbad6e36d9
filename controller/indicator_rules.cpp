/*
 * Turns the router's readings into picture numbers, captions and tooltip text. Each function works
 * from its arguments alone and keeps no state, so calls need no order. The picture functions check
 * a level before using it as an index. TrayTipText builds its lines through FormatText and
 * FormatNumber and leaves the length alone; CutTipText shortens a text separately.
 */
#include "controller/indicator_rules.h"

#include <array>
#include <charconv>

#include "res/picture_catalog.h"
#include "res/resource_ids.h"
#include "res/router_texts.h"
#include "res/string_ids.h"
#include "res/strings.h"

namespace korvo {
namespace {

bool IsStep(int32_t level) {
  return level >= 0 && level <= 10;
}

// Length of the UTF-8 sequence starting with `lead`; a stray byte counts as one.
std::size_t SequenceLength(unsigned char lead) {
  // The tests run from the highest lead down. Continuation bytes (0x80 to 0xBF) and values from
  // 0xF8 up count as one byte, so a scan always advances.
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

int AntennaPicture(int32_t level, bool unavailable) {
  // Widened to 64 bits so that subtracting 1 from the lowest int32_t cannot overflow. Level 1
  // gives key 0 and level 6 gives key 5; level 0 gives -1, the same as unavailable.
  const int64_t key = unavailable ? -1 : int64_t{level} - 1;
  if (key < 0 || key > 5) return IDB_ANTENNA_NONE;
  return IDB_ANTENNA_0 + static_cast<int>(key);
}

std::optional<int> BatteryPicture(int32_t level, bool charging, bool unavailable) {
  if (unavailable) return kBatteryDischarge[0];
  if (!IsStep(level)) return std::nullopt;
  return charging ? kBatteryCharge[level] : kBatteryDischarge[level];
}

std::string BatteryCaption(int32_t percent, bool charging, bool unavailable) {
  if (unavailable) return std::string(LoadString(kBatteryCaptionUnknown));
  if (charging) return {};
  return FormatNumber(LoadString(kBatteryCaptionPercent), percent);
}

std::optional<int> BatteryTrayIcon(int32_t level, bool charging, bool unavailable) {
  // Unavailable wins over charging: the icon is then step 0 of the discharge series, whatever the
  // level.
  const auto& series = (!unavailable && charging) ? kTrayCharge : kTrayDischarge;
  if (unavailable) return series[0];
  if (!IsStep(level)) return std::nullopt;
  return series[level];
}

int ConnectionPicture(int32_t state) {
  switch (state) {
    case 0:
      return IDB_CONNECT_NONE;
    case 1:
      return IDB_CONNECT_LAN;
    case 2:
      return IDB_CONNECT_WIMAX;
    case 3:
      return IDB_CONNECT_WIMAX_ONLY;
    default:
      return IDB_CONNECT_EMPTY;
  }
}

std::string TrayTipText(const TipInput& in) {
  if (in.statusTimedOut || !in.everFetched || in.longFailure)
    return std::string(LoadString(kReadFailed));
  if (in.standingBy) return std::string(LoadString(kStandingBy));

  std::string tip = FormatText(LoadString(kTipConnection), ShownRouterText(in.connectionText));
  auto addLine = [&tip](const std::string& line) {
    // An empty line is dropped together with its newline, so the tooltip gets no blank row.
    if (line.empty()) return;
    tip += '\n';
    tip += line;
  };
  if (in.connected) {
    std::string_view strength;
    if (in.radioLevel >= 0 && in.radioLevel <= 3) {
      strength = LoadString(kRadioWeak);
    } else if (in.radioLevel >= 4 && in.radioLevel <= 6) {
      strength = LoadString(kRadioStrong);
    }
    addLine(FormatText(LoadString(kTipRadio), strength));
  }
  addLine(FormatText(LoadString(kTipBattery),
                     in.charging ? std::string(LoadString(kBatteryCharging))
                                 : FormatNumber(LoadString(kPercent), in.batteryPercent)));
  // The lower bound keeps out the -1 that stands for the percentage while charging.
  if (in.batteryPercent >= 0 && in.batteryPercent <= 20)
    addLine(std::string(LoadString(kTipLowBattery)));
  return tip;
}

std::string CutTipText(std::string_view text) {
  std::size_t units = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t length = SequenceLength(static_cast<unsigned char>(text[pos]));
    // A sequence cut short by the end of the text is taken byte by byte, so `pos` never passes the
    // end.
    if (pos + length > text.size()) length = 1;
    const std::size_t needed = length == 4 ? 2 : 1;  // a surrogate pair beyond the BMP
    // With 126 units used, a four-byte character would make 128, so the cut falls before it.
    if (units + needed > kTipLength) break;
    units += needed;
    pos += length;
  }
  return std::string(text.substr(0, pos));
}

std::string FormatText(std::string_view format, std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == 's') {
        // The inserted text is not scanned again, so a percent sign inside it stays as it is.
        out += text;
        ++i;
        continue;
      }
      if (format[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

std::string FormatNumber(std::string_view format, int32_t number) {
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    if (format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    std::size_t width = 0;
    // The width is tested before each digit is added, so it stays at 639 or below and cannot
    // overflow.
    while (j < format.size() && format[j] >= '0' && format[j] <= '9' && width < 64) {
      width = width * 10 + static_cast<std::size_t>(format[j] - '0');
      ++j;
    }
    if (j < format.size() && format[j] == 'd') {
      // Sixteen characters hold any int32_t; the longest, -2147483648, takes 11.
      std::array<char, 16> digits{};
      auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), number);
      (void)ec;
      const std::size_t length = static_cast<std::size_t>(end - digits.data());
      // "%3d" with 7 gives two spaces and the digit; a longer number is never cut.
      if (width > length) out.append(width - length, ' ');
      out.append(digits.data(), length);
      i = j;
      continue;
    }
    // Not a number format: only the percent sign is copied here, and the loop goes on with the
    // character after it.
    out += format[i];
  }
  return out;
}

}  // namespace korvo
