// Stored forms of the passwords in the settings file.
//
// Written form: "enc1:" + URL-safe unpadded base64 of nonce and XChaCha20-Poly1305
// ciphertext, sealed with a random per-user key and the settings key name as additional
// data, so a value copied to another key does not open. The legacy scrambled form of older
// files is read, never written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvo {

inline constexpr std::string_view kProtectedPrefix = "enc1:";

class PasswordProtection {
 public:
  // `keyPath`: the key file, created (folder 0700, file 0600) the first time a password is
  // protected.
  explicit PasswordProtection(std::string keyPath);

  // The stored form of `password` under `keyName`, or nullopt when the key cannot be read
  // or created.
  std::optional<std::string> Protect(std::string_view password, std::string_view keyName) const;
  // Opens either stored form; nullopt when neither reads it (or the key is missing or
  // refused).
  std::optional<std::string> Unprotect(std::string_view stored, std::string_view keyName) const;

  const std::string& keyPath() const { return keyPath_; }

 private:
  std::string keyPath_;
};

// The legacy form: at most 64 ASCII bytes, even positions rotated left by one bit, odd
// positions right, then base64. nullopt for text that form cannot hold.
std::optional<std::string> ScramblePassword(std::string_view password);
// Reverses ScramblePassword; nullopt for text that is not in that form.
std::optional<std::string> UnscramblePassword(std::string_view stored);

}  // namespace korvo
