#include "router/status_scraper.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/short_load.h"

namespace korvo {

namespace {

// The bytes of `text` before its first NUL: all of them but for a text the tokenizer did not
// hand over. Sixteen bytes a step, without a call.
size_t CStringLength(std::string_view text) {
  const size_t size = text.size();
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const auto nulsOf = [&](__m128i bytes) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
  };
  if (size < 16) {
    // The padding past the text is no NUL of it.
    return static_cast<size_t>(std::countr_zero(nulsOf(LoadShort(text.data(), size)) | 1u << size));
  }
  size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const unsigned nuls =
        nulsOf(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i)));
    if (nuls != 0) return i + static_cast<size_t>(std::countr_zero(nuls));
  }
  if (i == size) return size;
  // The last bytes: the 16 that end with them, of which the first were checked already.
  const unsigned nuls =
      nulsOf(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + size - 16))) >>
      (16 - (size - i));
  return nuls != 0 ? i + static_cast<size_t>(std::countr_zero(nuls)) : size;
#else
  const void* nul = std::memchr(text.data(), '\0', size);
  return nul == nullptr ? size : static_cast<size_t>(static_cast<const char*>(nul) - text.data());
#endif
}

uint64_t Load8(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// a[0, n) == b[0, n), in words of eight bytes where there are eight, without a call.
bool SameBytes(const char* a, const char* b, size_t n) {
  if (n < 8) return std::memcmp(a, b, n) == 0;
  for (size_t i = 0; i + 8 < n; i += 8) {
    if (Load8(a + i) != Load8(b + i)) return false;
  }
  return Load8(a + n - 8) == Load8(b + n - 8);
}

// These texts are compared byte for byte, so they match only a page in the same encoding as the
// literals.
constexpr std::string_view kSetupPageTitle = "[管理者パスワードの初期設定]";
constexpr std::string_view kFirmwareUpdateNotice = "新ファームウェアへ更新可能";
constexpr std::string_view kFilledSquare = "■";
constexpr std::string_view kCharging = "充電中";
constexpr std::string_view kRadioPrefix = "レベル：";  // skipped by length, not compared

struct ConnectionText {
  std::string_view text;
  int32_t type;
};
// Type 3 is absent here because it never comes from the text; ValidateStatus derives it from 2.
constexpr std::array<ConnectionText, 3> kConnectionTexts{{
    {"インターネット未接続", 0},
    {"インターネット利用可能(公衆無線LAN)", 1},
    {"インターネット利用可能(WiMAX)", 2},
}};

// The decimal number at the start of `text` (digits up to the first non-digit), or
// `noDigit` when it does not start with a digit. Saturates instead of overflowing.
int32_t LeadingNumber(std::string_view text, int32_t noDigit) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return noDigit;
  int64_t value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') break;
    // Capped after every digit, so the 64-bit product stays small however long the run of digits
    // is.
    value = std::min<int64_t>(value * 10 + (ch - '0'), INT32_MAX);
  }
  return static_cast<int32_t>(value);
}

// Occurrences of `what` (not empty) in `text` that do not overlap, counted from the left.
size_t CountOf(std::string_view text, std::string_view what) {
  size_t count = 0;
  for (size_t at = 0; at + what.size() <= text.size();) {
    if (text[at] == what[0] && text.compare(at, what.size(), what) == 0) {
      ++count;
      at += what.size();
    } else {
      ++at;
    }
  }
  return count;
}

// "■■■(75%)" gives 3 bars and 75 percent. The percent field also carries codes: -1 while charging,
// -2 without a parenthesis, -3 when neither the charging text nor a digit follows it.
void ApplyBattery(std::string_view value, RouterStatus& status) {
  status.battery_bars = static_cast<int32_t>(CountOf(value, kFilledSquare));
  size_t open = value.find('(');
  size_t openSize = 1;
  if (open == std::string_view::npos) {
    // The full-width parenthesis takes three bytes in UTF-8, hence the separate openSize.
    open = value.find("（");
    openSize = std::string_view("（").size();
  }
  if (open == std::string_view::npos) {
    status.battery_percent = -2;
    return;
  }
  const std::string_view after = value.substr(open + openSize);
  if (after.starts_with(kCharging)) {
    status.battery_percent = -1;
  } else {
    status.battery_percent = LeadingNumber(after, -3);
  }
}

void ApplyConnection(std::string_view value, RouterStatus& status) {
  status.connection_text.assign(CutUtf8(value, kLongTextSize));
  status.connection_type = -1;
  for (const ConnectionText& known : kConnectionTexts) {
    // Compares the whole value, not the shortened copy stored above. An unknown text keeps -1,
    // which ValidateStatus does not reject.
    if (value == known.text) status.connection_type = known.type;
  }
}

void ApplyRadioLevel(std::string_view value, RouterStatus& status) {
  if (value.size() < kRadioPrefix.size()) {
    status.radio_level = -3;
    return;
  }
  // "レベル：4" gives 4; the prefix alone leaves nothing to read and gives -3.
  status.radio_level = LeadingNumber(value.substr(kRadioPrefix.size()), -3);
}

}  // namespace

