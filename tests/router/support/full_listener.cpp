/*
 * Listens on a loopback port with a backlog of 0 and occupies the accept queue with its own
 * connections, which nothing accepts. If setup fails or none of 16 connects stays pending, full()
 * remains false, so a test must check it first. The filler sockets stay open until the destructor,
 * since they hold the queue.
 */
#include "full_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace korvo::test {

FullListener::FullListener() {
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(listenFd_, 0) != 0 ||
      getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    return;
  }
  port_ = ntohs(address.sin_port);
  // Connect until one attempt stays pending: from then on the queue is full.
  for (int i = 0; i < 16 && !full_; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    fillers_.push_back(fd);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) continue;
    pollfd p{fd, POLLOUT, 0};
    // Tests errno before poll can overwrite it; 300 ms without any event means the attempt hangs.
    full_ = errno == EINPROGRESS && poll(&p, 1, 300) == 0;
  }
}

FullListener::~FullListener() {
  for (int fd : fillers_) close(fd);
  if (listenFd_ >= 0) close(listenFd_);
}

}  // namespace korvo::test
