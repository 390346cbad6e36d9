#include "cli/status_bar.h"

#include "controller/indicator_rules.h"
#include "report/json_writer.h"
#include "report/shown_text.h"
#include "report/status_report.h"
#include "res/strings.h"

namespace korvo {

namespace {

constexpr int32_t kCriticalPercent = 10;
constexpr int32_t kLowPercent = 20;

// -1 marks charging, during which no percentage is available.
bool Charging(const RouterStatus& s) {
  return s.battery_percent == -1;
}
bool PercentKnown(const RouterStatus& s) {
  return s.battery_percent >= 0 && s.battery_percent <= 100;
}

const char* ConnectionWord(int32_t connectionType) {
  switch (connectionType) {
    case 0:
      return "none";
    case 1:
      return "LAN";
    case 2:
    case 3:
      return "WiMAX";
    default:
      return "?";
  }
}

std::string BarText(const RouterStatus& s) {
  std::string battery;
  if (Charging(s)) {
    battery = "charging";
  } else if (PercentKnown(s)) {
    battery = std::to_string(s.battery_percent) + "%";
  } else {
    battery = "--%";
  }
  return battery + " " + ConnectionWord(s.connection_type);
}

// The notification icon's tooltip for a poll that just succeeded or failed, as the desktop
// program words it.
std::string Tooltip(const RouterStatus* s) {
  TipInput tip;
  if (s) {
    tip.everFetched = true;
    tip.connectionText = s->connection_text;
    tip.connected = s->connection_type != 0;
    tip.radioLevel = s->radio_level;
    tip.charging = Charging(*s);
    tip.batteryPercent = s->battery_percent;
  }
  return CutTipText(TrayTipText(tip));
}

}  // namespace

// The order is the priority: a battery at 15 % without a connection gives "low", not
// "disconnected". Charging (-1) fails PercentKnown and so cannot count as a low battery.
std::string BarClass(LinkResult result, const RouterStatus* s) {
  if (result != kLinkOk || !s) return "offline";
  if (PercentKnown(*s) && s->battery_percent <= kCriticalPercent) return "critical";
  if (PercentKnown(*s) && s->battery_percent <= kLowPercent) return "low";
  if (s->connection_type == 0) return "disconnected";
  if (Charging(*s)) return "charging";
  return "connected";
}

std::string WaybarJson(LinkResult result, const RouterStatus* s, const FailureReport* failure) {
  if (result != kLinkOk) s = nullptr;
  std::string tooltip = Tooltip(s);
  if (!s && failure) {
    tooltip = LoadString(failure->messageId);
    if (!failure->line.empty()) tooltip += "\n" + failure->line;
  }
  JsonWriter json;
  json.Field("text", PangoText(s ? BarText(*s) : "--"))
      .Field("tooltip", PangoText(tooltip))
      .Field("class", BarClass(result, s));
  if (s && PercentKnown(*s)) json.Field("percentage", static_cast<int64_t>(s->battery_percent));
  return json.Finish();
}

std::string StatusLine(StatusFormat format, LinkResult result, const RouterStatus* status,
                       const FailureReport* failure) {
  if (result != kLinkOk) status = nullptr;
  if (result == kLinkOk) failure = nullptr;
  switch (format) {
    case StatusFormat::Waybar:
      return WaybarJson(result, status, failure);
    case StatusFormat::Text:
      return SummaryLine(result, status, failure);
    case StatusFormat::Json:
    case StatusFormat::Lines:
      break;
  }
  return ResultJson(result, status, failure);
}

}  // namespace korvo
