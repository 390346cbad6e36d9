// How many copies of the administrator password korvo-wimax keeps in its memory: one, the
// opened settings, while it runs a command; none once the command is done. The process's own
// anonymous memory (heap, stacks, anonymous mappings) is searched through /proc/self/mem for
// the password and for the Authorization header's base64 of admin:password. The router
// simulator runs in a child process, so its copies of the password are not in this one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "cli/support/cli_run.h"
#include "router/router_client.h"
#include "settings/app_settings.h"
#include "tools/router-sim/router_simulator.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVO_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KORVO_SANITIZED 1
#endif
#endif

namespace korvo {
namespace {

// Only in the program's read-only data, which is file-backed and not searched: the test itself
// never copies either into memory that is.
constexpr char kAdminPassword[] = "Kv-7Fq2-Wipe-Me";
constexpr char kAdminEncoded[] = "YWRtaW46S3YtN0ZxMi1XaXBlLU1l";  // base64 of "admin:" + it

// The occurrences of `needle` in this process's readable anonymous memory. The pages are read
// through /proc/self/mem into a buffer of their own, which is left out and wiped after each
// piece, so the search adds no copy that it would find later.
size_t CopiesInMemory(std::string_view needle) {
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

// The router simulator in a child process, with the administrator password; ends with the test.
class ChildRouter {
 public:
  ChildRouter() {
    int port[2], control[2];
    if (pipe(port) != 0 || pipe(control) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(port[0]);
      close(control[1]);
      sim::RouterSimulator sim{sim::SimulatorOptions{.rebootSeconds = 0}};
      if (!sim.Start()) _exit(1);
      sim::RouterState state = sim.state();
      state.adminPassword = kAdminPassword;
      sim.SetState(state);
      const std::string host = sim.hostText();
      if (write(port[1], host.data(), host.size()) != static_cast<ssize_t>(host.size())) _exit(1);
      close(port[1]);
      char byte;
      while (read(control[0], &byte, 1) > 0) {
      }
      _exit(0);
    }
    close(port[1]);
    close(control[0]);
    control_ = control[1];
    char text[64];
    ssize_t got;
    while ((got = read(port[0], text, sizeof text)) > 0)
      host_.append(text, static_cast<size_t>(got));
    close(port[0]);
  }
  ~ChildRouter() {
    if (control_ >= 0) close(control_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  const std::string& host() const { return host_; }

 private:
  pid_t pid_ = -1;
  int control_ = -1;
  std::string host_;
};

// The real router link; the copies in memory are counted right after the command was sent.
class CountingRouter : public RouterClient {
 public:
  CountingRouter(const std::string& routerHost, const std::string& makerHost, size_t* passwords,
                 size_t* encoded)
      : RouterClient(routerHost, makerHost), passwords_(passwords), encoded_(encoded) {}

  LinkResult SendCommand(const std::string& remoteUser, const SecretString& remotePassword,
                         const SecretString& adminPassword, CommandKind kind) override {
    const LinkResult result =
        RouterClient::SendCommand(remoteUser, remotePassword, adminPassword, kind);
    *passwords_ = CopiesInMemory(kAdminPassword);
    *encoded_ = CopiesInMemory(kAdminEncoded);
    return result;
  }

 private:
  size_t* passwords_;
  size_t* encoded_;
};

TEST(SecretMemoryTest, OneCopyOfThePasswordWhileACommandRunsNoneAfter) {
#ifdef KORVO_SANITIZED
  GTEST_SKIP() << "the sanitizers' own memory is too large to search";
#endif
  ChildRouter router;
  ASSERT_FALSE(router.host().empty());
  test::CliHome home;
  {
    const std::string& host = router.host();
    test::WriteFile(home.SettingsPath(),
                    "[router_info]\nrouter_host=" + host + "\nmaker_host=" + host + "\n");
    const SettingsFiles files = SettingsFiles::ForUser(kProgramBaseName, home.env());
    AppSettings settings = LoadSettings(files, 0, 0);
    settings.connect_domain = host;
    settings.connect_rt_pw = SecretString(std::string_view(kAdminPassword));
    ASSERT_TRUE(SaveSettings(files, settings));
  }
  ASSERT_EQ(CopiesInMemory(kAdminPassword), 0u);  // the search finds no copy of its own

  size_t passwords = 99, encoded = 99;
  test::CliRunOptions options;
  options.makeRouter = [&](const std::string& routerHost, const std::string& makerHost) {
    return std::make_unique<CountingRouter>(routerHost, makerHost, &passwords, &encoded);
  };
  const test::CliRun status = home.Run({"status"});
  ASSERT_EQ(status.exitStatus, 0) << status.err;
  const test::CliRun reboot = home.Run({"--yes", "reboot"}, options);
  ASSERT_EQ(reboot.exitStatus, 0) << reboot.err;

  EXPECT_EQ(passwords, 1u) << "the opened settings hold the only copy";
  EXPECT_EQ(encoded, 0u) << "the credentials and the request are wiped once sent";
  EXPECT_EQ(CopiesInMemory(kAdminPassword), 0u);
  EXPECT_EQ(CopiesInMemory(kAdminEncoded), 0u);
}

}  // namespace
}  // namespace korvo
