// Router texts (and the host texts of the settings) on their way out of korvo-wimax: as JSON,
// on a terminal and in Pango markup. Whatever the bytes, the JSON reads back (strictly) as the
// text made valid UTF-8, the terminal gets no control or direction-changing character and no
// more lines than it would without them, and the markup unescapes to the text.
//
// The whole input is one text; split at NUL bytes it is also the five texts of a status and
// the host and address of a failure.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/reference_json.h"
#include "fuzz/reference_utf8.h"
#include "report/failure_report.h"
#include "report/json_writer.h"
#include "report/shown_text.h"
#include "report/status_report.h"

namespace {

using korvo::fuzz::CodePoints;
using korvo::fuzz::JsonValue;
using korvo::fuzz::ParseJson;
using korvo::fuzz::ReferenceIsValidUtf8;
using korvo::fuzz::ReferenceValidUtf8;

// What TerminalText promises to replace: C0 controls, DEL, C1 controls, and the bidirectional
// embeddings, overrides and isolates.
bool Unsafe(uint32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

// The plain model of TerminalText: made valid, then each unsafe character replaced.
std::string ReferenceTerminalText(std::string_view text) {
  std::string out;
  const std::string valid = ReferenceValidUtf8(text);
  size_t at = 0;
  for (uint32_t cp : CodePoints(valid)) {
    const size_t length = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    out +=
        Unsafe(cp) ? std::string_view("\xEF\xBF\xBD") : std::string_view(valid).substr(at, length);
    at += length;
  }
  return out;
}

// Shown text: UTF-8, nothing unsafe but the line breaks `lineBreaks` allows.
bool SafeToShow(std::string_view text, bool lineBreaks) {
  if (!ReferenceIsValidUtf8(text)) return false;
  for (uint32_t cp : CodePoints(text)) {
    if (Unsafe(cp) && !(lineBreaks && cp == '\n')) return false;
  }
  return true;
}

size_t Lines(std::string_view text) {
  size_t count = 0;
  for (char c : text) count += c == '\n' ? 1 : 0;
  return count;
}

std::string Unescape(std::string_view markup) {
  std::string out;
  for (size_t i = 0; i < markup.size();) {
    bool entity = false;
    for (const auto& [name, c] :
         {std::pair{"&amp;", '&'}, std::pair{"&lt;", '<'}, std::pair{"&gt;", '>'}}) {
      if (markup.substr(i).starts_with(name)) {
        out += c;
        i += std::string_view(name).size();
        entity = true;
        break;
      }
    }
    if (!entity) out += markup[i++];
  }
  return out;
}

std::vector<std::string> Pieces(std::string_view bytes, size_t count) {
  std::vector<std::string> pieces;
  while (pieces.size() + 1 < count) {
    const size_t nul = bytes.find('\0');
    if (nul == std::string_view::npos) break;
    pieces.emplace_back(bytes.substr(0, nul));
    bytes.remove_prefix(nul + 1);
  }
  pieces.emplace_back(bytes);
  pieces.resize(count);
  return pieces;
}

void CheckOneText(std::string_view text) {
  const std::optional<JsonValue> json = ParseJson(korvo::JsonString(text));
  FUZZ_CHECK(json && json->kind == JsonValue::Kind::String);
  FUZZ_CHECK(json->text == ReferenceValidUtf8(text));

  const std::string shown = korvo::TerminalText(text);
  FUZZ_CHECK(SafeToShow(shown, false));
  FUZZ_CHECK(shown == ReferenceTerminalText(text));

  const std::string markup = korvo::PangoText(text);
  FUZZ_CHECK(markup.find_first_of("<>") == std::string::npos);
  FUZZ_CHECK(Unescape(markup) == text);
}

void CheckStatus(const std::vector<std::string>& texts, uint8_t numbers) {
  korvo::RouterStatus status;
  status.firmware_version = texts[0];
  status.connection_text = texts[1];
  status.wan_address = texts[2];
  status.domain_name = texts[3];
  status.wifi_wan_link = texts[4];
  status.firmware_update = numbers & 1;
  status.battery_percent = (numbers >> 1 & 3) == 0 ? -1 : numbers % 101;
  status.connection_type = (numbers >> 3 & 3) - 1;
  status.radio_level = (numbers >> 5) - 1;

  const std::optional<JsonValue> json = ParseJson(korvo::ResultJson(0, &status));
  FUZZ_CHECK(json && json->kind == JsonValue::Kind::Object);
  const std::pair<const char*, const std::string*> fields[] = {
      {"firmware_version", &status.firmware_version}, {"connection_text", &status.connection_text},
      {"wan_address", &status.wan_address},           {"domain_name", &status.domain_name},
      {"wifi_wan_link", &status.wifi_wan_link},
  };
  for (const auto& [name, value] : fields) {
    FUZZ_CHECK(json->StringMember(name) == ReferenceValidUtf8(*value));
  }
  const JsonValue* percent = json->Member("battery_percent");
  FUZZ_CHECK(percent && percent->text == std::to_string(status.battery_percent));

  // As many lines as the same status without its texts: the router cannot add any.
  korvo::RouterStatus plain = status;
  for (std::string* text : {&plain.firmware_version, &plain.connection_text, &plain.wan_address,
                            &plain.domain_name, &plain.wifi_wan_link}) {
    text->clear();
  }
  const std::string lines = korvo::StatusText(status);
  FUZZ_CHECK(SafeToShow(lines, true));
  FUZZ_CHECK(Lines(lines) == Lines(korvo::StatusText(plain)) && lines.ends_with('\n'));
  FUZZ_CHECK(SafeToShow(korvo::SummaryLine(korvo::kLinkOk, &status), false));
}

void CheckFailure(const std::string& host, const std::string& address, uint8_t cause) {
  korvo::LinkFailure failure;
  failure.cause = static_cast<korvo::LinkCause>(cause % 16);
  failure.step = korvo::LinkStep::StatusPage;
  failure.host = host;
  failure.address = address;
  failure.port = 80;
  const korvo::FailureReport report = korvo::LinkFailureReport(
      korvo::CliOperation::Status, korvo::kLinkNoConnection, failure, false);
  const std::optional<JsonValue> error = ParseJson(korvo::ErrorJson(report).Finish());
  FUZZ_CHECK(error && error->kind == JsonValue::Kind::Object);
  FUZZ_CHECK(error->StringMember("message") == ReferenceValidUtf8(report.line));
  if (!host.empty()) FUZZ_CHECK(error->StringMember("host") == ReferenceValidUtf8(host));
  if (!address.empty()) FUZZ_CHECK(error->StringMember("address") == ReferenceValidUtf8(address));

  // The facts line: one line, whatever the host holds.
  const std::string facts = korvo::FactsLine(report.line);
  if (!report.line.empty()) {
    FUZZ_CHECK(facts.starts_with("korvo-wimax: ") && facts.ends_with('\n'));
    FUZZ_CHECK(SafeToShow(std::string_view(facts).substr(0, facts.size() - 1), false));
  }
  FUZZ_CHECK(korvo::FailureText(report).ends_with(facts));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckOneText(bytes);
  const std::vector<std::string> texts = Pieces(bytes, 7);
  const uint8_t numbers = size > 0 ? data[size - 1] : 0;
  CheckStatus(texts, numbers);
  CheckFailure(texts[5], texts[6], numbers);
  return 0;
}
