// Stored forms of the passwords in the settings file.
//
// Written form: "enc1:" + URL-safe unpadded base64 of nonce and XChaCha20-Poly1305
// ciphertext, sealed with a random per-user key and the settings key name as additional
// data, so a value copied to another key does not open. The legacy scrambled form of older
// files is read, never written.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/secret_string.h"
#include "settings/key_store.h"

namespace korvo {

inline constexpr std::string_view kProtectedPrefix = "enc1:";

// Where PasswordProtection(keyPath) keeps the per-user key. The key file is the default, so
// tests and tools never touch the user's keyring; the programs choose the keyring at start-up,
// before they read their settings.
enum class KeyStorage {
  File,     // the key file alone
  Keyring,  // the desktop keyring when a session bus is configured, else the key file
};
void SetKeyStorage(KeyStorage storage);
KeyStorage CurrentKeyStorage();

class PasswordProtection {
 public:
  // `keyPath`: the key file, created (folder 0700, file 0600) the first time a password is
  // protected; with KeyStorage::Keyring also the name of the key's keyring item.
  explicit PasswordProtection(const std::string& keyPath);
  // The key from `store`.
  PasswordProtection(std::shared_ptr<const KeyStore> store, std::string keyPath);

  // The stored form of `password` under `keyName`, or nullopt when the key cannot be read
  // or created; `*report` then says why.
  std::optional<std::string> Protect(std::string_view password, std::string_view keyName,
                                     KeyReport* report = nullptr) const;
  // Opens either stored form; nullopt when neither reads it (or the key is missing or
  // refused). `*report` then says why: the key's fault, or WrongKey when the key was had
  // (its place given) but does not open the value, or when the value is in neither form
  // (no place: no key was looked for). The password is opened straight into wiped memory.
  std::optional<SecretString> Unprotect(std::string_view stored, std::string_view keyName,
                                        KeyReport* report = nullptr) const;

  const std::string& keyPath() const { return keyPath_; }

 private:
  std::string keyPath_;
  std::shared_ptr<const KeyStore> store_;
};

// The legacy form: at most 64 ASCII bytes, even positions rotated left by one bit, odd
// positions right, then base64. nullopt for text that form cannot hold.
std::optional<std::string> ScramblePassword(std::string_view password);
// Reverses ScramblePassword; nullopt for text that is not in that form.
std::optional<SecretString> UnscramblePassword(std::string_view stored);

}  // namespace korvo
