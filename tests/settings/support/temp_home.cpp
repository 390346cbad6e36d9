/*
 * Gives a settings test its own directory tree under the system temp directory, points HOME and
 * two XDG variables into it, and offers small helpers to read, write and inspect files. The
 * constructor saves the old variables before it overwrites them; the destructor puts them back and
 * then deletes the tree. The environment belongs to the whole process, so objects whose lifetimes
 * overlap must be destroyed in reverse order of creation.
 */
#include "settings/support/temp_home.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace korvo::test {

namespace {

void Save(const char* name, std::string* value, bool* had) {
  // A null result means unset, which is kept apart from set but empty so that Restore can bring
  // back either state.
  const char* current = std::getenv(name);
  *had = current != nullptr;
  if (current) *value = current;
}

void Restore(const char* name, const std::string& value, bool had) {
  if (had) {
    setenv(name, value.c_str(), 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace

TempHome::TempHome() {
  std::string base = std::filesystem::temp_directory_path().string() + "/korvo-settings-XXXXXX";
  // mkdtemp replaces the six X characters in place, so base names the real folder only after this
  // call.
  if (!mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
  root_ = base;
  std::filesystem::create_directories(root_ + "/home");
  Save("HOME", &savedHome_, &hadHome_);
  Save("XDG_CONFIG_HOME", &savedConfig_, &hadConfig_);
  Save("XDG_DATA_HOME", &savedData_, &hadData_);
  setenv("HOME", (root_ + "/home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
}

TempHome::~TempHome() {
  Restore("HOME", savedHome_, hadHome_);
  Restore("XDG_CONFIG_HOME", savedConfig_, hadConfig_);
  Restore("XDG_DATA_HOME", savedData_, hadData_);
  // Tests make folders read-only; give the owner access back so everything can go.
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // chmod follows links, so a linked folder is skipped to leave its target alone.
    if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0700);
  }
  chmod(root_.c_str(), 0700);
  std::filesystem::remove_all(root_, ec);
}

Environment TempHome::env() const {
  Environment env;
  env.home = root_ + "/home";
  env.xdgConfigHome = root_ + "/config";
  env.xdgDataHome = root_ + "/data";
  return env;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

int ModeOf(const std::string& path) {
  struct stat st {};
  // lstat looks at a link itself, not at its target.
  if (lstat(path.c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace korvo::test
