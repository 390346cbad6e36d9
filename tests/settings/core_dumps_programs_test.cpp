// Each built program, started as its user starts it and without KORVO_ALLOW_CORE_DUMPS, is
// non-dumpable from its first steps on: another process of the same user may not trace it or
// read its memory or environment, the kernel shows those files as root's, and a crash writes
// no core. serve is started through korvo-wimax, whose exec of korvo-wimax-serve makes a
// process dumpable again. With KORVO_ALLOW_CORE_DUMPS=1 every check must see the opposite, so
// none of them passes for want of looking.
//
// Root may trace anything (CAP_SYS_PTRACE): run as root, the programs and the process that
// tries them run as the user nobody.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "settings/core_dumps.h"

namespace korvo {
namespace {

namespace fs = std::filesystem;

struct User {
  uid_t uid;
  gid_t gid;
};

// Whom the programs run as: nobody when this test runs as root, else this user.
User ProgramUser() {
  if (geteuid() != 0) return {geteuid(), getegid()};
  const passwd* nobody = getpwnam("nobody");
  return nobody != nullptr ? User{nobody->pw_uid, nobody->pw_gid} : User{65534, 65534};
}

// Becomes `user` in a child about to exec or to try the program; false when it cannot.
bool BecomeUser(const User& user) {
  if (geteuid() != 0) return true;
  return setgroups(0, nullptr) == 0 && setgid(user.gid) == 0 && setuid(user.uid) == 0;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The process's name as the kernel shows it to everyone (the first 15 bytes of the file
// name it runs).
std::string CommandName(pid_t pid) {
  std::string name = ReadAll("/proc/" + std::to_string(pid) + "/comm");
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

// Its state letter in /proc/PID/stat: R, S, D, ...
char State(pid_t pid) {
  const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

// How a process of the programs' user fares with the running program.
struct Reach {
  bool traced = false;       // PTRACE_SEIZE succeeded
  bool memOpened = false;    // /proc/PID/mem opened for reading
  bool environRead = false;  // /proc/PID/environ opened for reading
};

Reach TryAsUser(pid_t pid, const User& user) {
  const pid_t child = fork();
  if (child == 0) {
    if (!BecomeUser(user)) _exit(100);
    int bits = 0;
    // A seize stops nothing; the tracer's end lets the program go again.
    if (ptrace(PTRACE_SEIZE, pid, nullptr, nullptr) == 0) bits |= 1;
    const std::string proc = "/proc/" + std::to_string(pid);
    for (const auto& [file, bit] : {std::pair{"/mem", 2}, std::pair{"/environ", 4}}) {
      const int fd = open((proc + file).c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) {
        bits |= bit;
        close(fd);
      }
    }
    _exit(bits);
  }
  int status = 0;
  waitpid(child, &status, 0);
  const int bits = WIFEXITED(status) ? WEXITSTATUS(status) : 100;
  EXPECT_NE(bits, 100) << "could not become the programs' user";
  return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

// Where the kernel writes a core file, when it writes one into a folder this test can look at:
// the program's working folder (a relative core_pattern) or the pattern's folder. Empty when
// cores go to a program (a pattern starting with '|') or the folder depends on the process.
std::string CoreFolder(const std::string& workingFolder) {
  std::string pattern = ReadAll("/proc/sys/kernel/core_pattern");
  while (!pattern.empty() && pattern.back() == '\n') pattern.pop_back();
  if (pattern.empty() || pattern[0] == '|') return {};
  const size_t slash = pattern.rfind('/');
  if (slash == std::string::npos) return workingFolder;
  const std::string folder = pattern.substr(0, slash);
  return folder.find('%') == std::string::npos ? folder : std::string();
}

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    names.insert(entry.path().filename());
  }
  return names;
}

// A port on 127.0.0.1 that refuses connections: bound, never listening, while it lives.
class RefusingPort {
 public:
  RefusingPort() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  ~RefusingPort() { close(fd_); }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  uint16_t port() const { return port_; }

 private:
  int fd_;
  uint16_t port_ = 0;
};

// One program as its user runs it.
struct Program {
  const char* name;
  std::string path;
  std::vector<std::string> args;
  std::string runsAs;  // the command name of the process once it runs (after its exec)
  // What it writes on stdout or stderr once it has started up; empty: its stdout is a full
  // pipe, and it has started once it waits to write there.
  std::string says;
};

class ProgramCoreDumpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvo-dumps.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    work = pattern;
    user = ProgramUser();
    for (const char* folder : {"home", "config", "data", "state", "run", "tmp"}) {
      const std::string path = work + "/" + folder;
      ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
      ASSERT_EQ(chown(path.c_str(), user.uid, user.gid), 0);
    }
    ASSERT_EQ(chmod(work.c_str(), 0755), 0);  // the working folder, where cores would go
    ASSERT_EQ(chown(work.c_str(), user.uid, user.gid), 0);
    settings = work + "/router.ini";
    std::ofstream(settings) << "[application_info]\nreload_cycle=600000\n[router_info]\n"
                               "connect_domain=127.0.0.1:"
                            << refusing.port() << "\nrouter_host=127.0.0.1:" << refusing.port()
                            << "\nmaker_host=127.0.0.1:" << refusing.port() << "\n";
    ASSERT_EQ(chmod(settings.c_str(), 0600), 0);
    ASSERT_EQ(chown(settings.c_str(), user.uid, user.gid), 0);
  }

  void TearDown() override {
    TearDownProgram();
    std::error_code error;
    fs::remove_all(work, error);
  }

  // A program still running from a check that stopped half-way is ended.
  void TearDownProgram() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
    if (outputFd >= 0) close(outputFd);
    outputFd = -1;
  }

