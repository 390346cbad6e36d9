/*
 * Turns router snapshots and the process's own figures from the system into Prometheus metric
 * families. RouterStateFamilies gives each polled router its samples under a router label, and
 * ProcessFamilies reads /proc and the resource limits afresh at each call. Both fill Family
 * builders and hand them over with AddTo, so a value that is not known shows up as a missing
 * sample, not as a made-up number.
 */
#include "serve/router_metrics.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "base/encodings.h"

namespace korvo {

namespace {

using prometheus::ClientMetric;
using prometheus::MetricFamily;
using prometheus::MetricType;

// Collects the samples of one metric. Add knows two kinds of value, counter and gauge, and writes
// any type other than Counter as a gauge.
class Family {
 public:
  Family(std::string name, std::string help, MetricType type = MetricType::Gauge) {
    family_.name = std::move(name);
    family_.help = std::move(help);
    family_.type = type;
  }
  void Add(std::vector<ClientMetric::Label> labels, double value) {
    ClientMetric metric;
    metric.label = std::move(labels);
    if (family_.type == MetricType::Counter) {
      metric.counter.value = value;
    } else {
      metric.gauge.value = value;
    }
    family_.metric.push_back(std::move(metric));
  }
  // Moves the family out, so call it once, after the last Add.
  void AddTo(std::vector<MetricFamily>& families) {
    // A family without samples says nothing; leave it out.
    if (!family_.metric.empty()) families.push_back(std::move(family_));
  }

