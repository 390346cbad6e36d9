// Output that cannot be written is an error (exit 74) with a message on stderr, never a
// silent success: the program itself with its output on /dev/full, and in-process with a
// stream that fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <streambuf>

#include "cli/cli.h"
#include "cli/support/cli_run.h"
#include "tools/router-sim/router_simulator.h"

// Provokes write errors in two ways and expects the same exit status from both. The built program
// is started with its standard output on a device that refuses every write, and RunCli is called
// directly with a stream whose buffer accepts nothing. Both use a simulated router and a settings
// file pointing at it, so that fetching the data works and the output is the sole cause of
// failure.
extern char** environ;

namespace korvo {
namespace {

struct ProgramRun {
  int exitStatus = -1;
  std::string err;
};

// Runs korvo-wimax with `args`, its output going to `outputPath`, in `home`.
ProgramRun RunProgram(const test::CliHome& home, std::vector<std::string> args,
                      const std::string& outputPath) {
  std::string program = KORVO_BINARY_DIR "/cli/korvo-wimax";
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The program gets these three variables and nothing else. With no locale variables among them,
  // the system's error text stays in English, as the exact comparison in the test expects.
  std::vector<std::string> env = {"HOME=" + home.env().home,
                                  "XDG_CONFIG_HOME=" + home.env().xdgConfigHome,
                                  "XDG_DATA_HOME=" + home.env().xdgDataHome};
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  ProgramRun run;
  int errPipe[2];
  // Close-on-exec keeps both original pipe ends out of the program; the copy that dup2 makes as
  // its standard error does not carry the flag and stays open.
  if (pipe2(errPipe, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The read loop below ends when the last write end is closed, so this process must give up its
  // own or it would wait forever.
  close(errPipe[1]);
  if (spawned != 0) {
    close(errPipe[0]);
    return run;
  }
  char buffer[4096];
  // The pipe is emptied before waitpid, since a program blocked on a full pipe would never exit.
  for (ssize_t n; (n = read(errPipe[0], buffer, sizeof buffer)) > 0;) run.err.append(buffer, n);
  close(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A death by signal becomes 128 plus its number, for example 139 for signal 11, which keeps it
  // apart from the -1 of a failed start.
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

class OutputTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim_.Start());
    sim::RouterState state = sim_.state();
    state.adminPassword = "Adm1n-Secret";
    sim_.SetState(state);
    std::string host = sim_.hostText();
    test::WriteFile(home_.SettingsPath(), "[router_info]\nconnect_domain=" + host +
                                              "\nrouter_host=" + host + "\nmaker_host=" + host +
                                              "\n");
  }

  sim::RouterSimulator sim_;
  test::CliHome home_;
};

TEST_F(OutputTest, AFullDeviceIsAWriteError) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::vector<std::string> cases[] = {
      {"--help"},
      {"--version"},
      {"status", "--json"},
      {"status"},
      {"check"},
      {"status", "--watch", "--format", "waybar"},  // ends at the first line
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + " " + args.back());
    ProgramRun run = RunProgram(home_, args, "/dev/full");
    EXPECT_EQ(run.exitStatus, kExitIoError);
    // The whole of standard error is compared, so a second message, or one repeated for each
    // failed write, would also fail.
    EXPECT_EQ(run.err, "korvo-wimax: cannot write the output: No space left on device\n");
  }
  // The same runs into a file succeed: the output was the only trouble.
  std::filesystem::create_directories(home_.env().home);
  std::string file = home_.env().home + "/out.json";
  ProgramRun ok = RunProgram(home_, {"status", "--json"}, file);
  EXPECT_EQ(ok.exitStatus, 0) << ok.err;
  EXPECT_TRUE(test::ReadFile(file).starts_with("{\"result\":0,")) << test::ReadFile(file);
}

// A stream that takes nothing.
class FailingBuffer : public std::streambuf {
 protected:
  // Returning end of file reports that the character was not taken, which makes the stream set its
  // error state. There is no buffer area, so even the first character comes here.
  int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST_F(OutputTest, AFailingStreamIsAWriteError) {
  struct Case {
    std::vector<std::string> args;
    int polls;  // how often the watch polled before it ended
  };
  const Case cases[] = {
      {{"--help"}, 0},
      {{"status", "--json"}, 0},
      {{"status", "--watch"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    FailingBuffer buffer;
    std::ostream out(&buffer);
    std::ostringstream err;
    std::istringstream in;
    int pauses = 0;
    CliContext context{out,
                       err,
                       in,
                       false,
                       home_.env(),
                       nullptr,
                       [&](std::chrono::steady_clock::time_point, std::chrono::milliseconds) {
                         return ++pauses < 5;
                       },
                       false,
                       nullptr,
                       nullptr};
    // Drops the requests of earlier cases, so that the count below belongs to this run alone.
    sim_.ClearRequests();
    EXPECT_EQ(RunCli(c.args, context), kExitIoError);
    // No system reason follows the message here, unlike with the full device: a failing stream
    // buffer has no error number to explain.
    EXPECT_EQ(err.str(), "korvo-wimax: cannot write the output\n");
    EXPECT_EQ(pauses, 0) << "no poll after the failed write";
    // Applies to the watch case alone; a 0 in the table means that the number of requests is not
    // checked.
    if (c.polls > 0) {
      EXPECT_EQ(sim_.requests().size(), static_cast<size_t>(c.polls));
    }
  }
}

}  // namespace
}  // namespace korvo
