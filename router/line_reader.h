// Splits a socket's byte stream into lines as the router link reads pages.
#pragma once

#include <array>
#include <cstddef>

namespace korvo {

constexpr size_t kLineBufferSize = 4096;  // one received line, NUL included
constexpr size_t kMaxLineBytes = 4094;    // a longer line is cut here and goes on as the next

class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  // Stores the next line, line feed included, into `buffer` (kLineBufferSize bytes) and
  // NUL-terminates it. Returns the bytes stored, 0 when the peer closed before sending
  // anything, -1 on a socket error or time-out. Receives only while the line is incomplete,
  // so a line already received is handed over without waiting for more.
  int ReadLine(char* buffer);

  int fd() const { return fd_; }
  // Bytes taken from the socket so far.
  size_t received() const { return received_; }

 private:
  int fd_;
  std::array<char, kLineBufferSize> pending_{};
  size_t begin_ = 0;
  size_t end_ = 0;
  size_t received_ = 0;
  bool closed_ = false;
};

}  // namespace korvo