 private:
  MetricFamily family_;
};

double Seconds(std::chrono::system_clock::time_point time) {
  return std::chrono::duration<double>(time.time_since_epoch()).count();
}

// Reads to the end instead of asking for the size first, since files under /proc report a size of
// 0. An empty file gives an empty string; nullopt means it could not be opened.
std::optional<std::string> ReadWhole(const char* path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Replaces each byte that starts no valid UTF-8 sequence and cuts at kMaxLabelBytes without
// splitting a character. An "a", a bad byte and a "b" give 1 + 3 + 1 = 5 bytes. The first piece
// that does not fit ends the value, even if a shorter one follows.
std::string LabelValue(std::string_view text) {
  static constexpr std::string_view kReplacement = "\xef\xbf\xbd";
  std::string value;
  for (size_t i = 0; i < text.size();) {
    size_t length = Utf8SequenceLength(text.substr(i));
    std::string_view piece = length ? text.substr(i, length) : kReplacement;
    if (value.size() + piece.size() > kMaxLabelBytes) break;
    value += piece;
    i += length ? length : 1;
  }
  return value;
}

// The connection template in the MQTT discovery configs uses the same names; change both together.
const char* ConnectionTypeName(int32_t connectionType) {
  switch (connectionType) {
    case 0:
      return "none";
    case 1:
      return "public_wlan";
    case 2:
      return "wimax";
    case 3:
      return "wimax_unpermitted";
    default:
      return "unknown";
  }
}

std::vector<MetricFamily> RouterStateFamilies(const std::vector<LabelledSnapshot>& routers) {
  Family up("korvo_up", "1 when the last status poll of the router succeeded, else 0.");
  Family percent("korvo_battery_percent",
                 "Battery charge in percent; absent while charging or not reported.");
  Family charging("korvo_battery_charging", "1 while the battery is charging, else 0.");
  Family bars("korvo_battery_bars", "Filled bars of the router's battery gauge, 0 to 10.");
  Family radio("korvo_radio_level",
               "Radio level as the window shows it: 0 to 6 (7 on public wireless LAN).");
  Family type("korvo_connection_type",
              "Internet connection: 0 none, 1 public wireless LAN, 2 WiMAX, 3 WiMAX while the "
              "router's model setting does not permit switching.");
  Family info("korvo_connection_info", "The internet connection in use, as a label.");
  Family firmware("korvo_firmware_update_available",
                  "1 when the router announces newer firmware, else 0.");
  Family success("korvo_last_success_timestamp_seconds",
                 "When the last successful status poll ended, in seconds since the epoch.");
  Family details("korvo_router_info", "Firmware version and WAN side of the router, as labels.");

  for (const LabelledSnapshot& entry : routers) {
    const RouterSnapshot& snap = entry.snapshot;
    if (!snap.polled) continue;
    std::vector<ClientMetric::Label> router{{"router", entry.router}};
    // Comes before the check of the last result, so the time of the last success stays visible
    // while polls fail.
    if (snap.lastSuccess) success.Add(router, Seconds(*snap.lastSuccess));
    bool ok = snap.last.result == kLinkOk;
    up.Add(router, ok ? 1 : 0);
    if (!ok) continue;  // the router reported nothing this time
    const RouterStatus& s = snap.last.status;
    // The two battery lines split one number: 57 gives percent 57 and charging 0, -1 gives no
    // percent and charging 1, and anything below -1 gives neither.
    if (s.battery_percent >= 0 && s.battery_percent <= 100) percent.Add(router, s.battery_percent);
    if (s.battery_percent >= -1) charging.Add(router, s.battery_percent == -1 ? 1 : 0);
    if (s.battery_bars >= 0) bars.Add(router, s.battery_bars);
    if (s.radio_level >= 0) radio.Add(router, s.radio_level);
    // A number outside 0 to 3 has no type sample but still an info sample labelled "unknown",
    // except -2, which has neither.
    if (s.connection_type >= 0 && s.connection_type <= 3) type.Add(router, s.connection_type);
    if (s.connection_type != -2) {  // -2: no connection row on the page
      info.Add({router[0], {"type", ConnectionTypeName(s.connection_type)}}, 1);
    }
    firmware.Add(router, s.firmware_update != 0 ? 1 : 0);
    // The texts come from the router, so they pass through LabelValue. The sample is 1 and the
    // labels carry the information; a new firmware version or address starts a new series.
    details.Add({router[0],
                 {"firmware_version", LabelValue(s.firmware_version)},
                 {"wan_address", LabelValue(s.wan_address)},
                 {"domain_name", LabelValue(s.domain_name)}},
                1);
  }
  std::vector<MetricFamily> families;
  for (Family* family :
       {&up, &percent, &charging, &bars, &radio, &type, &info, &firmware, &success, &details}) {
    family->AddTo(families);
  }
  return families;
}

// Each source that cannot be read drops only its own metrics: without /proc/self/stat, CPU, memory
// and start time are missing, while the descriptor figures can still appear.
std::vector<MetricFamily> ProcessFamilies() {
  std::vector<MetricFamily> families;
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  const double page = static_cast<double>(sysconf(_SC_PAGESIZE));
  // /proc/self/stat: the fields after the command name, which may hold spaces.
  if (auto stat = ReadWhole("/proc/self/stat")) {
    // Searches from the end because the command name may itself hold a closing parenthesis. The +
    // 2 below skips the parenthesis and the space after it.
    size_t close = stat->rfind(')');
    if (close != std::string::npos) {
      std::istringstream fields(stat->substr(close + 2));
      std::vector<std::string> f{std::istream_iterator<std::string>(fields),
                                 std::istream_iterator<std::string>()};
      // f[0] is field 3 (state): utime 14, stime 15, starttime 22, vsize 23, rss 24.
      if (f.size() > 21) {
        // f[n] is field n + 3. Times are in clock ticks: 250 user and 50 system ticks at 100 per
        // second make 3 seconds.
        double cpu = (std::stod(f[11]) + std::stod(f[12])) / tick;
        Family cpuFamily("process_cpu_seconds_total",
                         "Total user and system CPU time spent in seconds.", MetricType::Counter);
        cpuFamily.Add({}, cpu);
        cpuFamily.AddTo(families);
        Family virtualMemory("process_virtual_memory_bytes", "Virtual memory size in bytes.");
        virtualMemory.Add({}, std::stod(f[20]));
        virtualMemory.AddTo(families);
        Family resident("process_resident_memory_bytes", "Resident memory size in bytes.");
        // rss is counted in pages, unlike vsize above, which is in bytes already.
        resident.Add({}, std::stod(f[21]) * page);
        resident.AddTo(families);
        if (auto machine = ReadWhole("/proc/stat")) {
          // The newline ties the match to the start of a line, and the 7 below is the length of
          // the searched text.
          size_t at = machine->find("\nbtime ");
          if (at != std::string::npos) {
            double boot = std::stod(machine->substr(at + 7));
            Family start("process_start_time_seconds",
                         "Start time of the process since the epoch in seconds.");
            // starttime counts ticks since boot: a boot at 1000 and 5000 ticks at 100 per second
            // give 1050.
            start.Add({}, boot + std::stod(f[19]) / tick);
            start.AddTo(families);
          }
        }
      }
    }
  }
  if (DIR* fds = opendir("/proc/self/fd")) {
    double open = 0;
    while (dirent* entry = readdir(fds)) {
      if (entry->d_name[0] != '.') ++open;
    }
    closedir(fds);
    Family openFamily("process_open_fds", "Number of open file descriptors.");
    // opendir holds a descriptor that is listed too: entries 0, 1, 2 and 3 mean 3 open ones.
    openFamily.Add({}, open - 1);  // not the one reading the folder
    openFamily.AddTo(families);
  }
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    Family maxFamily("process_max_fds", "Maximum number of open file descriptors.");
    // rlim_cur is the soft limit, the one at which opening another descriptor fails.
    maxFamily.Add({}, static_cast<double>(limit.rlim_cur));
    maxFamily.AddTo(families);
  }
  return families;
}

}  // namespace korvo
