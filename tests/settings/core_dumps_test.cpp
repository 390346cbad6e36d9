#include "settings/core_dumps.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace korvo {
namespace {

// Runs DisableCoreDumps in a child (it cannot be undone in this process) and reports in the
// exit status: bit 0 the result, bit 1 still dumpable, bit 2 a core limit above 0.
int ChildState(const char* allow) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (allow != nullptr) {
      setenv(kAllowCoreDumpsVariable, allow, 1);
    } else {
      unsetenv(kAllowCoreDumpsVariable);
    }
    // Start from a limit that allows dumps, as a developer's shell would.
    rlimit some{1 << 20, RLIM_INFINITY};
    getrlimit(RLIMIT_CORE, &some);
    some.rlim_cur = some.rlim_max;
    setrlimit(RLIMIT_CORE, &some);
    const bool off = DisableCoreDumps();
    rlimit now{};
    getrlimit(RLIMIT_CORE, &now);
    const int state =
        (off ? 1 : 0) | (prctl(PR_GET_DUMPABLE) == 1 ? 2 : 0) | (now.rlim_cur > 0 ? 4 : 0);
    _exit(state);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CoreDumpsTest, OffUnlessADeveloperAsks) {
  struct Case {
    const char* allow;
    int state;
  };
  const Case cases[] = {
      {nullptr, 1},  // off: not dumpable, no core limit
      {"0", 1},
      {"yes", 1},  // only "1" keeps them
      {"1", 2 | 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChildState(c.allow), c.state) << (c.allow ? c.allow : "(unset)");
  }
}

}  // namespace
}  // namespace korvo
