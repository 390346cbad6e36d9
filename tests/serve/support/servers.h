// Real servers and programs for the serve tests: child processes with their output in files,
// the port a child listens on, HTTP GET on loopback, routers with their settings files.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/router-sim/router_simulator.h"

namespace korvo::test {

// A temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);

// Polls `condition` every 20 ms until it holds or `timeout` has passed.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// A program run by a test; killed (SIGKILL) when the object goes.
class Child {
 public:
  // `environment` is the whole environment, plus the sanitizer options of this process.
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
        const std::string& outputFile, const std::string& errorFile,
        const std::string& inputFile = "/dev/null");
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  void Signal(int signal) const;
  // The exit status, 128+N for signal N, or nullopt when it did not end in time.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  bool Running();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// The TCP ports the process listens on, from /proc (for servers told to take port 0).
std::vector<uint16_t> ListeningPorts(pid_t pid);
// A port free on 127.0.0.1 right now (for servers that cannot take port 0).
uint16_t FreeLoopbackPort();

struct HttpAnswer {
  int status = 0;  // 0: no answer
  std::string headers;
  std::string body;
};
HttpAnswer HttpGet(uint16_t port, const std::string& target);
// `text` with every character outside [A-Za-z0-9-_.~] percent-encoded.
std::string UrlEncode(const std::string& text);

// The path of a program: the first folder of PATH and the Debian system folders holding it;
// empty when none does.
std::string FindProgram(const std::string& name);

// A simulated router and the settings file naming it, written with the administrator
// password stored as the desktop program stores it (its key in `home`'s data folder).
struct SimulatedRouter {
  std::unique_ptr<sim::RouterSimulator> simulator;
  std::string settingsPath;
};
// `name`: the file's base name. The simulator is started; reload_cycle 1000.
SimulatedRouter MakeRouter(const std::string& folder, const std::string& dataHome,
                           const std::string& name, sim::SimulatorOptions options = {},
                           const std::string& extraRouterInfo = "");

// korvo-wimax (the companion itself, which runs serve in its place) with a private home.
class ServeProgram {
 public:
  ServeProgram(const TempFolder& folder, const std::vector<std::string>& args,
               const std::string& name = "serve");
  Child& child() { return *child_; }
  std::string Log() const { return ReadText(errorFile_); }
  // The port of "metrics at http://ADDR:PORT/metrics" once logged, within `timeout`.
  std::optional<uint16_t> MetricsPort(std::chrono::milliseconds timeout);

  static std::string Home(const TempFolder& folder) { return folder.path() + "/home"; }
  static std::string DataHome(const TempFolder& folder) { return folder.path() + "/data"; }

 private:
  std::string errorFile_;
  std::unique_ptr<Child> child_;
};

}  // namespace korvo::test
