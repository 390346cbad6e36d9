// The threads of this process, as the kernel lists them.
#pragma once

#include <dirent.h>

namespace korvo::test {

inline int ProcessThreads() {
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(dir);
  return count;
}

}  // namespace korvo::test
