// korvo-wimax: the command-line companion of Korvo WiMAX Tool.
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "cli/cli.h"
#include "settings/core_dumps.h"
#include "settings/password_protection.h"

#if KORVO_CLI_STATIC
#include "cli/helper_link.h"
#endif

namespace {

#if KORVO_CLI_STATIC
// Linked statically, the program never asks the user database itself (cli/helper_link.h):
// without $HOME the helper names the home folder, and with neither there is no home.
korvo::Environment ProcessEnvironment() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    const std::string found = korvo::HelperHome(korvo::OwnHelperProgram());
    if (found.empty()) {
      korvo::Environment env;
      const char* config = std::getenv("XDG_CONFIG_HOME");
      const char* data = std::getenv("XDG_DATA_HOME");
      env.xdgConfigHome = config ? config : "";
      env.xdgDataHome = data ? data : "";
      return env;
    }
    setenv("HOME", found.c_str(), 1);
  }
  return korvo::Environment::FromProcess();
}
#endif

}  // namespace

int main(int argc, char** argv) {
  // Before any password is opened.
  korvo::DisableCoreDumps();
  std::vector<std::string> args(argv + 1, argv + argc);
  // Reads the key where the desktop program keeps it; reading never moves or makes one.
  korvo::SetKeyStorage(korvo::KeyStorage::Keyring);
#if KORVO_CLI_STATIC
  korvo::Environment env = ProcessEnvironment();
  auto resolver = std::make_shared<korvo::HelperResolver>();
#else
  korvo::Environment env = korvo::Environment::FromProcess();
  std::shared_ptr<korvo::Resolver> resolver;
#endif
  korvo::CliContext context{
      std::cout, std::cerr, std::cin, isatty(STDIN_FILENO) == 1, std::move(env), nullptr,
      nullptr,   false,     nullptr,  std::move(resolver)};
  int status = korvo::RunCli(args, context);
  return korvo::CloseStandardOutput(status, context);
}
