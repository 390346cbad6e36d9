// Splits a socket's byte stream into lines as the router link reads pages.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>

namespace korvo {

constexpr size_t kLineBufferSize = 4096;  // one received line, NUL included
constexpr size_t kMaxLineBytes = 4094;    // a longer line is cut here and goes on as the next
// Bytes taken from the socket at once: the router's pages are a few KB, so one receive
// takes a whole page.
constexpr size_t kReceiveBufferSize = 16 * 1024;

class LineReader {
 public:
  using Deadline = std::chrono::steady_clock::time_point;

  // No receive starts after `deadline`: a peer that trickles bytes never trips the socket's
  // per-receive time-out, so the whole read needs a bound of its own.
  explicit LineReader(int fd, Deadline deadline = Deadline::max()) : fd_(fd), deadline_(deadline) {}

  // Stores the next line, line feed included, into `buffer` (kLineBufferSize bytes) and
  // NUL-terminates it. Returns the bytes stored, 0 when the peer closed before sending
  // anything, -1 on a socket error, a time-out or once the deadline has passed. Receives only
  // while the line is incomplete, so a line already received is handed over without waiting
  // for more.
  int ReadLine(char* buffer);

  int fd() const { return fd_; }
  // Bytes taken from the socket so far.
  size_t received() const { return received_; }
  // Why the last ReadLine gave -1: the receive's errno (EAGAIN for its time-out), or
  // ETIMEDOUT once the deadline has passed.
  int error() const { return error_; }

 private:
  int fd_;
  Deadline deadline_;
  std::array<char, kReceiveBufferSize> pending_;
  size_t begin_ = 0;
  size_t end_ = 0;
  size_t received_ = 0;
  bool closed_ = false;
  int error_ = 0;
};

}  // namespace korvo
