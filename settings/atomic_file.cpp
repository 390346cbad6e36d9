/*
 * Replaces a file as a whole: the content goes to a hidden temporary file beside the target, is
 * flushed, and is then renamed over it, so a reader finds either the old file or the new one. The
 * errno of the step that failed is carried out to the caller. A process-wide fault hook can make
 * chosen steps fail before their system call runs. A successful write ends by sweeping leftovers
 * of killed writes from the folder.
 */
#include "settings/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>

#include "base/write_all.h"

namespace korvo {

namespace {

std::atomic<WriteFault> writeFault{nullptr};

// Whether `step` may go on; errno is set when a fault is injected.
bool Allowed(WriteStep step) {
  if (int error = InjectedWriteFault(step)) {
    errno = error;
    return false;
  }
  return true;
}

}  // namespace

void SetWriteFaultForTesting(WriteFault fault) {
  writeFault.store(fault);
}

int InjectedWriteFault(WriteStep step) {
  // Loaded once, so the pointer tested is the pointer called even if another thread resets the
  // hook in between.
  WriteFault fault = writeFault.load();
  return fault ? fault(step) : 0;
}

// A write killed between creating its temporary file and renaming it leaves it behind.
void RemoveStaleTemporaries(const std::string& dir, std::string_view prefix, const KeepFile& keep) {
  constexpr time_t kStaleSeconds = 600;
  DIR* folder = opendir(dir.c_str());
  if (folder == nullptr) return;
  const time_t now = time(nullptr);
  while (const dirent* entry = readdir(folder)) {
    const std::string_view name = entry->d_name;
    // With the prefix ".a.ini." (7 characters) only names of 13 characters qualify, so
    // ".a.ini.bak" is passed over.
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
    struct stat st {};
    if (fstatat(dirfd(folder), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // A modification time in the future gives a negative age, which counts as young, so that file
    // stays.
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || now - st.st_mtime < kStaleSeconds) {
      continue;
    }
    if (keep && keep(dirfd(folder), entry->d_name, st)) continue;
    unlinkat(dirfd(folder), entry->d_name, 0);
  }
  closedir(folder);
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool MakeDirectories(const std::string& dir, mode_t mode) {
  if (dir.empty()) {
    errno = ENOENT;
    return false;
  }
  struct stat st {};
  if (stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  // Parents come first: with only "/a" present, "/a/b/c" recurses to make "/a/b" and then makes
  // itself. The recursion ends at an existing folder, "." or "/".
  std::string parent = DirectoryOf(dir);
  if (parent != dir && parent != "." && parent != "/" && !MakeDirectories(parent, mode)) {
    return false;
  }
  if (!Allowed(WriteStep::CreateFolder)) return false;
  if (mkdir(dir.c_str(), mode) == 0) return true;
  // Another process may have made it meanwhile.
  const int mkdirError = errno;
  if (mkdirError == EEXIST && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  errno = mkdirError;
  return false;
}

bool WriteFileAtomically(const std::string& path, std::string_view content, mode_t mode,
                         int* error) {
  const auto fail = [&](int code) {
    if (error) *error = code;
    return false;
  };
  if (path.empty() || path.back() == '/') return fail(EISDIR);
  std::string dir = DirectoryOf(path);
  if (!MakeDirectories(dir, 0700)) return fail(errno);

  std::string name = path.substr(path.find_last_of('/') + 1);
  // "/x/a.ini" gives "/x/.a.ini.XXXXXX". Staying in the target's folder matters because rename
  // cannot cross file systems.
  std::string temp = (dir == "/" ? std::string() : dir) + "/." + name + ".XXXXXX";
  if (dir == "." && path.find('/') == std::string::npos) temp = "." + name + ".XXXXXX";
  if (!Allowed(WriteStep::CreateFile)) return fail(errno);
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return fail(errno);

  // fchmod sets the exact mode, which mkostemp's 0600 and the umask would otherwise decide. The
  // sync must precede the rename, or a crash could leave the new name on missing data.
  bool ok = fchmod(fd, mode) == 0 && Allowed(WriteStep::Write) && WriteAll(fd, content) &&
            Allowed(WriteStep::Sync) && fsync(fd) == 0;
  int stepError = ok ? 0 : errno;
  // close can report a write the kernel deferred (NFS, quotas).
  if (close(fd) != 0 && ok) {
    ok = false;
    stepError = errno;
  }
  if (ok && !(Allowed(WriteStep::Rename) && rename(temp.c_str(), path.c_str()) == 0)) {
    ok = false;
    stepError = errno;
  }
  if (!ok) {
    // The error was saved in stepError beforehand, since unlink may overwrite errno.
    unlink(temp.c_str());
    return fail(stepError);
  }
  // The new file is in place; a failing flush of the folder cannot undo that, so it does not
  // count as a failed write.
  int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  RemoveStaleTemporaries(dir, "." + name + ".");
  return true;
}

}  // namespace korvo
