// korvo-wimax status --watch against the router simulator on 127.0.0.1: in-process with the
// pause between polls scripted, and the program itself for the signals that end it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>

#include "cli/cli.h"
#include "cli/support/cli_run.h"
#include "command_line/cli_options.h"
#include "settings/app_settings.h"
#include "tools/router-sim/router_simulator.h"

extern char** environ;

namespace korvo {
namespace {

using std::chrono::milliseconds;
using test::CliRun;

// The newline at the end of the output adds no empty entry, so the number of entries is the number
// of lines written.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Gives each test its own simulator and home folder, with settings that point the program at that
// simulator. Tests change the simulator or the settings file and then look at what the next poll
// prints.
class WatchTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim_.Start());
    // Reads the whole state, changes one field and writes it back, so the simulator's other
    // defaults, such as 80 % and WiMAX, stay as they are.
    sim::RouterState state = sim_.state();
    state.adminPassword = "Adm1n-Secret";
    sim_.SetState(state);
    WriteSettings("300");
  }

  void WriteSettings(const std::string& reloadCycle) {
    std::string host = sim_.hostText();
    // The file is replaced as a whole, and all three host keys name the simulator, so whichever
    // one the program uses leads there.
    test::WriteFile(home_.SettingsPath(), "[application_info]\nreload_cycle=" + reloadCycle +
                                              "\n[router_info]\nconnect_domain=" + host +
                                              "\nrouter_host=" + host + "\nmaker_host=" + host +
                                              "\n");
  }

  // Runs `args` with a pause that records the periods asked for, calls `between(n)` after
  // poll n (1, 2, ...) and ends the watch after `polls` polls.
  CliRun Watch(const std::vector<std::string>& args, int polls,
               const std::function<void(int)>& between = {}) {
    int done = 0;
    return home_.Run(args, "", false,
                     [&](std::chrono::steady_clock::time_point, milliseconds period) {
                       periods_.push_back(period);
                       ++done;
                       if (between) between(done);
                       // The pause is called after every poll, the last one included, and its
                       // answer decides whether another follows. With polls = 2 it returns 1 < 2,
                       // true, then 2 < 2, false, so two periods are recorded for two polls.
                       return done < polls;
                     });
  }

  sim::RouterSimulator sim_;
  test::CliHome home_;
  // Grows over all Watch calls of a test; one that compares it after several calls has to clear it
  // in between.
  std::vector<milliseconds> periods_;
};

TEST_F(WatchTest, OneJsonLinePerPollAsStatusJson) {
  CliRun single = home_.Run({"status", "--json"});
  ASSERT_EQ(single.exitStatus, 0) << single.err;
  // Drops the request of the single run above, so that the count below covers the watch alone: one
  // request for each poll.
  sim_.ClearRequests();

  CliRun run = Watch({"status", "--watch", "--json"}, 2);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, single.out + single.out);
  EXPECT_EQ(sim_.requests().size(), 2u);
  // reload_cycle 300 is below the floor of a watch.
  EXPECT_EQ(periods_, std::vector<milliseconds>(2, milliseconds(1000)));
  EXPECT_EQ(run.err, "");
}

TEST_F(WatchTest, PeriodFollowsTheSettings) {
  // A period above the floor is used as it stands, a negative one becomes 20000 ms, and text that
  // is no number ends at the floor of 1000 ms.
  const std::pair<const char*, int> cases[] = {{"45000", 45000}, {"-5", 20000}, {"abc", 1000}};
  for (const auto& [reloadCycle, period] : cases) {
    WriteSettings(reloadCycle);
    periods_.clear();
    CliRun run = Watch({"status", "--watch"}, 1);
    EXPECT_EQ(run.exitStatus, 0) << reloadCycle;
    EXPECT_EQ(periods_, std::vector<milliseconds>{milliseconds(period)}) << reloadCycle;
  }
}

