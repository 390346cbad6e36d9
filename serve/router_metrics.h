// The metric families of the routers' latest polls and of the process, built at each scrape
// from what is there: a value the router did not report is no sample at all.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <prometheus/metric_family.h>

#include "serve/router_poller.h"

namespace korvo {

// Longest label value, in bytes: router texts are short; a longer one is not the router's.
inline constexpr size_t kMaxLabelBytes = 128;

// `text` as valid UTF-8 (broken sequences become U+FFFD) cut to at most kMaxLabelBytes bytes
// on a character boundary.
std::string LabelValue(std::string_view text);

// "none", "public_wlan", "wimax", "wimax_unpermitted" or "unknown".
const char* ConnectionTypeName(int32_t connectionType);

struct LabelledSnapshot {
  std::string router;  // the label value
  RouterSnapshot snapshot;
};

// korvo_up, korvo_battery_*, korvo_radio_level, korvo_connection_*,
// korvo_firmware_update_available, korvo_last_success_timestamp_seconds, korvo_router_info.
// Routers not polled yet have no samples.
std::vector<prometheus::MetricFamily> RouterStateFamilies(
    const std::vector<LabelledSnapshot>& routers);

// The process metrics every Prometheus client offers (process_cpu_seconds_total,
// process_resident_memory_bytes, process_open_fds...), from /proc.
std::vector<prometheus::MetricFamily> ProcessFamilies();

}  // namespace korvo