// With "あい" and a limit of 4, byte 4 lies inside the second character, so n moves back to 3 and
// "あ" remains.
std::string_view CutUtf8(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  size_t n = maxBytes;
  // Back up over continuation bytes to the lead byte of the character that straddles the cut.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

std::string_view CleanValue(std::string_view text) {
  // Every CR LF holds an LF: with none there is no cut, and one right before the first LF is
  // the first CR LF.
  size_t lineEnd = text.find('\n');
  if (lineEnd != std::string_view::npos) {
    if (lineEnd > 0 && text[lineEnd - 1] == '\r') {
      --lineEnd;
    } else if (const size_t crlf = text.find("\r\n", lineEnd + 1); crlf != std::string_view::npos) {
      lineEnd = crlf;
    }
    text = text.substr(0, lineEnd);
  }
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

void ApplyStatusValue(StatusField field, std::string_view value, RouterStatus& status) {
  switch (field) {
    case StatusField::FirmwareVersion:
      status.firmware_version.assign(CutUtf8(value, kShortTextSize));
      break;
    case StatusField::FirmwareUpdate:
      // A prefix match, so wording after the notice does not matter; any other text counts as no
      // update.
      status.firmware_update = value.starts_with(kFirmwareUpdateNotice) ? 1 : 0;
      break;
    case StatusField::Battery:
      ApplyBattery(value, status);
      break;
    case StatusField::Connection:
      ApplyConnection(value, status);
      break;
    case StatusField::RadioLevel:
      ApplyRadioLevel(value, status);
      break;
    case StatusField::WanAddress:
      status.wan_address.assign(CutUtf8(value, kShortTextSize));
      break;
    case StatusField::DomainName:
      status.domain_name.assign(CutUtf8(value, kLongTextSize));
      break;
    case StatusField::WifiWanLink:
      if (value == "disable") {
        status.wifi_wan_link = "しない";
      } else if (value == "enable") {
        status.wifi_wan_link = "する";
      } else {
        status.wifi_wan_link.clear();
      }
      break;
  }
}

StatusScraper::StatusScraper(FormParser& forms) : forms_(forms) {}

// Tags not named here leave an armed capture alone, so text nested deeper inside a cell is still
// taken.
void StatusScraper::OnStartTag(std::string_view name, std::span<const TagAttribute> attributes) {
  if (name == "h2") {
    capture_ = CaptureMode::Heading;
  } else if (name == "td") {
    // Whatever the attribute is called; the last matching one decides.
    for (const TagAttribute& attribute : attributes) {
      if (attribute.value == "small_item_td") capture_ = CaptureMode::Label;
      if (attribute.value == "small_item_td2") capture_ = CaptureMode::Value;
    }
  } else if (name == "title") {
    capture_ = CaptureMode::Title;
  } else if (name == "form") {
    forms_.OnForm(attributes);
  } else if (name == "input") {
    forms_.OnInput(attributes);
  }
}

void StatusScraper::OnCapturedText(std::string_view text) {
  // The text is taken as a C string would hold it.
  text = text.substr(0, CStringLength(text));
  switch (capture_) {
    case CaptureMode::None:
      break;
    case CaptureMode::Heading:
      OnHeading(text);
      break;
    case CaptureMode::Label:
      OnLabel(text);
      break;
    case CaptureMode::Value:
      OnValue(text);
      break;
    case CaptureMode::Title:
      OnTitle(text);
      break;
  }
  capture_ = CaptureMode::None;
}

void StatusScraper::OnHeading(std::string_view text) {
  // "WAN側状態(IPv4)" is the section "WAN側状態".
  text = text.substr(0, std::min(text.size(), kHeadingSize));
  text = text.substr(0, std::min(text.find('('), text.size()));
  headingLength_ = text.size();
  std::memcpy(currentHeading_.data(), text.data(), headingLength_);
}

void StatusScraper::OnLabel(std::string_view text) {
  // The key is the heading and the label joined, as much of the label as fits after the
  // heading; it is compared in its two parts instead of being put together.
  const size_t labelBytes = std::min(text.size(), kHeadingSize - headingLength_);
  for (const StatusLabel& label : StatusLabelTable) {
    if (label.key.size() == headingLength_ + labelBytes &&
        SameBytes(label.key.data() + headingLength_, text.data(), labelBytes) &&
        SameBytes(label.key.data(), currentHeading_.data(), headingLength_)) {
      currentItem_ = &label;
      return;
    }
  }
  // An unknown label leaves the previous selection in place.
}

void StatusScraper::OnValue(std::string_view text) {
  if (currentItem_ != nullptr && currentStatus_ != nullptr) {
    ApplyStatusValue(currentItem_->field, CleanValue(text), *currentStatus_);
  }
  // Cleared even when nothing was stored, so a second value cell without a new label cannot
  // overwrite the field.
  currentItem_ = nullptr;
}

void StatusScraper::OnTitle(std::string_view text) {
  // Only ever sets the flag; it stays set across later titles until set_setup_page_seen(false).
  if (text.starts_with(kSetupPageTitle)) setupPageSeen_ = true;
}

bool ValidateStatus(RouterStatus& status, PermitState permit) {
  // The codes -2 and -3 fall below these ranges and fail, while -1 for charging passes. The radio
  // level is checked before the step added below, so a page value of 6 passes and is stored as 7
  // on public wireless LAN.
  bool passed = status.battery_bars >= 0 && status.battery_bars <= 10 &&
                status.battery_percent >= -1 && status.battery_percent <= 100 &&
                status.radio_level >= -1 && status.radio_level <= 6 &&
                permit != PermitState::NotSeen;
  // With the permit state Other, type 1 fails the record and type 2 is rewritten to 3; the
  // remaining types are unaffected.
  if (passed && permit == PermitState::Other) {
    if (status.connection_type == 1) {
      passed = false;
    } else if (status.connection_type == 2) {
      status.connection_type = 3;
    }
  }
  // On public wireless LAN the router's scale starts one step lower than on WiMAX.
  if (status.connection_type == 1 && status.radio_level < INT32_MAX) ++status.radio_level;
  return passed;
}

}  // namespace korvo
