#include "settings/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace korvo {

namespace {

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// A save killed between creating its temporary file and renaming it leaves ".NAME.XXXXXX"
// behind. Ours that are older than any save could take are removed after a save succeeded;
// a younger one may belong to a save still running in another process.
void RemoveStaleTemporaries(const std::string& dir, const std::string& name) {
  constexpr time_t kStaleSeconds = 600;
  const std::string prefix = "." + name + ".";
  DIR* folder = opendir(dir.c_str());
  if (folder == nullptr) return;
  const time_t now = time(nullptr);
  while (const dirent* entry = readdir(folder)) {
    const std::string entryName = entry->d_name;
    if (entryName.size() != prefix.size() + 6 || entryName.compare(0, prefix.size(), prefix) != 0) {
      continue;
    }
    struct stat st {};
    if (fstatat(dirfd(folder), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || now - st.st_mtime < kStaleSeconds) {
      continue;
    }
    unlinkat(dirfd(folder), entry->d_name, 0);
  }
  closedir(folder);
}

}  // namespace

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool MakeDirectories(const std::string& dir, mode_t mode) {
  if (dir.empty()) return false;
  struct stat st {};
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::string parent = DirectoryOf(dir);
  if (parent != dir && parent != "." && parent != "/" && !MakeDirectories(parent, mode)) {
    return false;
  }
  if (mkdir(dir.c_str(), mode) == 0) return true;
  // Another process may have made it meanwhile.
  return errno == EEXIST && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteFileAtomically(const std::string& path, std::string_view content, mode_t mode) {
  if (path.empty() || path.back() == '/') return false;
  std::string dir = DirectoryOf(path);
  if (!MakeDirectories(dir, 0700)) return false;

  std::string name = path.substr(path.find_last_of('/') + 1);
  std::string temp = (dir == "/" ? std::string() : dir) + "/." + name + ".XXXXXX";
  if (dir == "." && path.find('/') == std::string::npos) temp = "." + name + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;

  bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, content) && fsync(fd) == 0;
  ok = (close(fd) == 0) && ok;
  if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  // The new file is in place; a failing flush of the folder cannot undo that, so it does not
  // count as a failed write.
  int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  RemoveStaleTemporaries(dir, name);
  return true;
}

}  // namespace korvo
