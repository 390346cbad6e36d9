// Where the per-user key of the stored passwords lives: the key file, or the desktop keyring
// (a Secret Service such as GNOME Keyring or KWallet on the session bus).
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>

namespace korvo {

inline constexpr std::size_t kSecretKeySize = 32;
using SecretKey = std::array<unsigned char, kSecretKeySize>;

enum class KeyStatus {
  Ok,
  Missing,  // there is no key yet
  Refused,  // a key may exist but cannot be used; never replace it, that would lose passwords
};

// Why there is no usable key.
enum class KeyFault {
  None,
  Missing,        // no key file (and no keyring item)
  OpenToOthers,   // the key file's mode lets group or others read or write it
  NotOwned,       // the key file belongs to another user
  Link,           // the key file is a symbolic link
  Folder,         // the key file is a folder
  NotRegular,     // the key file is a FIFO, socket or device
  Empty,          // the key file is empty
  WrongSize,      // the key file is not kSecretKeySize bytes (cut short, or something else)
  Unreadable,     // the key file cannot be opened or read (see error)
  NotCreated,     // no key could be made: its folder or file could not be written (see error)
  KeyringFailed,  // the keyring is there but did not answer in time, is locked or refused
  WrongKey,       // the key was had but does not open the stored value (set by its users)
};

// What became of a key: the fault, where the key was looked for (the key file's path, or
// the keyring item; where it was found when there is no fault), and the errno behind it.
struct KeyReport {
  KeyFault fault = KeyFault::None;
  std::string place;
  int error = 0;
};

class KeyStore {
 public:
  virtual ~KeyStore() = default;
  // The key that opens stored passwords. Never creates or moves a key.
  virtual KeyStatus Load(SecretKey* key, KeyReport* report = nullptr) const = 0;
  // The key that protects a password: the existing one, or a fresh one kept for next time.
  virtual KeyStatus LoadOrCreate(SecretKey* key, KeyReport* report = nullptr) const = 0;
};

// The key file: a regular file of the user that nobody else may read or write, created
// exclusively (folder 0700, file 0600). Writing a password also removes the temporary files
// that a key creation killed half-way left beside it, once they are old.
class FileKeyStore final : public KeyStore {
 public:
  explicit FileKeyStore(std::string path);
  KeyStatus Load(SecretKey* key, KeyReport* report = nullptr) const override;
  KeyStatus LoadOrCreate(SecretKey* key, KeyReport* report = nullptr) const override;
  // Removes the key file; true when it is gone.
  bool Remove() const;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// One keyring item holding the key, found by the key file's path (so every data folder has
// its own key, as with the file).
enum class KeyringResult {
  Ok,
  NotFound,     // the keyring answered: no such item
  Unavailable,  // no Secret Service on the session bus
  Failed,       // the keyring is there but did not answer in time, is locked, or refused
};

class Keyring {
 public:
  virtual ~Keyring() = default;
  // Never asks the user (no unlock prompt): a locked item has Failed.
  virtual KeyringResult Lookup(SecretKey* key) const = 0;
  // Ok only once the keyring has confirmed the store. Stores into the default collection only
  // when it exists and is unlocked, never asking the user; else Unavailable (none) or Failed
  // (locked), at once.
  virtual KeyringResult Store(const SecretKey& key) const = 0;
  virtual KeyringResult Clear() const = 0;
  // The item, in words for a person: where the key was looked for.
  virtual std::string Place() const { return "the desktop keyring"; }
};

// The key in the keyring, with the key file as fallback.
//
// While a key file exists it is the key: reading never moves it, and only LoadOrCreate (the
// write path) moves it into the keyring, then removes the file once the keyring hands the
// same key back. A key file whose key differs from the keyring's (written where no keyring
// was reachable) stays, and stays the key. Without a Secret Service everything is the file's.
// A keyring that is there but fails never leads to a new key: that would shadow the one in it.
class KeyringKeyStore final : public KeyStore {
 public:
  KeyringKeyStore(std::shared_ptr<const Keyring> keyring, std::string keyPath);
  KeyStatus Load(SecretKey* key, KeyReport* report = nullptr) const override;
  KeyStatus LoadOrCreate(SecretKey* key, KeyReport* report = nullptr) const override;

 private:
  void MoveIntoKeyring(const SecretKey& key) const;

  std::shared_ptr<const Keyring> keyring_;
  FileKeyStore file_;
};

// Whether this build can talk to a Secret Service.
bool KeyringSupported();

// Whether a session bus is configured for this process: $DBUS_SESSION_BUS_ADDRESS, or the
// socket $XDG_RUNTIME_DIR/bus. Without one the keyring is never asked, so nothing starts a
// bus of its own.
bool SessionBusConfigured();

// How long one keyring call may take before it counts as failed.
inline constexpr int kKeyringTimeoutMs = 3000;

// The Secret Service item for the key file `keyPath`; nullptr when this build has no keyring
// support or no session bus is configured.
std::shared_ptr<const Keyring> SessionKeyring(const std::string& keyPath,
                                              int timeoutMs = kKeyringTimeoutMs);

// The time-out UserKeyStore and RemoveUserKey give each keyring call: kKeyringTimeoutMs until
// set. The desktop program shortens it where a slow keyring must not hold the user up (the
// save at exit). Safe from any thread.
void SetKeyringCallTimeout(int timeoutMs);
int KeyringCallTimeout();

// The store a program uses for `keyPath`: the keyring with the file as fallback when a
// session bus is configured, else the file alone.
std::shared_ptr<const KeyStore> UserKeyStore(const std::string& keyPath);

// Deletes the key for `keyPath` wherever it is: the keyring item (when a session bus is
// configured) and the key file. True when both are gone, also when there was none.
bool RemoveUserKey(const std::string& keyPath);

}  // namespace korvo
