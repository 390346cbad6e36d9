// The command line of korvo-wimax.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvo {

enum class CliCommand { Help, Version, Status, Check, Reboot, Standby, Switch };

struct CliOptions {
  CliCommand command = CliCommand::Help;
  std::optional<std::string> settingsPath;  // --settings FILE
  bool json = false;                        // --json
  bool yes = false;                         // --yes: no confirmation asked
};

// A usage error, with its one-line message.
struct UsageError {
  std::string message;
};

// `args` without the program name. Options may stand before or after the command;
// "--settings=FILE" is accepted too. --help and --version win over everything else.
std::variant<CliOptions, UsageError> ParseCliOptions(const std::vector<std::string>& args);

// The text --help prints.
std::string UsageText();

}  // namespace korvo
