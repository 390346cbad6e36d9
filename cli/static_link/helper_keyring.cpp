// The keyring of the statically linked korvo-wimax: every call through korvo-wimax-helper,
// since a static program cannot load the keyring library. This file takes the place of the
// settings library's own keyring functions in that program only (being an object of the
// program, it comes before the library in the link, so the library's keyring member is never
// pulled in).
#include "cli/helper_link.h"
#include "settings/key_store.h"

namespace korvo {

bool KeyringSupported() {
  return true;
}

std::shared_ptr<const Keyring> SessionKeyring(const std::string& keyPath, int timeoutMs) {
  if (keyPath.empty() || !SessionBusConfigured()) return nullptr;
  return std::make_shared<HelperKeyring>(OwnHelperProgram(), keyPath, timeoutMs);
}

}  // namespace korvo
