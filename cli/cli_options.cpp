/*
 * Turns the argument list into either the options of a run or a usage error, in one pass from left
 * to right. Flags and the command word are collected first and the command is settled after the
 * pass, so their order on the line does not matter. The first argument that cannot be accepted
 * ends the pass with its message. The help text is a fixed string that is not derived from the
 * parser, so a new option or command has to be added to both.
 */
#include "cli/cli_options.h"

#include <utility>

namespace korvo {

namespace {

std::optional<CliCommand> CommandNamed(const std::string& name) {
  static const std::pair<const char*, CliCommand> kCommands[] = {
      {"status", CliCommand::Status}, {"check", CliCommand::Check},
      {"reboot", CliCommand::Reboot}, {"standby", CliCommand::Standby},
      {"switch", CliCommand::Switch},
  };
  // The match is exact: case counts and abbreviations are not accepted, so "Status" and "stat"
  // both give nullopt.
  for (const auto& [text, command] : kCommands) {
    if (name == text) return command;
  }
  return std::nullopt;
}

}  // namespace

std::variant<CliOptions, UsageError> ParseCliOptions(const std::vector<std::string>& args) {
  CliOptions options;
  std::optional<CliCommand> command;
  bool help = false;
  bool version = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg == "--yes" || arg == "-y") {
      options.yes = true;
    } else if (arg == "--settings" || arg.starts_with("--settings=")) {
      std::string value;
      if (arg == "--settings") {
        if (i + 1 >= args.size()) return UsageError{"--settings needs a FILE"};
        // Stepping over the value keeps the loop from reading it as a command: in "--settings
        // status check" the file is "status" and the command is check.
        value = args[++i];
      } else {
        value = arg.substr(std::string("--settings=").size());
      }
      // Catches "--settings=" as well as an empty separate argument. When the option is repeated,
      // the last file wins.
      if (value.empty()) return UsageError{"--settings needs a FILE"};
      options.settingsPath = value;
    } else if (arg.starts_with("-")) {
      return UsageError{"unknown option '" + arg + "'"};
    } else if (auto named = CommandNamed(arg)) {
      // The same command given twice is refused too.
      if (command) return UsageError{"more than one command: '" + arg + "'"};
      command = named;
    } else {
      return UsageError{"unknown command '" + arg + "'"};
    }
  }
  if (help) {
    options.command = CliCommand::Help;
  } else if (version) {
    options.command = CliCommand::Version;
  } else if (command) {
    options.command = *command;
  } else {
    return UsageError{"no command given"};
  }
  return options;
}

std::string UsageText() {
  return "Usage: korvo-wimax [--settings FILE] [--json] [--yes] COMMAND\n"
         "\n"
         "Reads the settings of Korvo WiMAX Tool (never writes them) and talks to the router.\n"
         "\n"
         "Commands:\n"
         "  status    show the router's status\n"
         "  check     test whether the maker's web host can be reached\n"
         "  reboot    reboot the router (asks first)\n"
         "  standby   put the router into standby (asks first)\n"
         "  switch    switch the router's preferred connection\n"
         "\n"
         "Options:\n"
         "  --settings FILE  use FILE instead of the desktop program's settings file\n"
         "  --json           print one JSON object on one line\n"
         "  --yes, -y        do not ask; needed for reboot and standby without a terminal\n"
         "  --help, -h       show this text\n"
         "  --version        show the version\n"
         "\n"
         "Exit status: 0 success, 1 no connection, 2 send failed, 3 receive failed,\n"
         "4 refused, 5 page unusable, 6 unexpected HTTP status, 7 no memory,\n"
         "64 usage error, 65 cancelled at the question.\n";
}

}  // namespace korvo
