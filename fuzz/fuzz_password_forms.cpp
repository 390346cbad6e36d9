// The stored password forms: any text found in the settings file opens or is refused without
// harm, and what is protected opens again only under its own key name.
//
// Input: the first byte picks the settings key name, the rest is the text.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "settings/password_protection.h"

namespace {

std::string& KeyFolder() {
  static std::string folder;
  return folder;
}

void RemoveKeyFolder() {
  std::error_code ec;
  if (!KeyFolder().empty()) std::filesystem::remove_all(KeyFolder(), ec);
}

const korvo::PasswordProtection& Protection() {
  static const korvo::PasswordProtection protection = [] {
    std::string folder = std::filesystem::temp_directory_path().string() + "/korvo-fuzz-key-XXXXXX";
    FUZZ_CHECK(mkdtemp(folder.data()) != nullptr);
    KeyFolder() = folder;
    std::atexit(RemoveKeyFolder);
    return korvo::PasswordProtection(folder + "/KorvoWiMaxTool/secret.key");
  }();
  return protection;
}

bool Writable(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

void CheckLegacy(std::string_view stored) {
  const std::optional<korvo::SecretString> opened = korvo::UnscramblePassword(stored);
  if (!opened) return;
  FUZZ_CHECK(opened->size() <= 64);
  for (char c : opened->view()) FUZZ_CHECK(c != '\0' && static_cast<unsigned char>(c) < 0x80);
  // What the legacy form holds, it holds again.
  const std::optional<std::string> again = korvo::ScramblePassword(opened->view());
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(korvo::UnscramblePassword(*again) == opened);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view keyName = (data[0] & 1) ? "connect_pass" : "connect_rt_pw";
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const korvo::PasswordProtection& protection = Protection();

  // Arbitrary stored text.
  CheckLegacy(text);
  const std::optional<korvo::SecretString> opened = protection.Unprotect(text, keyName);
  if (text.starts_with(korvo::kProtectedPrefix)) {
    FUZZ_CHECK(!opened.has_value());  // nobody but the key's holder makes a value that opens
  } else {
    FUZZ_CHECK(opened == korvo::UnscramblePassword(text));
  }

  // The text as a password.
  const std::optional<std::string> stored = protection.Protect(text, keyName);
  FUZZ_CHECK(stored.has_value());
  FUZZ_CHECK(stored->starts_with(korvo::kProtectedPrefix));
  // It must survive the settings file: one line, nothing the profile would trim away.
  FUZZ_CHECK(Writable(*stored));
  FUZZ_CHECK(stored->find_first_of(" \t\v\f") == std::string::npos);
  if (text.size() >= 8) FUZZ_CHECK(stored->find(text) == std::string::npos);
  FUZZ_CHECK(protection.Unprotect(*stored, keyName) == std::string(text));
  const std::string_view otherKey = keyName == "connect_pass" ? "connect_rt_pw" : "connect_pass";
  FUZZ_CHECK(!protection.Unprotect(*stored, otherKey).has_value());

  // One character changed anywhere after the marker, or the text cut short: refused.
  std::string tampered = *stored;
  const size_t body = korvo::kProtectedPrefix.size();
  const size_t at = body + (size * 131 + data[0]) % (tampered.size() - body);
  tampered[at] = tampered[at] == 'A' ? 'B' : 'A';
  FUZZ_CHECK(!protection.Unprotect(tampered, keyName).has_value());
  FUZZ_CHECK(!protection.Unprotect(std::string_view(*stored).substr(0, at), keyName).has_value());

  // The legacy form of the same text, where it can hold it, opens through Unprotect too.
  if (const std::optional<std::string> legacy = korvo::ScramblePassword(text)) {
    FUZZ_CHECK(protection.Unprotect(*legacy, keyName) == std::string(text));
  }
  return 0;
}
