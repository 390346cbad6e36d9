/*
 * Turns a RouterStatus, or the lack of one, into terminal lines, a one-line summary or JSON. The
 * two text forms share the string-table labels and the signal and battery helpers, and pass router
 * texts through TerminalText before they enter a label. The JSON form hands the values over as
 * they are and leaves escaping to JsonWriter.
 */
#include "report/status_report.h"

#include <string_view>

#include "report/json_writer.h"
#include "report/shown_text.h"
#include "res/router_texts.h"
#include "res/string_ids.h"
#include "res/strings.h"

namespace korvo {

namespace {

constexpr std::string_view kPlaceholder = "-";

// A string-table format with its "%s" filled in.
std::string Format(int id, std::string_view value) {
  std::string format(LoadString(id));
  size_t at = format.find("%s");
  // Only the first "%s" is filled; a table text without one comes back unchanged and the value is
  // dropped.
  if (at == std::string::npos) return format;
  return format.replace(at, 2, value);
}

// Negative levels give "-", 0 to 3 use text 136, 4 to 6 use text 137, and higher ones show the
// bare number: 5 becomes text 137 followed by " (5)".
std::string RadioText(int32_t level) {
  if (level < 0) return std::string(kPlaceholder);
  std::string number = std::to_string(level);
  if (level <= 3) return std::string(LoadString(136)) + " (" + number + ")";
  if (level <= 6) return std::string(LoadString(137)) + " (" + number + ")";
  return number;
}

std::string BatteryText(int32_t percent) {
  // -1 has its own text, so it must be tested before the other negatives, which give "-".
  if (percent == -1) return std::string(LoadString(106));
  if (percent < 0) return std::string(kPlaceholder);
  std::string text(LoadString(kPercent));
  const size_t at = text.find("%d");
  return at == std::string::npos ? text : text.replace(at, 2, std::to_string(percent));
}

}  // namespace

std::string StatusText(const RouterStatus& s) {
  std::string text;
  for (const std::string& line : {
           Format(126, TerminalText(ShownRouterText(s.connection_text))),
           Format(142, RadioText(s.radio_level)),
           Format(143, BatteryText(s.battery_percent)),
           Format(103, TerminalText(s.wan_address)),
           Format(160, TerminalText(ShownRouterText(s.wifi_wan_link))),
           Format(159, TerminalText(s.domain_name)),
           Format(102, TerminalText(s.firmware_version)),
       }) {
    text += line;
    text += '\n';
  }
  if (s.firmware_update != 0) {
    text += LoadString(117);  // "新しいファームウェアがあります。"
    text += '\n';
  }
  return text;
}

std::string SummaryLine(LinkResult result, const RouterStatus* s, const FailureReport* failure) {
  // A status wins over a failure: the failure's message is used only when the status is null.
  if (!s && failure) return std::string(LoadString(failure->messageId));
  if (!s) return std::string(LoadString(result == kLinkRefused ? 120 : 119));
  return Format(126, TerminalText(ShownRouterText(s->connection_text))) + " / " +
         Format(142, RadioText(s->radio_level)) + " / " +
         Format(143, BatteryText(s->battery_percent));
}

std::string ResultJson(int result, const RouterStatus* s, const FailureReport* failure) {
  JsonWriter json;
  // A failure's exit status replaces `result`, so "result" and "error" come from the same report.
  json.Field("result", static_cast<int64_t>(failure ? failure->exitStatus : result));
  if (s) {
    json.Field("firmware_version", s->firmware_version)
        .Field("firmware_update", s->firmware_update)
        .Field("battery_bars", s->battery_bars)
        .Field("battery_percent", s->battery_percent)
        .Field("connection_type", s->connection_type)
        .Field("connection_text", s->connection_text)
        .Field("radio_level", s->radio_level)
        .Field("wan_address", s->wan_address)
        .Field("domain_name", s->domain_name)
        .Field("wifi_wan_link", s->wifi_wan_link);
  }
  if (failure) json.Field("error", ErrorJson(*failure));
  return json.Finish();
}

}  // namespace korvo
