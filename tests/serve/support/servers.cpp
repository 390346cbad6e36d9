/*
 * Runs programs and simulated routers for tests and watches them from outside, through output
 * files, /proc and loopback sockets. A ServeProgram owns a Child whose error output goes to a
 * file, and it learns the metrics port by polling that file. Waiting goes through the free
 * WaitFor, which Child::Wait uses to reap the process and keep its status for later calls.
 * MakeRouter starts the simulator first, because the settings file must name the address the
 * simulator got.
 */
#include "serve/support/servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "settings/app_settings.h"

extern char** environ;

namespace korvo::test {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  std::string base = fs::temp_directory_path().string() + "/korvo-serve-XXXXXX";
  // mkdtemp writes the final name over the six X characters, so it needs the string's own writable
  // buffer.
  if (!mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
  path_ = base;
}

TempFolder::~TempFolder() {
  // The error_code form keeps a failed removal from throwing out of a destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads to the end instead of asking for the size, which the files in /proc report as 0. A file
  // that cannot be opened gives an empty text, so polling callers simply try again.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // the function returns.
  std::ofstream(path, std::ios::binary) << text;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The condition is tested before the clock, so a timeout of 0 still checks once.
    // Child::Running depends on that.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
             const std::string& outputFile, const std::string& errorFile,
             const std::string& inputFile) {
  // The list must be complete before the pointers below are taken: a later push_back could move
  // the strings and leave envp dangling.
  std::vector<std::string> env = environment;
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  std::vector<char*> args;
  // posix_spawn does not search PATH, so argv must start with the path of the program.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, inputFile.c_str(), O_RDONLY, 0);
  // O_TRUNC empties the output of an earlier run under the same name, so that a log search cannot
  // hit old lines.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Its own process group, so that nothing the test's terminal sends reaches it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  sigset_t none;
  // A child inherits the blocked signals of the spawning thread. With an empty mask a SIGTERM from
  // Signal() is delivered instead of staying pending.
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  pid_t pid = -1;
  // On failure pid_ stays -1, and Signal, Wait and the destructor then leave every process alone.
  if (posix_spawn(&pid, args[0], &actions, &attributes, args.data(), envp.data()) == 0) {
    pid_ = pid;
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
}

Child::~Child() {
  // Once the child is reaped its number may belong to another process, so only an unreaped one is
  // killed. The waitpid afterwards removes the zombie.
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void Child::Signal(int signal) const {
  if (pid_ > 0 && !status_) kill(pid_, signal);
}

std::optional<int> Child::Wait(std::chrono::milliseconds timeout) {
  // A process can be reaped only once, so later calls answer from the kept status.
  if (status_ || pid_ <= 0) return status_;
  WaitFor(
      [&] {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
        // exit(3) gives 3; an end by SIGTERM, signal 15, gives 128 + 15 = 143.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
      },
      timeout);
  return status_;
}

bool Child::Running() {
  // A single check without waiting. It also reaps a child that has ended, after which Signal does
  // nothing.
  return !Wait(std::chrono::milliseconds(0));
}

// Collects the socket inodes among the process's open descriptors, then picks the listening rows
// of the kernel's TCP tables that carry one of them. A process that is gone gives an empty list.
std::vector<uint16_t> ListeningPorts(pid_t pid) {
  std::set<std::string> inodes;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::string target = fs::read_symlink(entry.path(), ec).string();
    // For "socket:[12345]", 14 characters long, this takes 14 - 9 = 5 characters from position 8:
    // "12345".
    if (target.starts_with("socket:[")) inodes.insert(target.substr(8, target.size() - 9));
  }
  std::vector<uint16_t> ports;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::istringstream lines(ReadText(table));
    std::string line;
    std::getline(lines, line);  // heading
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      // The inode is the tenth field; the ones before it are read only to get there.
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
          timeout >> inode;
      if (state != "0A" || !inodes.count(inode)) continue;  // 0A: listening
      // The local address is hexadecimal, ADDRESS:PORT, so "0100007F:1F90" gives port 8080. A port
      // listened on over both IPv4 and IPv6 is listed twice.
      ports.push_back(
          static_cast<uint16_t>(std::stoul(local.substr(local.find(':') + 1), nullptr, 16)));
    }
  }
  return ports;
}

uint16_t FreeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  uint16_t port = 0;
  // The address still has port 0, so the kernel picks a free one and getsockname tells which. The
  // result is 0 when either call fails.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