TEST_F(WatchTest, WaybarLinesFollowTheRouter) {
  CliRun run = Watch({"status", "--watch", "--format", "waybar"}, 2, [&](int poll) {
    sim::RouterState state = sim_.state();
    state.batteryPercent = 15;
    state.connectionType = 1;
    state.radioLevel = 2;
    // The new state is stored only after poll 1, so the first line shows the defaults and the
    // second the changed router.
    if (poll == 1) sim_.SetState(state);
  });
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u) << run.out;
  EXPECT_EQ(lines[0],
            R"({"text":"80% WiMAX","tooltip":"接続状態： インターネット利用可能(WiMAX)\n)"
            R"(通信強度： 強い\nバッテリ残量： 80％","class":"connected","percentage":80})");
  // Public wireless LAN: the router's level 2 is shown as 3, and 15 % is low.
  EXPECT_EQ(lines[1],
            R"({"text":"15% LAN","tooltip":"接続状態： インターネット利用可能(公衆無線LAN)\n)"
            R"(通信強度： 弱い\nバッテリ残量： 15％\nバッテリ残量が低下しています。",)"
            R"("class":"low","percentage":15})");
}

TEST_F(WatchTest, FailedPollWritesTheOfflineLineAndGoesOn) {
  struct Case {
    std::vector<std::string> args;
    std::string offline;
  };
  // The three rows cover Waybar, JSON and plain text, the last being what a watch writes when no
  // format is named.
  const Case cases[] = {
      {{"status", "--watch", "--format", "waybar"},
       R"({"text":"--","tooltip":"情報の取得に失敗しました。","class":"offline"})"},
      {{"status", "--watch", "--format=json"}, R"({"result":1})"},
      {{"--watch", "status"}, "情報の取得に失敗しました。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offline);
    sim_.SetFault(sim::Fault::None);
    CliRun run = Watch(c.args, 4, [&](int poll) {
      // The fault set after a poll acts on the next one. Refuse after polls 1 and 2 makes polls 2
      // and 3 fail, and None after poll 3 lets poll 4 succeed, hence offline lines at index 1 and
      // 2 only.
      sim_.SetFault(poll == 1 || poll == 2 ? sim::Fault::Refuse : sim::Fault::None);
    });
    // Failed polls do not change the exit status of a watch, unlike that of a single status run.
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_NE(lines[0], c.offline);
    EXPECT_EQ(lines[1], c.offline);
    EXPECT_EQ(lines[2], c.offline);
    EXPECT_EQ(lines[3], lines[0]) << "back once the router is";
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(WatchTest, SingleStatusInTheLineFormats) {
  CliRun waybar = home_.Run({"status", "--format", "waybar"});
  EXPECT_EQ(waybar.exitStatus, 0);
  EXPECT_TRUE(waybar.out.starts_with(R"({"text":"80% WiMAX",)")) << waybar.out;
  EXPECT_EQ(Lines(waybar.out).size(), 1u);

  sim_.SetFault(sim::Fault::Refuse);
  CliRun text = home_.Run({"status", "--format", "text"});
  // A single run ends with the link result as its exit status, yet the message still goes to
  // standard output, not to the error stream.
  EXPECT_EQ(text.exitStatus, kLinkNoConnection);
  EXPECT_EQ(text.out, "情報の取得に失敗しました。\n") << "on the output a bar reads";
}

TEST(WatchOptionsTest, WhereWatchAndFormatBelong) {
  struct Case {
    std::vector<std::string> args;
    bool usage;
  };
  // --json and --format json agree and may stand together, while --json with waybar contradicts
  // itself. A missing, empty or unknown format is refused, and so are both options with commands
  // other than status.
  const Case cases[] = {
      {{"status", "--watch", "--format", "text"}, false},
      {{"--format=waybar", "status"}, false},
      {{"status", "--json", "--format", "json", "--watch"}, false},
      {{"status", "--json", "--format", "waybar"}, true},
      {{"status", "--format", "xml"}, true},
      {{"status", "--format"}, true},
      {{"status", "--format="}, true},
      {{"reboot", "--watch", "--yes"}, true},
      {{"check", "--format", "json"}, true},
      {{"switch", "--watch", "--help"}, false},  // --help wins
  };
  test::CliHome home;
  for (const Case& c : cases) {
    auto parsed = ParseCliOptions(c.args);
    EXPECT_EQ(std::holds_alternative<UsageError>(parsed), c.usage) << c.args.back();
  }
  test::CliRun help = home.Run({"--help"});
  // The two numbers are the periods in milliseconds that PeriodFollowsTheSettings expects for too
  // small and for negative settings.
  for (const char* text : {"--watch", "--format", "waybar", "1000", "20000"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  }
}

// The program itself, as a bar runs it: it ends with status 0 on SIGINT and SIGTERM, and when
// the bar stops reading.
class WatchProgramTest : public WatchTest {
 protected:
  // Starts korvo-wimax with its output on a pipe; the environment has no session bus.
  pid_t Start(int* output) {
    std::string program = KORVO_BINARY_DIR "/cli/korvo-wimax";
    std::string settings = home_.SettingsPath();
    std::vector<std::string> args = {program,   "--settings", settings, "status",
                                     "--watch", "--format",   "waybar"};
    // argv and envp hold pointers into the strings of args and env, so those vectors must stay
    // unchanged until posix_spawn has returned. Each list ends with a null pointer, as exec
    // requires.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child gets these three variables and nothing else, so neither the locale nor the home
    // folder of the user running the tests can alter its output.
    std::vector<std::string> env = {"HOME=" + home_.env().home,
                                    "XDG_CONFIG_HOME=" + home_.env().xdgConfigHome,
                                    "XDG_DATA_HOME=" + home_.env().xdgDataHome};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int fds[2];
    // With O_CLOEXEC the child loses both original pipe ends at exec and keeps only the copy made
    // on its standard output. If it kept the read end, closing ours would never break the pipe.
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    pid_t pid = -1;
    // posix_spawn returns an error number and may leave pid unspecified on failure, so -1 is put
    // back for the caller's check.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
      pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // Our copy of the write end has to go, or a read would wait forever instead of seeing the end
    // of the output when the child exits.
    close(fds[1]);
    *output = fds[0];
    return pid;
  }

  // Blocks until a newline or the end of the output. Reading one byte at a time leaves whatever
  // follows the newline in the pipe.
  static std::string ReadLine(int fd) {
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  // The exit status, or -1 when it did not end in time (it is killed then).
  static int WaitEnd(pid_t pid) {
    // Looks up to 300 times, 100 ms apart, which allows the program about 30 seconds to end.
    for (int i = 0; i < 300; ++i) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        // Death by a signal is reported as 128 plus its number, for example 143 for SIGTERM, so it
        // cannot pass for a normal exit with 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      usleep(100 * 1000);
    }
    kill(pid, SIGKILL);
    // Collects the killed child so that it does not remain as a zombie.
    waitpid(pid, nullptr, 0);
    return -1;
  }
};

TEST_F(WatchProgramTest, EndsCleanlyOnSignalsAndAClosedPipe) {
  for (int signal : {SIGTERM, SIGINT, 0}) {  // 0: the reader goes away
    SCOPED_TRACE(signal);
    int output = -1;
    pid_t pid = Start(&output);
    ASSERT_GT(pid, 0);
    // Waiting for the first line makes sure the program has started and finished a poll before it
    // is asked to stop.
    EXPECT_TRUE(ReadLine(output).starts_with(R"({"text":"80% WiMAX")"));
    if (signal != 0) {
      kill(pid, signal);
    }
    // In the last round this is what ends the program: its next line meets a pipe without a
    // reader. The setting of 300 gives a period of 1000 ms, so that happens well within WaitEnd's
    // limit.
    close(output);
    EXPECT_EQ(WaitEnd(pid), 0);
  }
}

}  // namespace
}  // namespace korvo
