/*
 * Works out where the user's files live and which program is running. The environment variables
 * are read once into an Environment, and the folder and file paths are then derived from that
 * copy. An empty string stands for a place that could not be found and is passed on, so no path is
 * built on a missing folder.
 */
#include "settings/environment.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace korvo {

namespace {

std::string GetEnv(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string PasswdHome() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system states no limit, hence the fixed size.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* result = nullptr;
  // A user without an entry is no error to getpwuid_r: it returns 0 and leaves result null, so
  // both are tested.
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result ||
      !result->pw_dir) {
    return {};
  }
  // pw_dir points into buffer, so it is copied into the returned string before buffer is freed.
  return result->pw_dir;
}

// Relative values are invalid by the XDG rules and are ignored.
std::string BaseFolder(const std::string& xdgValue, const std::string& home, const char* fallback) {
  if (!xdgValue.empty() && xdgValue.front() == '/') return xdgValue;
  if (home.empty()) return {};
  return home + fallback;
}

}  // namespace

Environment Environment::FromProcess() {
  Environment env;
  env.home = GetEnv("HOME");
  if (env.home.empty()) env.home = PasswdHome();
  env.xdgConfigHome = GetEnv("XDG_CONFIG_HOME");
  env.xdgDataHome = GetEnv("XDG_DATA_HOME");
  env.locale = LocaleVariables::FromProcess();
  return env;
}

std::string Environment::ConfigHome() const {
  return BaseFolder(xdgConfigHome, home, "/.config");
}

std::string Environment::DataHome() const {
  return BaseFolder(xdgDataHome, home, "/.local/share");
}

std::string SettingsFilePath(std::string_view baseName, const Environment& env,
                             const std::optional<std::string>& overridePath) {
  // The override is taken as it stands, even when empty or relative.
  if (overridePath) return *overridePath;
  std::string config = env.ConfigHome();
  if (config.empty() || baseName.empty()) return {};
  std::string base(baseName);
  return config + "/" + base + "/" + base + ".ini";
}

std::string KeyFilePath(const Environment& env) {
  std::string data = env.DataHome();
  if (data.empty()) return {};
  return data + "/" + std::string(kProgramBaseName) + "/secret.key";
}

std::string ProgramPath() {
  std::vector<char> buffer(4096);
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink cuts a long path without an error, so a completely filled buffer counts as unknown.
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return {};
  return ProgramPathFromLink(std::string(buffer.data(), static_cast<size_t>(n)));
}

std::string ProgramPathFromLink(std::string link) {
  constexpr std::string_view kDeleted = " (deleted)";
  if (link.size() > kDeleted.size() && link.ends_with(kDeleted)) {
    std::string path = link.substr(0, link.size() - kDeleted.size());
    struct stat info {};
    // Without an executable regular file at the shortened path the link text is returned whole,
    // suffix included.
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0111) != 0) {
      return path;
    }
  }
  return link;
}

// "/opt/tool.tar.gz" gives "tool.tar", and ".profile" stays ".profile".
std::string ProgramBaseName(std::string_view path) {
  size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  // A leading dot is part of a hidden file's name, not an extension.
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return std::string(name);
}

}  // namespace korvo