  std::vector<Program> Programs() const {
    const std::string cli = KORVO_BINARY_DIR "/cli/";
    return {
        {"the desktop program",
         KORVO_BINARY_DIR "/app/KorvoWiMaxTool",
         {"--settings", settings},
         "KorvoWiMaxTool",
         "listening on"},
        {"korvo-wimax status --watch",
         cli + "korvo-wimax",
         {"--settings", settings, "status", "--watch"},
         "korvo-wimax",
         "\n"},
        {"korvo-wimax serve",
         cli + "korvo-wimax",
         {"--settings", settings, "serve", "--metrics", "127.0.0.1:0"},
         "korvo-wimax-ser",
         "polling"},
        {"korvo-wimax-helper", cli + "korvo-wimax-helper", {"home"}, "korvo-wimax-hel", ""},
    };
  }

  // Starts `program` as the programs' user with core files allowed as far as its limits go,
  // and waits until it has started up; false when it ended or never got there.
  bool Start(const Program& program, bool allowDumps) {
    TearDownProgram();
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) return false;
    if (program.says.empty()) {
      // Filled up before the start: the program's first write waits.
      fcntl(output[1], F_SETFL, O_NONBLOCK);
      const std::string block(4096, 'x');
      while (write(output[1], block.data(), block.size()) > 0) {
      }
      fcntl(output[1], F_SETFL, 0);
    }
    std::vector<std::string> env = {
        "HOME=" + work + "/home",
        "XDG_CONFIG_HOME=" + work + "/config",
        "XDG_DATA_HOME=" + work + "/data",
        "XDG_STATE_HOME=" + work + "/state",
        "XDG_RUNTIME_DIR=" + work + "/run",
        "TMPDIR=" + work + "/tmp",
        "PATH=/usr/bin:/bin",
        "QT_QPA_PLATFORM=offscreen",
        "QT_LOGGING_RULES=korvo.instance.info=true",
    };
    // A sanitizer's runtime must let the signals kill and the kernel dump as it would.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LSAN_OPTIONS"}) {
      const char* value = std::getenv(name);
      env.push_back(std::string(name) + "=" + (value != nullptr ? value : "") +
                    ":handle_segv=0:handle_abort=0:disable_coredump=0");
    }
    if (allowDumps) env.push_back(std::string(kAllowCoreDumpsVariable) + "=1");
    std::vector<char*> argv{const_cast<char*>(program.path.c_str())};
    for (const std::string& arg : program.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, STDIN_FILENO);
      dup2(output[1], STDOUT_FILENO);
      dup2(program.says.empty() ? null : output[1], STDERR_FILENO);
      rlimit core{};
      getrlimit(RLIMIT_CORE, &core);
      if (geteuid() == 0) core.rlim_max = RLIM_INFINITY;
      core.rlim_cur = core.rlim_max;
      setrlimit(RLIMIT_CORE, &core);
      if (!BecomeUser(user) || chdir(work.c_str()) != 0) _exit(127);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    close(output[1]);
    // Kept open while the program runs: a write to a pipe nobody reads would kill it.
    outputFd = output[0];
    return WaitStarted(program);
  }

  bool WaitStarted(const Program& program) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string said;
    while (std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        ADD_FAILURE() << program.name << " ended before it started up: " << said;
        pid = -1;
        return false;
      }
      const bool itself = CommandName(pid) == program.runsAs;
      if (program.says.empty()) {
        if (itself && State(pid) == 'S') return true;
      } else if (itself && said.find(program.says) != std::string::npos) {
        return true;
      }
      if (program.says.empty()) {
        poll(nullptr, 0, 10);  // the full pipe is left as it is
        continue;
      }
      pollfd ready{outputFd, POLLIN, 0};
      if (poll(&ready, 1, 100) > 0) {
        char buffer[4096];
        const ssize_t got = read(outputFd, buffer, sizeof buffer);
        if (got > 0) said.append(buffer, static_cast<size_t>(got));
      }
    }
    ADD_FAILURE() << program.name << " did not start up: " << said;
    return false;
  }

  // Kills the program with `signal`; true when it died of it, `dumped` whether the kernel
  // said it wrote a core.
  bool KillWith(int signal, bool* dumped) {
    kill(pid, signal);
    int status = 0;
    const pid_t ended = waitpid(pid, &status, 0);
    pid = -1;
    close(outputFd);
    outputFd = -1;
    *dumped = ended > 0 && WIFSIGNALED(status) && WCOREDUMP(status);
    return ended > 0 && WIFSIGNALED(status) && WTERMSIG(status) == signal;
  }

  // Checks one start of `program`, killed by `signal`.
  void Check(const Program& program, bool allowDumps, int signal) {
    SCOPED_TRACE(std::string(program.name) + (allowDumps ? ", dumps allowed" : "") + ", " +
                 sigabbrev_np(signal));
    const std::string coreFolder = CoreFolder(work);
    const std::set<std::string> before =
        coreFolder.empty() ? std::set<std::string>() : Entries(coreFolder);
    ASSERT_TRUE(Start(program, allowDumps));

    const Reach reach = TryAsUser(pid, user);
    const std::string yama = ReadAll("/proc/sys/kernel/yama/ptrace_scope");
    // Yama's stricter scopes refuse every attach to a process that is not a descendant.
    if (yama.empty() || yama[0] == '0') {
      EXPECT_EQ(reach.traced, allowDumps);
    }
    EXPECT_EQ(reach.memOpened, allowDumps);
    EXPECT_EQ(reach.environRead, allowDumps);
    const std::string proc = "/proc/" + std::to_string(pid);
    for (const char* file : {"/mem", "/environ"}) {
      struct stat info {};
      ASSERT_EQ(stat((proc + file).c_str(), &info), 0);
      const uid_t owner = allowDumps ? user.uid : 0;
      const gid_t group = allowDumps ? user.gid : 0;
      EXPECT_EQ(info.st_uid, owner) << file;
      EXPECT_EQ(info.st_gid, group) << file;
    }

    bool dumped = false;
    ASSERT_TRUE(KillWith(signal, &dumped));
    rlimit core{};
    getrlimit(RLIMIT_CORE, &core);
    const bool canDump = geteuid() == 0 || core.rlim_max > 0;
    if (!allowDumps) {
      EXPECT_FALSE(dumped);
    } else if (canDump && coreFolder == work) {
      EXPECT_TRUE(dumped);  // a core can be written here: the check above means something
    }
    if (!coreFolder.empty()) {
      std::set<std::string> added;
      for (const std::string& name : Entries(coreFolder)) {
        if (!before.count(name)) added.insert(name);
      }
      if (!allowDumps) {
        EXPECT_TRUE(added.empty()) << "a core file: " << *added.begin();
      } else if (dumped) {
        EXPECT_FALSE(added.empty());
      }
      for (const std::string& name : added) fs::remove(fs::path(coreFolder) / name);
    }
  }

  std::string work;
  std::string settings;
  User user{};
  RefusingPort refusing;
  pid_t pid = -1;
  int outputFd = -1;  // the read end of the program's stdout (and stderr)
};

TEST_F(ProgramCoreDumpsTest, EveryProgramIsNonDumpableAndWritesNoCore) {
  for (const Program& program : Programs()) {
    if (access(program.path.c_str(), X_OK) != 0) {
      std::printf("%s is not built: left out\n", program.name);
      continue;
    }
    Check(program, false, SIGSEGV);
    Check(program, false, SIGABRT);
    Check(program, true, SIGABRT);
  }
}

}  // namespace
}  // namespace korvo
