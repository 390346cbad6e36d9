// How many copies of the router's passwords korvo-wimax keeps in its memory: one of each, the
// opened settings, while it runs a command; none once the command is done. The process's own
// anonymous memory (heap, stacks, anonymous mappings) is searched through /proc/self/mem for
// the passwords, the Authorization header's base64 of user:password and the stored form the
// remote-control password was read from. The router
// simulator runs in a child process, so its copies of the password are not in this one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "cli/support/cli_run.h"
#include "router/router_client.h"
#include "settings/app_settings.h"
#include "support/process_memory.h"
#include "tools/router-sim/router_simulator.h"

namespace korvo {
namespace {

// Only in the program's read-only data, which is file-backed and not searched: the test itself
// never copies any of them into memory that is.
constexpr char kAdminPassword[] = "Kv-7Fq2-Wipe-Me";
constexpr char kRemotePassword[] = "Rc-4Hw8-Wipe";
// The older scrambled form of kRemotePassword, which reverses to it: the settings file keeps
// the remote-control password so, as it is never written.
constexpr char kRemoteStored[] = "pLFaGpC7cJautOCy";

// What is searched for, and how many copies there may be while the command runs (the opened
// settings hold one of each password) and after it.
struct Secret {
  const char* name;
  const char* text;
  size_t whileRunning;
  size_t after;
};
constexpr Secret kSecrets[] = {
    {"administrator password", kAdminPassword, 1, 0},
    {"administrator Authorization", "YWRtaW46S3YtN0ZxMi1XaXBlLU1l", 0, 0},
    {"remote-control password", kRemotePassword, 1, 0},
    {"remote-control Authorization", "cXVpZXQtZmF3bjpSYy00SHc4LVdpcGU=", 0, 0},
    {"remote-control stored form", kRemoteStored, 0, 0},
};
constexpr size_t kSecretCount = std::size(kSecrets);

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
      state.remotePassword = kRemotePassword;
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
  CountingRouter(const std::string& routerHost, const std::string& makerHost, size_t* counts)
      : RouterClient(routerHost, makerHost), counts_(counts) {}

  LinkResult SendCommand(const std::string& remoteUser, const SecretString& remotePassword,
                         const SecretString& adminPassword, CommandKind kind) override {
    const LinkResult result =
        RouterClient::SendCommand(remoteUser, remotePassword, adminPassword, kind);
    for (size_t i = 0; i < kSecretCount; ++i) counts_[i] = test::CopiesInMemory(kSecrets[i].text);
    return result;
  }

 private:
  size_t* counts_;
};

// The administrator password stored encrypted, as the desktop program saves it; the
// remote-control password in the older form, written with the file's own calls so that no
// string of the test holds it.
void WriteSettings(const test::CliHome& home, const std::string& host) {
  test::WriteFile(home.SettingsPath(), "[application_info]\n[router_info]\nrouter_host=" + host +
                                           "\nmaker_host=" + host + "\n");
  const SettingsFiles files = SettingsFiles::ForUser(kProgramBaseName, home.env());
  {
    AppSettings settings = LoadSettings(files, 0, 0);
    settings.connect_domain = host;
    settings.connect_rt_pw = SecretString(std::string_view(kAdminPassword));
    ASSERT_TRUE(SaveSettings(files, settings));
  }
  const int fd = open(files.profilePath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  constexpr std::string_view kKey = "connect_pass=";
  ASSERT_EQ(write(fd, kKey.data(), kKey.size()), static_cast<ssize_t>(kKey.size()));
  ASSERT_EQ(write(fd, kRemoteStored, sizeof kRemoteStored - 1),
            static_cast<ssize_t>(sizeof kRemoteStored - 1));
  ASSERT_EQ(write(fd, "\n", 1), 1);
  close(fd);
}

TEST(SecretMemoryTest, OneCopyOfEachPasswordWhileACommandRunsNoneAfter) {
  if (test::kSanitized) GTEST_SKIP() << "the sanitizers' own memory is too large to search";
  ChildRouter router;
  ASSERT_FALSE(router.host().empty());
  test::CliHome home;
  WriteSettings(home, router.host());
  for (const Secret& secret : kSecrets) {  // the search finds no copy of its own
    ASSERT_EQ(test::CopiesInMemory(secret.text), 0u) << secret.name;
  }

  size_t counts[kSecretCount];
  std::fill(std::begin(counts), std::end(counts), 99);
  test::CliRunOptions options;
  options.makeRouter = [&](const std::string& routerHost, const std::string& makerHost) {
    return std::make_unique<CountingRouter>(routerHost, makerHost, counts);
  };
  const test::CliRun status = home.Run({"status"});
  ASSERT_EQ(status.exitStatus, 0) << status.err;
  const test::CliRun reboot = home.Run({"--yes", "reboot"}, options);
  ASSERT_EQ(reboot.exitStatus, 0) << reboot.err;

  for (size_t i = 0; i < kSecretCount; ++i) {
    SCOPED_TRACE(kSecrets[i].name);
    EXPECT_EQ(counts[i], kSecrets[i].whileRunning);
    EXPECT_EQ(test::CopiesInMemory(kSecrets[i].text), kSecrets[i].after);
  }
}

}  // namespace
}  // namespace korvo
