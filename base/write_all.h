// Writing the whole of a buffer to a file descriptor.
#pragma once

#include <cstddef>
#include <string_view>

namespace korvo {

// Writes the `size` bytes at `data` to `fd`, going on after a short write and after one a
// signal interrupted (EINTR). False when a write fails (errno says why) or writes nothing.
bool WriteAll(int fd, const void* data, size_t size);

inline bool WriteAll(int fd, std::string_view data) {
  return WriteAll(fd, data.data(), data.size());
}

}  // namespace korvo
