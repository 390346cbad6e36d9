// How many copies of the administrator password korvo-wimax keeps in its memory: one, the
// opened settings, while it runs a command; none once the command is done. The process's own
// anonymous memory (heap, stacks, anonymous mappings) is searched through /proc/self/mem for
// the password and for the Authorization header's base64 of admin:password. The router
// simulator runs in a child process, so its copies of the password are not in this one.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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
// never copies either into memory that is.
constexpr char kAdminPassword[] = "Kv-7Fq2-Wipe-Me";
constexpr char kAdminEncoded[] = "YWRtaW46S3YtN0ZxMi1XaXBlLU1l";  // base64 of "admin:" + it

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
    *passwords_ = test::CopiesInMemory(kAdminPassword);
    *encoded_ = test::CopiesInMemory(kAdminEncoded);
    return result;
  }

 private:
  size_t* passwords_;
  size_t* encoded_;
};

TEST(SecretMemoryTest, OneCopyOfThePasswordWhileACommandRunsNoneAfter) {
  if (test::kSanitized) GTEST_SKIP() << "the sanitizers' own memory is too large to search";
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
  ASSERT_EQ(test::CopiesInMemory(kAdminPassword), 0u);  // the search finds no copy of its own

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
  EXPECT_EQ(test::CopiesInMemory(kAdminPassword), 0u);
  EXPECT_EQ(test::CopiesInMemory(kAdminEncoded), 0u);
}

}  // namespace
}  // namespace korvo
