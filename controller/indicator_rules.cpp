#include "controller/indicator_rules.h"

#include <array>
#include <charconv>

#include "res/resource_ids.h"
#include "res/strings.h"

namespace korvo {
namespace {

constexpr std::array<int, 11> kDischargePictures = {186, 189, 191, 193, 195, 197,
                                                    199, 201, 203, 205, 207};
constexpr std::array<int, 11> kChargePictures = {188, 190, 192, 194, 196, 198,
                                                 200, 202, 204, 206, 208};
constexpr std::array<int, 11> kTrayIcons = {291, 293, 332, 330, 328, 326, 324, 322, 320, 318, 294};
constexpr std::array<int, 11> kTrayChargeIcons = {292, 333, 331, 329, 327, 325,
                                                  323, 321, 319, 317, 334};

bool IsStep(int32_t level) {
  return level >= 0 && level <= 10;
}

// Length of the UTF-8 sequence starting with `lead`; a stray byte counts as one.
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

int AntennaPicture(int32_t level, bool unavailable) {
  const int64_t key = unavailable ? -1 : int64_t{level} - 1;
  if (key < 0 || key > 5) return IDB_ANTENNA_NONE;
  return IDB_ANTENNA_0 + static_cast<int>(key);
}

std::optional<int> BatteryPicture(int32_t level, bool charging, bool unavailable) {
  if (unavailable) return kDischargePictures[0];
  if (!IsStep(level)) return std::nullopt;
  return charging ? kChargePictures[level] : kDischargePictures[level];
}

std::string BatteryCaption(int32_t percent, bool charging, bool unavailable) {
  if (unavailable) return std::string(LoadString(104));
  if (charging) return {};
  return FormatNumber(LoadString(107), percent);
}

std::optional<int> BatteryTrayIcon(int32_t level, bool charging, bool unavailable) {
  const auto& series = (!unavailable && charging) ? kTrayChargeIcons : kTrayIcons;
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
  if (in.statusTimedOut || !in.everFetched || in.longFailure) return std::string(LoadString(119));
  if (in.standingBy) return std::string(LoadString(122));

  std::string tip = FormatText(LoadString(126), in.connectionText);
  auto addLine = [&tip](const std::string& line) {
    if (line.empty()) return;
    tip += '\n';
    tip += line;
  };
  if (in.connected) {
    std::string_view strength;
    if (in.radioLevel >= 0 && in.radioLevel <= 3) {
      strength = LoadString(136);
    } else if (in.radioLevel >= 4 && in.radioLevel <= 6) {
      strength = LoadString(137);
    }
    addLine(FormatText(LoadString(142), strength));
  }
  addLine(FormatText(LoadString(143), in.charging ? std::string(LoadString(106))
                                                  : FormatNumber("%d％", in.batteryPercent)));
  if (in.batteryPercent >= 0 && in.batteryPercent <= 20) addLine(std::string(LoadString(168)));
  return tip;
}

std::string CutTipText(std::string_view text) {
  std::size_t units = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t length = SequenceLength(static_cast<unsigned char>(text[pos]));
    if (pos + length > text.size()) length = 1;
    const std::size_t needed = length == 4 ? 2 : 1;  // a surrogate pair beyond the BMP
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
    while (j < format.size() && format[j] >= '0' && format[j] <= '9' && width < 64) {
      width = width * 10 + static_cast<std::size_t>(format[j] - '0');
      ++j;
    }
    if (j < format.size() && format[j] == 'd') {
      std::array<char, 16> digits{};
      auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), number);
      (void)ec;
      const std::size_t length = static_cast<std::size_t>(end - digits.data());
      if (width > length) out.append(width - length, ' ');
      out.append(digits.data(), length);
      i = j;
      continue;
    }
    out += format[i];
  }
  return out;
}

}  // namespace korvo
