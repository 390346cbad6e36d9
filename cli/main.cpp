// korvo-wimax: the command-line companion of Korvo WiMAX Tool.
#include <unistd.h>

#include <iostream>

#include "cli/cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  korvo::CliContext context{
      std::cout, std::cerr, std::cin, isatty(STDIN_FILENO) == 1, korvo::Environment::FromProcess(),
      nullptr};
  return korvo::RunCli(args, context);
}
