// korvo-wimax: the command-line companion of Korvo WiMAX Tool.
#include <unistd.h>

#include <iostream>

#include "cli/cli.h"
#include "settings/core_dumps.h"
#include "settings/password_protection.h"

int main(int argc, char** argv) {
  // Before any password is opened.
  korvo::DisableCoreDumps();
  std::vector<std::string> args(argv + 1, argv + argc);
  // Reads the key where the desktop program keeps it; reading never moves or makes one.
  korvo::SetKeyStorage(korvo::KeyStorage::Keyring);
  korvo::CliContext context{std::cout,
                            std::cerr,
                            std::cin,
                            isatty(STDIN_FILENO) == 1,
                            korvo::Environment::FromProcess(),
                            nullptr,
                            nullptr,
                            false,
                            nullptr};
  int status = korvo::RunCli(args, context);
  return korvo::CloseStandardOutput(status, context);
}
