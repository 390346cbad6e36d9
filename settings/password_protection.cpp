#include "settings/password_protection.h"

#include <sodium.h>

#include <array>
#include <atomic>
#include <utility>
#include <vector>

#include "base/encodings.h"

namespace korvo {

namespace {

constexpr size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr size_t kLegacyMaxBytes = 64;
// The cipher gets the key as a bare pointer, so a size mismatch has to stop the build.
static_assert(kSecretKeySize == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

// Wipes the key when it goes out of scope.
struct KeyHolder {
  SecretKey key{};
  ~KeyHolder() { sodium_memzero(key.data(), key.size()); }
};

std::atomic<KeyStorage> keyStorage{KeyStorage::File};

// Empty text passes. "ab=c" fails for the letter after the padding, "A===" for its third padding
// character.
bool IsStandardBase64(std::string_view text) {
  if (text.size() % 4 != 0) return false;
  size_t padding = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '=') {
      ++padding;
      continue;
    }
    bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '+' || c == '/';
    if (!alphabet || padding > 0) return false;  // padding only at the end
  }
  return padding <= 2;
}

unsigned char RotateLeft(unsigned char b) {
  return static_cast<unsigned char>((b << 1) | (b >> 7));
}
unsigned char RotateRight(unsigned char b) {
  return static_cast<unsigned char>((b >> 1) | (b << 7));
}

}  // namespace

void SetKeyStorage(KeyStorage storage) {
  keyStorage.store(storage);
}
KeyStorage CurrentKeyStorage() {
  return keyStorage.load();
}

PasswordProtection::PasswordProtection(const std::string& keyPath)
    : PasswordProtection(CurrentKeyStorage() == KeyStorage::Keyring && !keyPath.empty()
                             ? UserKeyStore(keyPath)
                             : std::make_shared<FileKeyStore>(keyPath),
                         keyPath) {}

PasswordProtection::PasswordProtection(std::shared_ptr<const KeyStore> store, std::string keyPath)
    : keyPath_(std::move(keyPath)), store_(std::move(store)) {}

std::optional<std::string> PasswordProtection::Protect(std::string_view password,
                                                       std::string_view keyName,
                                                       KeyReport* report) const {
  if (!store_ || sodium_init() < 0) {
    if (report) *report = {KeyFault::Missing, keyPath_, 0};
    return std::nullopt;
  }
  KeyHolder holder;
  if (store_->LoadOrCreate(&holder.key, report) != KeyStatus::Ok) return std::nullopt;

  std::vector<unsigned char> sealed(kNonceSize + password.size() + kTagSize);
  randombytes_buf(sealed.data(), kNonceSize);
  unsigned long long sealedLength = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(
      sealed.data() + kNonceSize, &sealedLength,
      reinterpret_cast<const unsigned char*>(password.data()), password.size(),
      reinterpret_cast<const unsigned char*>(keyName.data()), keyName.size(), nullptr,
      sealed.data(), holder.key.data());
  ClearSecretRegisters();  // the password went through them

  const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  std::string text(sodium_base64_ENCODED_LEN(sealed.size(), variant), '\0');
  sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(), variant);
  text.resize(text.find('\0'));
  return std::string(kProtectedPrefix) + text;
}

std::optional<SecretString> PasswordProtection::Unprotect(std::string_view stored,
                                                          std::string_view keyName,
                                                          KeyReport* report) const {
  // A value in neither form: damaged, no key involved.
  const auto damaged = [&] {
    if (report) *report = {KeyFault::WrongKey, std::string(), 0};
    return std::nullopt;
  };
  if (!stored.starts_with(kProtectedPrefix)) {
    std::optional<SecretString> legacy = UnscramblePassword(stored);
    if (!legacy) return damaged();
    if (report) *report = {};
    return legacy;
  }
  if (!store_ || sodium_init() < 0) {
    if (report) *report = {KeyFault::Missing, keyPath_, 0};
    return std::nullopt;
  }
  stored.remove_prefix(kProtectedPrefix.size());
  if (stored.empty()) return damaged();

  std::vector<unsigned char> sealed(stored.size());
  size_t sealedLength = 0;
  if (sodium_base642bin(sealed.data(), sealed.size(), stored.data(), stored.size(), nullptr,
                        &sealedLength, nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
      sealedLength < kNonceSize + kTagSize) {
    return damaged();
  }
  KeyHolder holder;
  KeyReport found;
  if (store_->Load(&holder.key, &found) != KeyStatus::Ok) {
    if (report) *report = std::move(found);
    return std::nullopt;
  }

  // One spare byte keeps the buffer real when the password is empty.
  SecretBuffer plain(sealedLength - kNonceSize - kTagSize + 1);
  plain.resize(plain.capacity());
  unsigned long long plainLength = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(
          reinterpret_cast<unsigned char*>(plain.data()), &plainLength, nullptr,
          sealed.data() + kNonceSize, sealedLength - kNonceSize,
          reinterpret_cast<const unsigned char*>(keyName.data()), keyName.size(), sealed.data(),
          holder.key.data()) != 0) {
    // Sealed with another key, under another name, or changed since.
    if (report) *report = {KeyFault::WrongKey, std::move(found.place), 0};
    return std::nullopt;
  }
  plain.resize(plainLength);
  if (report) *report = std::move(found);
  return std::move(plain).Finish();
}

std::optional<std::string> ScramblePassword(std::string_view password) {
  if (password.size() > kLegacyMaxBytes) return std::nullopt;
  std::array<unsigned char, kLegacyMaxBytes> bytes{};
  for (size_t i = 0; i < password.size(); ++i) {
    auto b = static_cast<unsigned char>(password[i]);
    if (b == 0 || b >= 0x80) return std::nullopt;  // the legacy form holds ASCII only
    // "AB" is 0x41 0x42: the first turns left into 0x82, the second right into 0x21, and the text
    // becomes "giE=".
    bytes[i] = i % 2 == 0 ? RotateLeft(b) : RotateRight(b);
  }
  std::string text = Base64Encode(bytes.data(), password.size());
  sodium_memzero(bytes.data(), bytes.size());
  return text;
}

std::optional<SecretString> UnscramblePassword(std::string_view stored) {
  if (!IsStandardBase64(stored)) return std::nullopt;
  std::string bytes = Base64Decode(stored.data(), stored.size());
  // The decoded text ends at its first zero byte, as the padding does.
  if (size_t nul = bytes.find('\0'); nul != std::string::npos) {
    sodium_memzero(bytes.data() + nul, bytes.size() - nul);
    bytes.resize(nul);
  }
  bool ok = bytes.size() <= kLegacyMaxBytes;
  for (size_t i = 0; ok && i < bytes.size(); ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    b = i % 2 == 0 ? RotateRight(b) : RotateLeft(b);
    bytes[i] = static_cast<char>(b);
    ok = b < 0x80;
  }
  std::optional<SecretString> password;
  if (ok) password = SecretString(bytes);
  sodium_memzero(bytes.data(), bytes.size());
  return password;
}

}  // namespace korvo
