#include "router/line_reader.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace korvo {

int LineReader::ReadLine(char* buffer) {
  size_t stored = 0;
  while (stored < kMaxLineBytes) {
    if (begin_ == end_) {
      if (closed_) break;
      if (deadline_ != Deadline::max() && std::chrono::steady_clock::now() >= deadline_) {
        buffer[stored] = '\0';
        error_ = ETIMEDOUT;
        return -1;
      }
      ssize_t got;
      do {
        got = recv(fd_, pending_.data(), pending_.size(), 0);
      } while (got < 0 && errno == EINTR);
      if (got < 0) {
        buffer[stored] = '\0';
        error_ = errno;
        return -1;
      }
      if (got == 0) {
        closed_ = true;
        break;
      }
      begin_ = 0;
      end_ = static_cast<size_t>(got);
      received_ += end_;
    }
    // Copy up to the line feed, the line's limit or the end of what has been received.
    const size_t room = kMaxLineBytes - stored;
    const size_t available = end_ - begin_;
    const size_t span = available < room ? available : room;
    const char* start = pending_.data() + begin_;
    const void* feed = std::memchr(start, '\n', span);
    const size_t take =
        feed != nullptr ? static_cast<size_t>(static_cast<const char*>(feed) - start) + 1 : span;
    std::memcpy(buffer + stored, start, take);
    stored += take;
    begin_ += take;
    if (feed != nullptr) break;
  }
  buffer[stored] = '\0';
  return static_cast<int>(stored);
}

}  // namespace korvo
