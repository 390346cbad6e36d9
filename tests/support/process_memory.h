// Searches this process's own memory for a secret: the readable anonymous mappings (heap,
// stacks, anonymous mmaps), read through /proc/self/mem. File-backed mappings are left out, so
// a needle kept in the program's read-only data is not found where it was written.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

namespace korvo::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// The bytes of a UTF-16 literal, as Qt keeps its texts.
inline std::string_view Utf16Bytes(std::u16string_view text) {
  return {reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)};
}

// The occurrences of `needle` in this process's readable anonymous memory. The pages are read
// through /proc/self/mem into a buffer of their own, which is left out and wiped after each
// piece, so the search adds no copy that it would find later.
inline size_t CopiesInMemory(std::string_view needle) {
  constexpr size_t kPiece = 1 << 20;
  const size_t overlap = needle.size() - 1;
  const size_t bufferSize = kPiece + overlap;
  void* mapped =
      mmap(nullptr, bufferSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) {
    ADD_FAILURE() << "no buffer";
    return 0;
  }
  auto* buffer = static_cast<char*>(mapped);
  const auto bufferStart = reinterpret_cast<uintptr_t>(buffer);
  const int mem = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  std::ifstream maps("/proc/self/maps");
  size_t found = 0;
  std::string line;
  while (mem >= 0 && std::getline(maps, line)) {
    uintptr_t start = 0, end = 0;
    char perms[5] = {};
    unsigned long long offset = 0, inode = 0;
    char device[16] = {};
    int nameAt = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx %4s %llx %15s %llu %n", &start, &end, perms, &offset,
                    device, &inode, &nameAt) < 6) {
      continue;
    }
    const std::string_view name = nameAt > 0 ? std::string_view(line).substr(nameAt) : "";
    const bool anonymous = inode == 0 && (name.empty() || name == "[heap]" ||
                                          name.starts_with("[stack") || name.starts_with("[anon"));
    if (perms[0] != 'r' || !anonymous || start == bufferStart) continue;
    for (uintptr_t at = start; at < end; at += kPiece) {
      const size_t want = std::min<uintptr_t>(bufferSize, end - at);
      const ssize_t got = pread(mem, buffer, want, static_cast<off_t>(at));
      if (got <= 0) break;
      const size_t pieceEnd = std::min<size_t>(static_cast<size_t>(got), kPiece);
      for (const char* p = buffer; p < buffer + pieceEnd;) {
        const void* hit =
            memmem(p, static_cast<size_t>(buffer + got - p), needle.data(), needle.size());
        if (hit == nullptr || static_cast<const char*>(hit) >= buffer + pieceEnd) break;
        ++found;
        p = static_cast<const char*>(hit) + 1;
      }
      sodium_memzero(buffer, static_cast<size_t>(got));
    }
  }
  if (mem >= 0) close(mem);
  munmap(mapped, bufferSize);
  return found;
}

}  // namespace korvo::test
