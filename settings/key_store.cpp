#include "settings/key_store.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "base/write_all.h"
#include "settings/atomic_file.h"

namespace korvo {

namespace {

// Wipes the key when it goes out of scope.
struct KeyHolder {
  SecretKey key{};
  ~KeyHolder() { sodium_memzero(key.data(), key.size()); }
};

bool SameKey(const SecretKey& a, const SecretKey& b) {
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool ReadAll(int fd, unsigned char* out, size_t size) {
  size_t got = 0;
  while (got < size) {
    ssize_t n = read(fd, out + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

void SyncDirectory(const std::string& dir) {
  int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
}

// Records `fault` at `place` and gives the status that goes with it.
KeyStatus Fail(KeyReport* report, KeyFault fault, const std::string& place, int error = 0) {
  if (report) *report = {fault, place, error};
  return fault == KeyFault::Missing ? KeyStatus::Missing : KeyStatus::Refused;
}

KeyStatus Found(KeyReport* report, const std::string& place) {
  if (report) *report = {KeyFault::None, place, 0};
  return KeyStatus::Ok;
}

KeyStatus ReadKey(const std::string& path, SecretKey* key, KeyReport* report) {
  // Not following a link, and not waiting on a FIFO: neither is a key file of ours.
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    switch (error) {
      case ENOENT:
      case ENOTDIR:  // a file where its folder would be: no key there either
        return Fail(report, KeyFault::Missing, path);
      case ELOOP:
        return Fail(report, KeyFault::Link, path, error);
      case ENXIO:  // a socket
        return Fail(report, KeyFault::NotRegular, path, error);
      default:
        return Fail(report, KeyFault::Unreadable, path, error);
    }
  }
  struct stat st {};
  KeyFault fault = KeyFault::None;
  int error = 0;
  if (fstat(fd, &st) != 0) {
    fault = KeyFault::Unreadable;
    error = errno;
  } else if (S_ISDIR(st.st_mode)) {
    fault = KeyFault::Folder;
  } else if (!S_ISREG(st.st_mode)) {
    fault = KeyFault::NotRegular;
  } else if (st.st_uid != geteuid()) {
    fault = KeyFault::NotOwned;
  } else if ((st.st_mode & 077) != 0) {
    fault = KeyFault::OpenToOthers;
  } else if (st.st_size == 0) {
    fault = KeyFault::Empty;
  } else if (st.st_size != static_cast<off_t>(kSecretKeySize)) {
    fault = KeyFault::WrongSize;
  } else {
    errno = 0;
    if (!ReadAll(fd, key->data(), key->size())) {
      error = errno;  // 0: the file shrank meanwhile
      fault = error != 0 ? KeyFault::Unreadable : KeyFault::WrongSize;
    }
  }
  close(fd);
  if (fault != KeyFault::None) return Fail(report, fault, path, error);
  return Found(report, path);
}

// The key is written whole under a temporary name and only then linked to its own, so a
// process killed half-way never leaves a short key file that would be refused for ever.
KeyStatus CreateKey(const std::string& path, SecretKey* key, KeyReport* report) {
  const auto notCreated = [&](int error) {
    return Fail(report, KeyFault::NotCreated, path, error);
  };
  std::string dir = DirectoryOf(path);
  if (!MakeDirectories(dir, 0700)) return notCreated(errno);
  std::string temp = path + ".XXXXXX";
  if (int error = InjectedWriteFault(WriteStep::CreateFile)) return notCreated(error);
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return notCreated(errno);
  randombytes_buf(key->data(), key->size());
  int error = InjectedWriteFault(WriteStep::Write);
  bool ok = error == 0 && fchmod(fd, 0600) == 0 && WriteAll(fd, key->data(), key->size()) &&
            fsync(fd) == 0;
  if (!ok && error == 0) error = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  // link, unlike rename, never replaces a key another process made meanwhile.
  const int linked = ok ? link(temp.c_str(), path.c_str()) : -1;
  const int linkError = errno;
  unlink(temp.c_str());
  if (!ok) return notCreated(error);
  if (linked != 0) {
    // Another process was quicker: use its key.
    return linkError == EEXIST ? ReadKey(path, key, report) : notCreated(linkError);
  }
  SyncDirectory(dir);
  return Found(report, path);
}

// Whether the file `name` in `dirFd` holds the same bytes as the key file `keyName` beside
// it, being another file: a copy of the key that someone made.
bool CopyOfTheKey(int dirFd, const char* name, const std::string& keyName) {
  struct stat key {
  }, other{};
  if (fstatat(dirFd, keyName.c_str(), &key, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(key.st_mode) ||
      fstatat(dirFd, name, &other, AT_SYMLINK_NOFOLLOW) != 0) {
    return false;
  }
  // The key's own name, left when a creation was killed between linking and unlinking.
  if (key.st_ino == other.st_ino && key.st_dev == other.st_dev) return false;
  const auto readKey = [&](const char* file, KeyHolder* out) {
    int fd = openat(dirFd, file, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ReadAll(fd, out->key.data(), out->key.size());
    close(fd);
    return ok;
  };
  KeyHolder a, b;
  return readKey(keyName.c_str(), &a) && readKey(name, &b) && SameKey(a.key, b.key);
}

// A key creation killed before it linked its temporary file leaves "KEY.XXXXXX" with half
// or all of a key that nothing was ever sealed with. Swept by the rule of the settings
// temporaries; a file too large for a key, or a copy of the key itself, is somebody's.
void RemoveStaleKeyTemporaries(const std::string& path) {
  const std::string keyName = path.substr(path.find_last_of('/') + 1);
  RemoveStaleTemporaries(DirectoryOf(path), keyName + ".",
                         [&](int dirFd, const char* name, const struct stat& st) {
                           return st.st_size > static_cast<off_t>(kSecretKeySize) ||
                                  CopyOfTheKey(dirFd, name, keyName);
                         });
}

}  // namespace

FileKeyStore::FileKeyStore(std::string path) : path_(std::move(path)) {}

// A refused key is left alone: replacing it would lose every password stored with it.
KeyStatus FileKeyStore::Load(SecretKey* key, KeyReport* report) const {
  if (path_.empty()) return Fail(report, KeyFault::Missing, path_);
  return ReadKey(path_, key, report);
}

KeyStatus FileKeyStore::LoadOrCreate(SecretKey* key, KeyReport* report) const {
  if (!path_.empty()) RemoveStaleKeyTemporaries(path_);
  KeyStatus status = Load(key, report);
  if (status != KeyStatus::Missing || path_.empty()) return status;
  return CreateKey(path_, key, report);
}

bool FileKeyStore::Remove() const {
  if (unlink(path_.c_str()) != 0 && errno != ENOENT) return false;
  SyncDirectory(DirectoryOf(path_));
  return true;
}

KeyringKeyStore::KeyringKeyStore(std::shared_ptr<const Keyring> keyring, std::string keyPath)
    : keyring_(std::move(keyring)), file_(std::move(keyPath)) {}

KeyStatus KeyringKeyStore::Load(SecretKey* key, KeyReport* report) const {
  KeyStatus status = file_.Load(key, report);
  if (status != KeyStatus::Missing) return status;
  switch (keyring_->Lookup(key)) {
    case KeyringResult::Ok:
      return Found(report, keyring_->Place());
    case KeyringResult::NotFound:
      return Fail(report, KeyFault::Missing, file_.path() + " and " + keyring_->Place());
    case KeyringResult::Unavailable:
      return Fail(report, KeyFault::Missing, file_.path());
    case KeyringResult::Failed:
      break;
  }
  return Fail(report, KeyFault::KeyringFailed, keyring_->Place());
}

KeyStatus KeyringKeyStore::LoadOrCreate(SecretKey* key, KeyReport* report) const {
  RemoveStaleKeyTemporaries(file_.path());
  KeyStatus status = file_.Load(key, report);
  if (status == KeyStatus::Ok) {
    MoveIntoKeyring(*key);
    return KeyStatus::Ok;
  }
  if (status == KeyStatus::Refused) return status;

  switch (keyring_->Lookup(key)) {
    case KeyringResult::Ok:
      return Found(report, keyring_->Place());
    case KeyringResult::Failed:
      return Fail(report, KeyFault::KeyringFailed, keyring_->Place());
    case KeyringResult::Unavailable:
      return file_.LoadOrCreate(key, report);
    case KeyringResult::NotFound:
      break;
  }
  KeyHolder fresh;
  randombytes_buf(fresh.key.data(), fresh.key.size());
  // What the keyring hands back is the key, should another process have stored one meanwhile.
  if (keyring_->Store(fresh.key) == KeyringResult::Ok &&
      keyring_->Lookup(key) == KeyringResult::Ok) {
    return Found(report, keyring_->Place());
  }
  // The keyring would not keep it (none to keep it in, or locked): the file does, at once;
  // the next write moves it over.
  return file_.LoadOrCreate(key, report);
}

void KeyringKeyStore::MoveIntoKeyring(const SecretKey& key) const {
  KeyHolder held;
  KeyringResult found = keyring_->Lookup(&held.key);
  if (found == KeyringResult::NotFound) {
    if (keyring_->Store(key) != KeyringResult::Ok) return;
    found = keyring_->Lookup(&held.key);
  }
  // Removed only when the keyring gives back this very key; a different one means both have
  // been used, and the file keeps its own.
  if (found == KeyringResult::Ok && SameKey(held.key, key)) file_.Remove();
}

bool SessionBusConfigured() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || *runtime != '/') return false;
  struct stat st {};
  std::string bus = std::string(runtime) + "/bus";
  return stat(bus.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == geteuid();
}

namespace {
std::atomic<int> keyringCallTimeout{kKeyringTimeoutMs};
}  // namespace

void SetKeyringCallTimeout(int timeoutMs) {
  keyringCallTimeout.store(timeoutMs);
}

int KeyringCallTimeout() {
  return keyringCallTimeout.load();
}

std::shared_ptr<const KeyStore> UserKeyStore(const std::string& keyPath) {
  if (auto keyring = SessionKeyring(keyPath, KeyringCallTimeout())) {
    return std::make_shared<KeyringKeyStore>(std::move(keyring), keyPath);
  }
  return std::make_shared<FileKeyStore>(keyPath);
}

bool RemoveUserKey(const std::string& keyPath) {
  if (keyPath.empty()) return true;
  // Both are tried whatever became of the other.
  bool gone = true;
  if (auto keyring = SessionKeyring(keyPath, KeyringCallTimeout())) {
    gone = keyring->Clear() != KeyringResult::Failed;
  }
  return FileKeyStore(keyPath).Remove() && gone;
}

}  // namespace korvo
