/*
 * Runs a small TCP server on its own thread. The constructor is already listening before the
 * thread starts, so a client can connect as soon as it returns. Serve takes one connection at a
 * time, reads and stores the request under the mutex, wakes any waiter, runs the handler and
 * closes the socket. The destructor joins the thread, so a handler that blocks has to watch for
 * the stop.
 */
#include "scripted_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace korvo::test {
namespace {

// Reads headers and the counted body; gives up after a few seconds of silence.
std::string ReadRequest(int fd) {
  std::string data;
  char chunk[2048];
  size_t wanted = std::string::npos;
  // The size wanted is unknown until the blank line arrives, and npos keeps the loop going until
  // then.
  while (data.size() < wanted) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) break;
    const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
    if (got <= 0) break;
    data.append(chunk, static_cast<size_t>(got));
    const size_t end = data.find("\r\n\r\n");
    if (end != std::string::npos && wanted == std::string::npos) {
      size_t length = 0;
      const size_t field = data.find("Content-Length: ");
      if (field != std::string::npos && field < end) {
        // 16 is the length of "Content-Length: ", spelled exactly so.
        length = std::strtoul(data.c_str() + field + 16, nullptr, 10);
      }
      // With the blank line at offset 100 and a body of 20, reading ends at 100 + 4 + 20 = 124
      // bytes.
      wanted = end + 4 + length;
    }
  }
  return data;
}

}  // namespace

ScriptedServer::ScriptedServer(Handler handler) : handler_(std::move(handler)) {
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(listenFd_, 8) != 0 ||
      getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
      pipe(wakeFd_) != 0) {
    throw std::runtime_error("scripted server cannot listen on 127.0.0.1");
  }
  // The bind asked for port 0, so the port the kernel chose is known only from getsockname.
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

ScriptedServer::~ScriptedServer() {
  stopping_ = true;
  // Nobody reads this byte, so the pipe stays readable and wakes both Serve and a handler in
  // WaitForStop.
  const char wake = 1;
  (void)!write(wakeFd_[1], &wake, 1);
  // The thread still uses the descriptors, so they are closed only after it ends.
  thread_.join();
  close(listenFd_);
  close(wakeFd_[0]);
  close(wakeFd_[1]);
}

std::string ScriptedServer::hostText() const {
  return "127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> ScriptedServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> ScriptedServer::WaitForRequests(size_t count) const {
  std::unique_lock lock(mutex_);
  // On a timeout the shorter list is returned, so callers must check its size.
  requestRead_.wait_for(lock, std::chrono::seconds(5), [&] { return requests_.size() >= count; });
  return requests_;
}

void ScriptedServer::WaitForStop() const {
  pollfd p{wakeFd_[0], POLLIN, 0};
  while (!stopping_ && poll(&p, 1, 100) == 0) {
  }
}

void ScriptedServer::Serve() {
  while (!stopping_) {
    pollfd p[2] = {{listenFd_, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
    if (poll(p, 2, -1) < 0 && errno != EINTR) return;
    if (stopping_ || (p[0].revents & POLLIN) == 0) continue;
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    const std::string request = ReadRequest(fd);
    {
      // The lock is released before the handler runs, so the handler may call requests() itself.
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    requestRead_.notify_all();
    handler_(*this, fd, request);
    close(fd);
  }
}

bool SendText(int fd, std::string_view text) {
  while (!text.empty()) {
    // Without MSG_NOSIGNAL, a client that has gone would end the test process with SIGPIPE.
    const ssize_t sent = send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    text.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

void ResetConnection(int fd) {
  // Linger switched on with a time of zero makes close send a reset.
  linger hard{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
}

}  // namespace korvo::test

namespace korvo::test {

void WaitForPeerClose(const ScriptedServer& server, int fd) {
  char sink[4096];
  // 150 waits of 100 ms give the 15 s limit; incoming data is discarded and uses up a turn.
  for (int i = 0; i < 150 && !server.stopping(); ++i) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) == 0) continue;
    if (recv(fd, sink, sizeof sink, 0) <= 0) return;
  }
}

}  // namespace korvo::test
