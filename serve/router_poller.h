// One router watched by serve: its own polling thread running the shared poll loop, the
// latest outcome for scrapes and MQTT to read, and the commands asked over MQTT, run on the
// same thread between polls so the router gets one request at a time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "poll/poll_loop.h"
#include "serve/serve_log.h"
#include "settings/app_settings.h"

namespace korvo {

enum class RouterCommand { Reboot, Standby, Switch };

// "reboot", "standby", "switch": the command's topic level and button name.
const char* RouterCommandName(RouterCommand command);

struct RouterConfig {
  std::string name;  // the metrics label and the Home Assistant device name
  std::string id;    // the MQTT topic level and node id: the name in [A-Za-z0-9_-]
  AppSettings settings;
  std::chrono::milliseconds period{20000};
};

// The router's name for a settings file: router_name, else the file's base name.
std::string RouterName(const AppSettings& settings, const std::string& settingsPath);
// `name` with every character outside [A-Za-z0-9_-] replaced by '_'.
std::string RouterId(const std::string& name);

struct RouterSnapshot {
  bool polled = false;  // a poll has ended
  PollOutcome last;     // the latest poll
  std::optional<std::chrono::system_clock::time_point> lastSuccess;
};

// Told of every poll on the router's polling thread, after the snapshot holds it.
class PollListener {
 public:
  virtual ~PollListener() = default;
  virtual void OnPoll(size_t router, const PollOutcome& outcome) = 0;
};

class RouterPoller {
 public:
  RouterPoller(size_t index, RouterConfig config, std::unique_ptr<RouterOperations> router,
               ServeLog& log);
  ~RouterPoller();  // stops and joins, unless detached
  RouterPoller(const RouterPoller&) = delete;
  RouterPoller& operator=(const RouterPoller&) = delete;

  void AddListener(PollListener* listener);  // before Start
  void Start();
  void RequestStop();
  // Joins the thread when it ends by `deadline`; false when it is still in a router call.
  bool WaitEnded(std::chrono::steady_clock::time_point deadline);
  // Lets a thread still in a router call go on alone, for a process about to end: the poller
  // must then never be destroyed.
  void Detach();

  // Queues a command for the polling thread (`origin` for the log); false when the same
  // command is already waiting.
  bool Submit(RouterCommand command, const std::string& origin);

  RouterSnapshot Snapshot() const;
  const RouterConfig& config() const { return config_; }
  size_t index() const { return index_; }

 private:
  struct PendingCommand {
    RouterCommand command;
    std::string origin;
  };

  void Run();
  void Deliver(const PollOutcome& outcome);
  // Waits until the next poll is due, running the commands that come meanwhile.
  bool Pause(std::chrono::steady_clock::time_point pollStart, std::chrono::milliseconds period);
  void RunCommand(const PendingCommand& pending);

  const size_t index_;
  const RouterConfig config_;
  const PollTarget target_;
  std::unique_ptr<RouterOperations> router_;
  ServeLog& log_;
  std::vector<PollListener*> listeners_;
  std::thread thread_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool ended_ = false;
  bool failing_ = false;  // the last poll failed (for logging changes only)
  std::deque<PendingCommand> commands_;
  RouterSnapshot snapshot_;
};

}  // namespace korvo