// Asks with HTTP/1.0 and "Connection: close", so the end of the connection marks the end of the
// body. `target` goes into the request as it is; the caller encodes what needs it.
HttpAnswer HttpGet(uint16_t port, const std::string& target) {
  HttpAnswer answer;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return answer;
  // The five seconds apply to each recv, not to the whole answer.
  timeval limit{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return answer;
  }
  std::string request = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) +
                        "\r\nConnection: close\r\n\r\n";
  // Without MSG_NOSIGNAL a peer that has closed would end the test program with SIGPIPE.
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string received;
  char buffer[8192];
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) received.append(buffer, n);
  close(fd);
  size_t end = received.find("\r\n\r\n");
  if (!received.starts_with("HTTP/1.") || end == std::string::npos) return answer;
  // The status follows the nine characters of "HTTP/1.1 ".
  answer.status = std::atoi(received.c_str() + 9);
  answer.headers = received.substr(0, end);
  answer.body = received.substr(end + 4);
  return answer;
}

std::string UrlEncode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // unsigned char keeps bytes above 127 valid for isalnum and for the index into kHex. UTF-8 is
  // encoded byte by byte, "é" as "%C3%A9", and "/" becomes "%2F", so this suits one component, not
  // a whole target.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string FindProgram(const std::string& name) {
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  path += ":/usr/sbin:/usr/bin:/sbin:/bin";
  std::istringstream folders(path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    // An empty PATH entry would stand for the current folder; here it is passed over.
    if (folder.empty()) continue;
    std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::string();
}

SimulatedRouter MakeRouter(const std::string& folder, const std::string& dataHome,
                           const std::string& name, sim::SimulatorOptions options,
                           const std::string& extraRouterInfo) {
  SimulatedRouter router;
  router.simulator = std::make_unique<sim::RouterSimulator>(options);
  if (!router.simulator->Start()) throw std::runtime_error("the simulator cannot listen");
  sim::RouterState state = router.simulator->state();
  state.adminPassword = "Adm1n-" + name;
  router.simulator->SetState(state);

  std::string host = router.simulator->hostText();
  router.settingsPath = folder + "/" + name + ".ini";
  // The hosts are written as plain text first, and SaveSettings below adds the password to that
  // file. extraRouterInfo comes last and so falls into [router_info], unless it opens a section
  // itself.
  WriteText(router.settingsPath,
            "[application_info]\nreload_cycle=1000\n[router_info]\n"
            "connect_domain=" +
                host + "\nrouter_host=" + host + "\nmaker_host=" + host + "\n" + extraRouterInfo);
  // A program can open the saved password only with this key, so its data home must be the same
  // `dataHome`.
  SettingsFiles files{router.settingsPath, dataHome + "/KorvoWiMaxTool/secret.key"};
  AppSettings settings = LoadSettings(files, 0, 0);
  settings.connect_rt_pw = state.adminPassword;
  if (!SaveSettings(files, settings))
    throw std::runtime_error("cannot save " + router.settingsPath);
  return router;
}

ServeProgram::ServeProgram(const TempFolder& folder, const std::vector<std::string>& args,
                           const std::string& name)
    : errorFile_(folder.path() + "/" + name + ".log") {
  std::vector<std::string> argv{KORVO_BINARY_DIR "/cli/korvo-wimax"};
  argv.insert(argv.end(), args.begin(), args.end());
  // No session bus: the password key is the key file of the private home.
  std::vector<std::string> env{"HOME=" + Home(folder),
                               "XDG_CONFIG_HOME=" + folder.path() + "/config",
                               "XDG_DATA_HOME=" + DataHome(folder), "PATH=/usr/bin:/bin"};
  child_ = std::make_unique<Child>(argv, env, folder.path() + "/" + name + ".out", errorFile_);
}

std::optional<uint16_t> ServeProgram::MetricsPort(std::chrono::milliseconds timeout) {
  std::optional<uint16_t> port;
  WaitFor(
      [&] {
        std::string log = Log();
        size_t at = log.find("metrics at http://");
        if (at == std::string::npos) return false;
        size_t colon = log.find(':', at + 18);
        size_t slash = log.find("/metrics", colon);
        if (colon == std::string::npos || slash == std::string::npos) return false;
        port = static_cast<uint16_t>(std::stoul(log.substr(colon + 1, slash - colon - 1)));
        return true;
      },
      timeout);
  return port;
}

}  // namespace korvo::test
