// Watches the blocks SecretString and SecretBuffer free, for the tests that check that a
// password's memory is wiped before it goes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "base/secret_string.h"

namespace korvo::test {

// Every block freed while a Releases is alive: its size and whether it was all zeros.
struct Released {
  size_t size;
  bool zero;
};
inline std::vector<Released>* released = nullptr;

inline void ObserveRelease(const char* bytes, size_t size) {
  released->push_back({size, std::all_of(bytes, bytes + size, [](char c) { return c == 0; })});
}

class Releases {
 public:
  Releases() {
    released = &list_;
    secret_testing::SetReleaseObserver(&ObserveRelease);
  }
  ~Releases() {
    secret_testing::SetReleaseObserver(nullptr);
    released = nullptr;
  }
  Releases(const Releases&) = delete;
  Releases& operator=(const Releases&) = delete;
  size_t count() const { return list_.size(); }
  bool allZero() const {
    return std::all_of(list_.begin(), list_.end(), [](const Released& r) { return r.zero; });
  }
  const std::vector<Released>& list() const { return list_; }

 private:
  std::vector<Released> list_;
};

}  // namespace korvo::test
