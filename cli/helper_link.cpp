#include "cli/helper_link.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>

#include "base/write_all.h"
#include "settings/environment.h"

extern char** environ;

namespace korvo {

namespace {

constexpr size_t kMaxHelperOutput = 64 * 1024;
constexpr int kBase64Variant = sodium_base64_VARIANT_ORIGINAL;

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The text before the first line end, and after it in `rest`.
std::string_view FirstLine(std::string_view text, std::string_view* rest) {
  const size_t end = text.find('\n');
  if (end == std::string_view::npos) {
    *rest = {};
    return text;
  }
  *rest = text.substr(end + 1);
  return text.substr(0, end);
}

// Overwrites a string that held a key before it goes.
void Wipe(std::string& text) {
  if (!text.empty()) sodium_memzero(text.data(), text.size());
  text.clear();
}

}  // namespace

std::string FindHelperProgram(const std::string& self) {
  namespace fs = std::filesystem;
  if (self.empty()) return std::string();
  const fs::path folder = fs::path(self).parent_path();
  for (const fs::path& candidate :
       {folder / kHelperProgramName, folder / KORVO_HELPER_PROGRAM_FROM_BINDIR}) {
    std::error_code error;
    if (access(candidate.c_str(), X_OK) == 0 && fs::is_regular_file(candidate, error)) {
      return candidate.lexically_normal().string();
    }
  }
  return std::string();
}

const std::string& OwnHelperProgram() {
  static const std::string helper = FindHelperProgram(ProgramPath());
  return helper;
}

HelperAnswer RunHelper(const std::string& program, const std::vector<std::string>& args,
                       std::string_view input) {
  HelperAnswer answer;
  if (program.empty()) return answer;
  // The input goes into its pipe before the helper starts (it is a few bytes, well within a
  // pipe's buffer), so no write can meet a helper that has already gone.
  int inPipe[2] = {-1, -1};
  int outPipe[2] = {-1, -1};
  if (pipe2(inPipe, O_CLOEXEC) != 0) return answer;
  if (input.size() > kMaxHelperOutput || pipe2(outPipe, O_CLOEXEC) != 0) {
    CloseIfOpen(inPipe[0]);
    CloseIfOpen(inPipe[1]);
    return answer;
  }
  const bool written = WriteAll(inPipe[1], input);
  CloseIfOpen(inPipe[1]);

  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  // The helper starts with no signal blocked and the stop signals at their defaults, whatever
  // this program set for itself (an ignored SIGPIPE stays ignored across exec otherwise).
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int spawned =
      written ? posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ)
              : EIO;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  CloseIfOpen(inPipe[0]);
  CloseIfOpen(outPipe[1]);
  if (spawned != 0) {
    CloseIfOpen(outPipe[0]);
    return answer;
  }

  std::array<char, 4096> buffer{};
  while (true) {
    const ssize_t n = read(outPipe[0], buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Past the cap the rest is read and dropped, so the helper is never blocked on its output.
    const size_t room = kMaxHelperOutput - answer.out.size();
    answer.out.append(buffer.data(), std::min(room, static_cast<size_t>(n)));
  }
  sodium_memzero(buffer.data(), buffer.size());
  CloseIfOpen(outPipe[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return answer;
  }
  answer.ran = WIFEXITED(status);
  answer.exitStatus = answer.ran ? WEXITSTATUS(status) : -1;
  return answer;
}

const char* KeyringResultWord(KeyringResult result) {
  switch (result) {
    case KeyringResult::Ok:
      return "ok";
    case KeyringResult::NotFound:
      return "not-found";
    case KeyringResult::Unavailable:
      return "unavailable";
    case KeyringResult::Failed:
      break;
  }
  return "failed";
}

std::optional<KeyringResult> KeyringResultFromWord(std::string_view word) {
  for (KeyringResult result : {KeyringResult::Ok, KeyringResult::NotFound,
                               KeyringResult::Unavailable, KeyringResult::Failed}) {
    if (word == KeyringResultWord(result)) return result;
  }
  return std::nullopt;
}

bool IsLocalhostName(std::string_view name) {
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  constexpr std::string_view kLocalhost = "localhost";
  if (name.size() != kLocalhost.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c =
        name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
    if (c != kLocalhost[i]) return false;
  }
  return true;
}

std::optional<uint32_t> HelperResolver::ResolveIpv4(const std::string& name, uint16_t port) {
  if (auto literal = ParseIpv4Literal(name)) return literal;
  if (IsLocalhostName(name)) return htonl(INADDR_LOOPBACK);
  // A name never reaches the helper as an option.
  if (name.empty() || name.front() == '-') return std::nullopt;
  HelperAnswer answer =
      RunHelper(given_ ? helper_ : OwnHelperProgram(), {"resolve", name, std::to_string(port)});
  if (!answer.ran || answer.exitStatus != 0) return std::nullopt;
  std::string_view rest;
  return ParseIpv4Literal(FirstLine(answer.out, &rest));
}

KeyringResult HelperKeyring::Call(const char* command, std::string_view input,
                                  std::string* rest) const {
  HelperAnswer answer = RunHelper(helper_, {command, keyPath_, std::to_string(timeoutMs_)}, input);
  KeyringResult result = KeyringResult::Failed;
  if (answer.ran && answer.exitStatus == 0) {
    std::string_view after;
    result = KeyringResultFromWord(FirstLine(answer.out, &after)).value_or(KeyringResult::Failed);
    if (rest) rest->assign(after);
  }
  Wipe(answer.out);
  return result;
}

KeyringResult HelperKeyring::Lookup(SecretKey* key) const {
  std::string rest;
  KeyringResult result = Call("keyring-lookup", {}, &rest);
  if (result == KeyringResult::Ok) {
    std::string_view encoded;
    std::string_view line = FirstLine(rest, &encoded);
    SecretKey decoded{};
    size_t length = 0;
    if (sodium_base642bin(decoded.data(), decoded.size(), line.data(), line.size(), nullptr,
                          &length, nullptr, kBase64Variant) == 0 &&
        length == decoded.size()) {
      *key = decoded;
    } else {
      result = KeyringResult::Failed;
    }
    sodium_memzero(decoded.data(), decoded.size());
  }
  Wipe(rest);
  return result;
}

KeyringResult HelperKeyring::Store(const SecretKey& key) const {
  std::string text(sodium_base64_ENCODED_LEN(kSecretKeySize, kBase64Variant), '\0');
  sodium_bin2base64(text.data(), text.size(), key.data(), key.size(), kBase64Variant);
  text.resize(text.find('\0'));
  text.push_back('\n');
  KeyringResult result = Call("keyring-store", text, nullptr);
  Wipe(text);
  return result;
}

KeyringResult HelperKeyring::Clear() const {
  return Call("keyring-clear", {}, nullptr);
}

std::string HelperKeyring::Place() const {
  HelperAnswer answer = RunHelper(helper_, {"keyring-place", keyPath_});
  std::string_view rest;
  std::string_view place = FirstLine(answer.out, &rest);
  if (!answer.ran || answer.exitStatus != 0 || place.empty()) return Keyring::Place();
  return std::string(place);
}

std::string HelperHome(const std::string& helper) {
  HelperAnswer answer = RunHelper(helper, {"home"});
  std::string_view rest;
  std::string_view home = FirstLine(answer.out, &rest);
  if (!answer.ran || answer.exitStatus != 0 || home.empty() || home.front() != '/') return {};
  return std::string(home);
}

}  // namespace korvo
