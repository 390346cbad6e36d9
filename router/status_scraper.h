// Turns the tokenizer's events on the router's status page into a RouterStatus. Each section
// is an h2 heading and a table of rows: a label cell ("small_item_td") and a value cell
// ("small_item_td2"). The heading and the label together select the field the value fills.
// The scraper also recognises the administrator-password setup page by its title, and hands
// "form" and "input" tags to the form parser.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "router/form_parser.h"
#include "router/link_types.h"
#include "router/page_tokenizer.h"

namespace korvo {

enum class CaptureMode { None, Heading, Label, Value, Title };

// What a value cell fills.
enum class StatusField {
  FirmwareVersion,
  FirmwareUpdate,
  Battery,     // battery_bars and battery_percent
  Connection,  // connection_text and connection_type
  RadioLevel,
  WanAddress,
  DomainName,
  WifiWanLink,
};

struct StatusLabel {
  std::string_view key;  // heading immediately followed by the label
  StatusField field;
};

inline constexpr std::array<StatusLabel, 9> StatusLabelTable{{
    {"装置情報ファームウェアバージョン", StatusField::FirmwareVersion},
    {"装置情報ファームウェア更新通知", StatusField::FirmwareUpdate},
    {"装置情報電池残量", StatusField::Battery},
    {"電池残量電池残量", StatusField::Battery},
    {"接続状態接続状態", StatusField::Connection},
    {"接続状態電波状態", StatusField::RadioLevel},
    {"WAN側状態IPアドレス／ネットマスク", StatusField::WanAddress},
    {"WAN側状態ドメイン名", StatusField::DomainName},
    {"無線情報WiFi WAN側連動", StatusField::WifiWanLink},
}};

// Byte sizes of the text fields of RouterStatus.
constexpr size_t kShortTextSize = 31;  // firmware_version, wan_address, wifi_wan_link
constexpr size_t kLongTextSize = 63;   // connection_text, domain_name

// The longest prefix of `text` of at most `maxBytes` bytes that ends on a UTF-8 character
// boundary, so a cut text never ends in a broken character.
std::string_view CutUtf8(std::string_view text, size_t maxBytes);

// Converts one value cell (already cut at its line end and trimmed) into `status`.
void ApplyStatusValue(StatusField field, std::string_view value, RouterStatus& status);

// The value cell as it is converted: cut at its first CR LF (else its first LF), with
// leading and trailing spaces removed.
std::string_view CleanValue(std::string_view text);

class StatusScraper final : public PageHandlers {
 public:
  static constexpr size_t kHeadingSize = 127;  // currentHeading and the key, in bytes

  explicit StatusScraper(FormParser& forms);

  // The record value cells fill; null while no status is being read.
  void SetTarget(RouterStatus* status) { currentStatus_ = status; }

  void OnStartTag(std::string_view name, std::span<const TagAttribute> attributes) override;
  void OnEndTag(std::string_view) override {}
  void OnText(std::string_view text) override {
    if (capture_ != CaptureMode::None) OnCapturedText(text);
  }

  CaptureMode capture() const { return capture_; }
  std::string_view currentHeading() const { return {currentHeading_.data(), headingLength_}; }
  const StatusLabel* currentItem() const { return currentItem_; }
  RouterStatus* currentStatus() const { return currentStatus_; }

  bool setup_page_seen() const { return setupPageSeen_; }
  void set_setup_page_seen(bool seen) { setupPageSeen_ = seen; }

 private:
  void OnCapturedText(std::string_view text);
  void OnHeading(std::string_view text);
  void OnLabel(std::string_view text);
  void OnValue(std::string_view text);
  void OnTitle(std::string_view text);

  FormParser& forms_;
  CaptureMode capture_ = CaptureMode::None;
  std::array<char, kHeadingSize> currentHeading_{};
  size_t headingLength_ = 0;
  const StatusLabel* currentItem_ = nullptr;
  RouterStatus* currentStatus_ = nullptr;
  bool setupPageSeen_ = false;
};

// Range checks and the PERMIT_MODEL rule; true when the record passes. May change
// connection_type (2 becomes 3) and radio_level (+1 on public wireless LAN).
bool ValidateStatus(RouterStatus& status, PermitState permit);

}  // namespace korvo
