// korvo-wimax-helper: what the statically linked korvo-wimax cannot do itself, done by a small
// dynamically linked program beside korvo-wimax-serve. A static program must not look names up
// through the system's name service modules (they are shared libraries of the C library it
// was not linked with), nor load the keyring library. So korvo-wimax reads IPv4 literals and
// "localhost" itself and hands other names, the home folder from the user database and every
// keyring call to the helper, one run per request.
//
// The helper's commands (arguments; standard output):
//   resolve NAME PORT                  the first IPv4 address, dotted; exit 1 when none
//   home                               the home folder of the effective user; exit 1 when none
//   keyring-lookup KEYPATH TIMEOUT_MS  a result word, then the key in base64 on its own line
//   keyring-store KEYPATH TIMEOUT_MS   reads the key in base64 from standard input; a result word
//   keyring-clear KEYPATH TIMEOUT_MS   a result word
//   keyring-place KEYPATH              the keyring item, in words for a person
// Result words: ok, not-found, unavailable, failed.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "router/resolver.h"
#include "settings/key_store.h"

namespace korvo {

inline constexpr const char* kHelperProgramName = "korvo-wimax-helper";

// The helper for the program at `self`: beside it (the build folder), else in its installed
// place relative to the bin folder. Empty when neither is an executable file.
std::string FindHelperProgram(const std::string& self);
// FindHelperProgram for this running program, looked for on the first call only.
const std::string& OwnHelperProgram();

struct HelperAnswer {
  bool ran = false;  // started and ended by exit (not by a signal)
  int exitStatus = -1;
  std::string out;  // its standard output
};

// Runs `program` with `args`, writing `input` to its standard input; its standard error is
// this program's. The output is capped at 64 KiB.
HelperAnswer RunHelper(const std::string& program, const std::vector<std::string>& args,
                       std::string_view input = {});

// The words of the keyring results, both ways.
const char* KeyringResultWord(KeyringResult result);
std::optional<KeyringResult> KeyringResultFromWord(std::string_view word);

// IPv4 literals and "localhost" here, every other name through the helper `helper` (by
// default OwnHelperProgram(), looked for only when a name needs it).
class HelperResolver : public Resolver {
 public:
  HelperResolver() = default;
  explicit HelperResolver(std::string helper) : helper_(std::move(helper)), given_(true) {}
  std::optional<uint32_t> ResolveIpv4(const std::string& name, uint16_t port) override;

 private:
  std::string helper_;
  bool given_ = false;
};

// Whether `name` is "localhost" (any case, an ending dot allowed): always the loopback address.
bool IsLocalhostName(std::string_view name);

// The keyring item of the key file `keyPath`, asked through the helper `helper`. A helper
// that is missing, cannot run or answers nonsense has Failed: the keyring may hold the key,
// so no new key may take its place.
class HelperKeyring final : public Keyring {
 public:
  HelperKeyring(std::string helper, std::string keyPath, int timeoutMs)
      : helper_(std::move(helper)), keyPath_(std::move(keyPath)), timeoutMs_(timeoutMs) {}
  KeyringResult Lookup(SecretKey* key) const override;
  KeyringResult Store(const SecretKey& key) const override;
  KeyringResult Clear() const override;
  std::string Place() const override;

 private:
  KeyringResult Call(const char* command, std::string_view input, std::string* rest) const;

  std::string helper_;
  std::string keyPath_;
  int timeoutMs_;
};

// The home folder from the user database, through the helper; empty when unknown.
std::string HelperHome(const std::string& helper);

}  // namespace korvo
