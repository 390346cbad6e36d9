// korvo-wimax-helper: name lookups, the user database and the desktop keyring for the
// statically linked korvo-wimax (cli/helper_link.h has its commands). It is linked
// dynamically, so the system's name service modules and the keyring library load as in any
// program.
#include <pwd.h>
#include <sodium.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "cli/helper_link.h"
#include "router/resolver.h"
#include "settings/core_dumps.h"
#include "settings/key_store.h"

namespace korvo {
namespace {

// Lookup encodes and store decodes with this one variant, so a key printed by the first can be fed
// to the second.
constexpr int kBase64Variant = sodium_base64_VARIANT_ORIGINAL;
constexpr int kExitUsage = 64;

// A whole decimal number in [low, high], or -1.
long Number(const std::string& text, long low, long high) {
  // Nine digits at most keep the value below 1000000000, which fits even a 32-bit long, so the
  // loop cannot overflow. Leading zeros count towards the nine.
  if (text.empty() || text.size() > 9) return -1;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  // -1 can stand for failure because the callers' ranges start at 1.
  return value >= low && value <= high ? value : -1;
}

int Resolve(const std::string& name, const std::string& portText) {
  const long port = Number(portText, 1, 65535);
  if (port < 0) return kExitUsage;
  SystemResolver resolver;
  const auto address = resolver.ResolveIpv4(name, static_cast<uint16_t>(port));
  if (!address) return 1;
  std::cout << DottedAddress(*address) << '\n';
  return 0;
}

int Home() {
  const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system names no limit; the fixed size is used then.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* result = nullptr;
  // A user without an entry is no error to getpwuid_r: it returns 0 and leaves the result null, so
  // both are tested. The strings of the entry lie in the buffer, which must outlive the printing.
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result ||
      !result->pw_dir || !*result->pw_dir) {
    return 1;
  }
  std::cout << result->pw_dir << '\n';
  return 0;
}

// Once the arguments are accepted, the exit status is 0 even when the keyring refuses: the outcome
// is the word on the first output line, and a null keyring counts as Unavailable.
int Keyring(const std::string& command, const std::string& keyPath, const std::string& timeout) {
  const long timeoutMs = Number(timeout, 1, 600000);
  if (keyPath.empty() || timeoutMs < 0) return kExitUsage;
  const std::shared_ptr<const korvo::Keyring> keyring =
      SessionKeyring(keyPath, static_cast<int>(timeoutMs));
  if (command == "keyring-lookup") {
    SecretKey key{};
    const KeyringResult result = keyring ? keyring->Lookup(&key) : KeyringResult::Unavailable;
    std::cout << KeyringResultWord(result) << '\n';
    if (result == KeyringResult::Ok) {
      char text[sodium_base64_ENCODED_LEN(kSecretKeySize, kBase64Variant)];
      sodium_bin2base64(text, sizeof text, key.data(), key.size(), kBase64Variant);
      std::cout << text << '\n';
      std::cout.flush();
      sodium_memzero(text, sizeof text);
    }
    // Runs for every lookup result. Unlike a plain memset, sodium_memzero is not optimized away.
    sodium_memzero(key.data(), key.size());
    return 0;
  }
  if (command == "keyring-store") {
    std::string line;
    std::getline(std::cin, line);
    SecretKey key{};
    size_t length = 0;
    // The decoder fails on foreign characters and on more bytes than the key holds; the length
    // test catches a shorter key, including an empty line.
    const bool decoded = sodium_base642bin(key.data(), key.size(), line.data(), line.size(),
                                           nullptr, &length, nullptr, kBase64Variant) == 0 &&
                         length == key.size();
    // Wiped before the result is tested, so a rejected line is cleared as well.
    sodium_memzero(line.data(), line.size());
    if (!decoded) return kExitUsage;
    const KeyringResult result = keyring ? keyring->Store(key) : KeyringResult::Unavailable;
    sodium_memzero(key.data(), key.size());
    std::cout << KeyringResultWord(result) << '\n';
    return 0;
  }
  if (command == "keyring-clear") {
    const KeyringResult result = keyring ? keyring->Clear() : KeyringResult::Unavailable;
    std::cout << KeyringResultWord(result) << '\n';
    return 0;
  }
  return kExitUsage;
}

int Run(const std::vector<std::string>& args) {
  if (args.size() == 3 && args[0] == "resolve") return Resolve(args[1], args[2]);
  if (args.size() == 1 && args[0] == "home") return Home();
  if (args.size() == 2 && args[0] == "keyring-place") {
    const auto keyring = SessionKeyring(args[1]);
    std::cout << (keyring ? keyring->Place() : std::string("the desktop keyring")) << '\n';
    return 0;
  }
  // An unknown word with this prefix is turned away in Keyring with the same usage status, but
  // without the text below.
  if (args.size() == 3 && args[0].rfind("keyring-", 0) == 0) {
    return Keyring(args[0], args[1], args[2]);
  }
  std::cerr << "usage: " << kHelperProgramName
            << " resolve NAME PORT | home | keyring-lookup|keyring-store|keyring-clear KEYPATH "
               "TIMEOUT_MS | keyring-place KEYPATH\n"
               "(run by korvo-wimax, not by hand)\n";
  return kExitUsage;
}

}  // namespace
}  // namespace korvo

int main(int argc, char** argv) {
  // It may hold the key of the stored passwords.
  korvo::DisableCoreDumps();
  // A positive result means the library was already initialized, so only a negative one is a
  // failure.
  if (sodium_init() < 0) return 1;
  const int status = korvo::Run(std::vector<std::string>(argv + 1, argv + argc));
  std::cout.flush();
  // The flush above makes a failed write show in the stream's state; 74 then replaces the status,
  // even that of a successful command.
  return std::cout ? status : 74;
}
