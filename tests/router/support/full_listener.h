// A loopback listener whose accept queue is full: the kernel drops further connection
// attempts, so a connect neither succeeds nor fails until it gives up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvo::test {

class FullListener {
 public:
  FullListener();
  ~FullListener();
  FullListener(const FullListener&) = delete;
  FullListener& operator=(const FullListener&) = delete;

  bool full() const { return full_; }
  std::string hostText() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int listenFd_ = -1;
  uint16_t port_ = 0;
  bool full_ = false;
  std::vector<int> fillers_;
};

}  // namespace korvo::test
