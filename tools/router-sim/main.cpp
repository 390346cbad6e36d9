// korvo-router-sim: the router simulator as a program, for scripts and the demo.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/router-sim/router_simulator.h"

namespace {

constexpr const char* kUsage =
    "Usage: korvo-router-sim --listen 127.0.0.1:PORT [options]\n"
    "A simulated WiMAX router web interface on the loopback address.\n"
    "\n"
    "  --listen 127.0.0.1:PORT   where to listen (only 127.0.0.1; PORT 0 lets the kernel pick)\n"
    "  --demo                    battery drains and charges, radio level and connection wander\n"
    "  --admin-password PW       administrator password (none: the router asks for one)\n"
    "  --remote-password PW      the remote-control account's password (default quiet-fawn)\n"
    "  --fault NAME              none, refuse, close-at-once, reset-mid-page, no-status-line,\n"
    "                            status-500, drip, silent, endless, undecodable, long-lines,\n"
    "                            no-permit-on-info-btn\n"
    "  --permit enable|other|absent   the PERMIT_MODEL answer of the status pages\n"
    "  --firmware-update         announce new firmware\n"
    "  --battery PERCENT         battery level shown, 0..100 (default 80)\n"
    "  --charging                the battery is charging\n"
    "  --radio LEVEL             radio level shown, 0..6 (default 4)\n"
    "  --connection none|public|wimax   connection shown (default wimax)\n"
    "  --reboot-seconds N        how long a reboot refuses connections (default 5)\n"
    "  --drip-ms N               milliseconds between the bytes of the drip fault (default 1000)\n"
    "  --port-file FILE          write the port listened on to FILE\n"
    "  --log FILE                on exit, write the request line of every request to FILE\n"
    "  --help                    show this text\n"
    "\n"
    "Prints \"listening on 127.0.0.1:PORT\" and runs until SIGINT or SIGTERM.\n";

struct FaultName {
  const char* name;
  korvo::sim::Fault fault;
};

// Spellings accepted by --fault. A fault mode without an entry here cannot be chosen from the
// command line, since main reports any other name as unknown.
constexpr FaultName kFaults[] = {
    {"none", korvo::sim::Fault::None},
    {"refuse", korvo::sim::Fault::Refuse},
    {"close-at-once", korvo::sim::Fault::CloseAtOnce},
    {"reset-mid-page", korvo::sim::Fault::ResetMidPage},
    {"no-status-line", korvo::sim::Fault::NoStatusLine},
    {"status-500", korvo::sim::Fault::Status500},
    {"drip", korvo::sim::Fault::Drip},
    {"silent", korvo::sim::Fault::Silent},
    {"endless", korvo::sim::Fault::Endless},
    {"undecodable", korvo::sim::Fault::Undecodable},
    {"long-lines", korvo::sim::Fault::LongLines},
    {"no-permit-on-info-btn", korvo::sim::Fault::NoPermitOnInfoBtn},
};

// Reads a plain decimal number within min..max. Signs, spaces and trailing text give nullopt,
// while leading zeros are accepted, so "007" is 7.
std::optional<long> ParseNumber(std::string_view text, long min, long max) {
  // Nine digits are at most 999999999, which fits even a 32-bit long, so the loop below cannot
  // overflow before the range is checked.
  if (text.empty() || text.size() > 9) return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

// Reports a mistake on the command line and hands back the exit status for it, so main can write
// "return Fail(...)". Status 2 means bad usage; failures at run time return 1.
int Fail(const std::string& message) {
  std::fprintf(stderr, "korvo-router-sim: %s\n", message.c_str());
  std::fprintf(stderr, "Try 'korvo-router-sim --help'.\n");
  return 2;
}

// Written beside the target and renamed, so a script polling for the file never reads half.
bool WritePortFile(const std::string& path, uint16_t port) {
  // The temporary name is in the same directory, hence normally on the same file system, which
  // rename needs in order to replace the target in one step.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << port << '\n';
    // Flushing here brings out a write error while it can still stop the rename. The block around
    // the stream closes it before the file gets its final name.
    if (!out.flush()) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// Request lines only: the headers carry the accounts' credentials.
bool WriteRequestLog(const std::string& path, const std::vector<std::string>& requests) {
  std::ofstream out(path, std::ios::trunc);
  for (const std::string& request : requests)
    out << request.substr(0, request.find("\r\n")) << '\n';
  // A file that could not be opened leaves the stream failed, so this one test covers both opening
  // and writing.
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  korvo::sim::SimulatorOptions options;
  korvo::sim::RouterState state;
  korvo::sim::Fault fault = korvo::sim::Fault::None;
  std::optional<std::string> listen;
  std::string portFile;
  std::string logFile;

  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--demo") {
      options.demo = true;
    } else if (arg == "--firmware-update") {
      state.firmwareUpdate = true;
    } else if (arg == "--charging") {
      state.charging = true;
    } else if (arg == "--listen" || arg == "--admin-password" || arg == "--remote-password" ||
               arg == "--fault" || arg == "--permit" || arg == "--port-file" ||
               arg == "--reboot-seconds" || arg == "--drip-ms" || arg == "--log" ||
               arg == "--battery" || arg == "--radio" || arg == "--connection") {
      const std::optional<std::string_view> v = value();
      if (!v) return Fail(std::string(arg) + " needs a value");
      if (arg == "--listen") {
        listen = std::string(*v);
      } else if (arg == "--admin-password") {
        state.adminPassword = std::string(*v);
      } else if (arg == "--remote-password") {
        state.remotePassword = std::string(*v);
      } else if (arg == "--port-file") {
        portFile = std::string(*v);
      } else if (arg == "--log") {
        logFile = std::string(*v);
      } else if (arg == "--fault") {
        bool known = false;
        for (const FaultName& f : kFaults) {
          if (*v == f.name) {
            fault = f.fault;
            known = true;
          }
        }
        if (!known) return Fail("unknown fault: " + std::string(*v));
      } else if (arg == "--permit") {
        if (*v == "enable") {
          state.permit = korvo::sim::Permit::Enable;
        } else if (*v == "other") {
          state.permit = korvo::sim::Permit::Other;
        } else if (*v == "absent") {
          state.permit = korvo::sim::Permit::Absent;
        } else {
          return Fail("--permit takes enable, other or absent");
        }
      } else if (arg == "--battery") {
        const std::optional<long> n = ParseNumber(*v, 0, 100);
        if (!n) return Fail("--battery takes 0..100");
        state.batteryPercent = static_cast<int>(*n);
      } else if (arg == "--radio") {
        const std::optional<long> n = ParseNumber(*v, 0, 6);
        if (!n) return Fail("--radio takes 0..6");
        state.radioLevel = static_cast<int>(*n);
      } else if (arg == "--connection") {
        if (*v == "none") {
          state.connectionType = 0;
        } else if (*v == "public") {
          state.connectionType = 1;
        } else if (*v == "wimax") {
          state.connectionType = 2;
        } else {
          return Fail("--connection takes none, public or wimax");
        }
      } else if (arg == "--reboot-seconds") {
        const std::optional<long> n = ParseNumber(*v, 0, 3600);
        if (!n) return Fail("--reboot-seconds takes 0..3600");
        options.rebootSeconds = static_cast<int>(*n);
      } else {
        const std::optional<long> n = ParseNumber(*v, 0, 60000);
        if (!n) return Fail("--drip-ms takes 0..60000");
        options.dripIntervalMs = static_cast<int>(*n);
      }
    } else {
      return Fail("unknown argument: " + std::string(arg));
    }
  }

  if (!listen) return Fail("--listen 127.0.0.1:PORT is required");
  constexpr std::string_view kLoopback = "127.0.0.1:";
  if (listen->rfind(kLoopback, 0) != 0) {
    return Fail("only 127.0.0.1 may be listened on, not " + *listen);
  }
  const std::optional<long> port =
      ParseNumber(std::string_view(*listen).substr(kLoopback.size()), 0, 65535);
  if (!port) return Fail("bad port in " + *listen);
  options.port = static_cast<uint16_t>(*port);

  // The serving threads inherit this mask, so the signals reach sigwait below.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  korvo::sim::RouterSimulator simulator(options);
  simulator.SetState(state);
  simulator.SetFault(fault);
  if (!simulator.Start()) {
    std::fprintf(stderr, "korvo-router-sim: cannot listen on %s: %s\n", listen->c_str(),
                 std::strerror(errno));
    return 1;
  }
  if (!portFile.empty() && !WritePortFile(portFile, simulator.port())) {
    std::fprintf(stderr, "korvo-router-sim: cannot write %s\n", portFile.c_str());
    return 1;
  }
  std::printf("listening on %s\n", simulator.hostText().c_str());
  std::fflush(stdout);

  int received = 0;
  sigwait(&signals, &received);
  simulator.Stop();
  if (!logFile.empty() && !WriteRequestLog(logFile, simulator.requests())) {
    std::fprintf(stderr, "korvo-router-sim: cannot write %s\n", logFile.c_str());
    return 1;
  }
  return 0;
}
