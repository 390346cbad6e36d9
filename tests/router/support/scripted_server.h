// A loopback TCP server whose answers a test scripts, for router behaviour the simulator does
// not show. Listens on 127.0.0.1 on a port the kernel picks; one connection at a time.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace korvo::test {

class ScriptedServer {
 public:
  // Called for each accepted connection with the request read from it (headers and the body
  // that Content-Length announces). The connection is closed when the handler returns.
  using Handler = std::function<void(ScriptedServer& server, int fd, const std::string& request)>;

  explicit ScriptedServer(Handler handler);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  uint16_t port() const { return port_; }
  std::string hostText() const;
  std::vector<std::string> requests() const;
  // Waits (at most 5 s) until `count` requests have been read; the client may be done first.
  std::vector<std::string> WaitForRequests(size_t count) const;

  // For handlers: true once the server is being stopped. WaitForStop sleeps until then.
  bool stopping() const { return stopping_.load(); }
  void WaitForStop() const;

 private:
  void Serve();

  Handler handler_;
  int listenFd_ = -1;
  int wakeFd_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable requestRead_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// Sends all of `text`; false when the peer is gone.
bool SendText(int fd, std::string_view text);
// Makes the close that follows the handler a reset instead of an orderly shutdown.
void ResetConnection(int fd);
// Keeps the connection open, sending nothing, until the client closes it or the server
// stops (at most 15 s).
void WaitForPeerClose(const ScriptedServer& server, int fd);

}  // namespace korvo::test
