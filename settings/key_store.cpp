#include "settings/key_store.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <utility>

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

bool WriteAll(int fd, const unsigned char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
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

KeyStatus ReadKey(const std::string& path, SecretKey* key) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? KeyStatus::Missing : KeyStatus::Refused;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
            (st.st_mode & 077) == 0 && st.st_size == static_cast<off_t>(kSecretKeySize) &&
            ReadAll(fd, key->data(), key->size());
  close(fd);
  return ok ? KeyStatus::Ok : KeyStatus::Refused;
}

// The key is written whole under a temporary name and only then linked to its own, so a
// process killed half-way never leaves a short key file that would be refused for ever.
KeyStatus CreateKey(const std::string& path, SecretKey* key) {
  std::string dir = DirectoryOf(path);
  if (!MakeDirectories(dir, 0700)) return KeyStatus::Refused;
  std::string temp = path + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return KeyStatus::Refused;
  randombytes_buf(key->data(), key->size());
  bool ok = fchmod(fd, 0600) == 0 && WriteAll(fd, key->data(), key->size()) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  // link, unlike rename, never replaces a key another process made meanwhile.
  const int linked = ok ? link(temp.c_str(), path.c_str()) : -1;
  const int linkError = errno;
  unlink(temp.c_str());
  if (!ok) return KeyStatus::Refused;
  if (linked != 0) {
    // Another process was quicker: use its key.
    return linkError == EEXIST ? ReadKey(path, key) : KeyStatus::Refused;
  }
  SyncDirectory(dir);
  return KeyStatus::Ok;
}

}  // namespace

FileKeyStore::FileKeyStore(std::string path) : path_(std::move(path)) {}

// A refused key is left alone: replacing it would lose every password stored with it.
KeyStatus FileKeyStore::Load(SecretKey* key) const {
  if (path_.empty()) return KeyStatus::Refused;
  return ReadKey(path_, key);
}

KeyStatus FileKeyStore::LoadOrCreate(SecretKey* key) const {
  KeyStatus status = Load(key);
  return status == KeyStatus::Missing ? CreateKey(path_, key) : status;
}

bool FileKeyStore::Remove() const {
  if (unlink(path_.c_str()) != 0 && errno != ENOENT) return false;
  SyncDirectory(DirectoryOf(path_));
  return true;
}

KeyringKeyStore::KeyringKeyStore(std::shared_ptr<const Keyring> keyring, std::string keyPath)
    : keyring_(std::move(keyring)), file_(std::move(keyPath)) {}

KeyStatus KeyringKeyStore::Load(SecretKey* key) const {
  KeyStatus status = file_.Load(key);
  if (status != KeyStatus::Missing) return status;
  switch (keyring_->Lookup(key)) {
    case KeyringResult::Ok:
      return KeyStatus::Ok;
    case KeyringResult::NotFound:
    case KeyringResult::Unavailable:
      return KeyStatus::Missing;
    case KeyringResult::Failed:
      break;
  }
  return KeyStatus::Refused;
}

KeyStatus KeyringKeyStore::LoadOrCreate(SecretKey* key) const {
  KeyStatus status = file_.Load(key);
  if (status == KeyStatus::Ok) {
    MoveIntoKeyring(*key);
    return KeyStatus::Ok;
  }
  if (status == KeyStatus::Refused) return status;

  switch (keyring_->Lookup(key)) {
    case KeyringResult::Ok:
      return KeyStatus::Ok;
    case KeyringResult::Failed:
      return KeyStatus::Refused;
    case KeyringResult::Unavailable:
      return file_.LoadOrCreate(key);
    case KeyringResult::NotFound:
      break;
  }
  KeyHolder fresh;
  randombytes_buf(fresh.key.data(), fresh.key.size());
  // What the keyring hands back is the key, should another process have stored one meanwhile.
  if (keyring_->Store(fresh.key) == KeyringResult::Ok &&
      keyring_->Lookup(key) == KeyringResult::Ok) {
    return KeyStatus::Ok;
  }
  // The keyring would not keep it: the file does; the next write moves it over.
  return file_.LoadOrCreate(key);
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
