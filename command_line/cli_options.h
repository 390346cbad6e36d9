// The command line of korvo-wimax. korvo-wimax-serve, the program korvo-wimax runs serve as,
// is given the same command line and reads it with the same parser.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "command_line/serve_options.h"

namespace korvo {

enum class CliCommand { Help, Version, Status, Check, Reboot, Standby, Switch, Serve };

// What status writes: the detail lines, or one line per status in one of the --format forms.
enum class StatusFormat {
  Lines,   // one line per value (status without --format)
  Json,    // --json, --format json
  Waybar,  // --format waybar: the JSON that waybar and similar bars read
  Text,    // --format text: a one-line summary
};

struct CliOptions {
  CliCommand command = CliCommand::Help;
  std::optional<std::string> settingsPath;  // --settings FILE (the last one given)
  std::vector<std::string> settingsPaths;   // every --settings FILE: serve's routers
  bool json = false;                        // --json
  bool yes = false;                         // --yes: no confirmation asked
  bool watch = false;                       // --watch: status again every reload_cycle
  // --accept-new-router: status lets whatever device answers in, and the settings file
  // remembers it once its page is the router's.
  bool acceptNewRouter = false;
  std::optional<StatusFormat> format;   // --format FORMAT
  std::optional<std::string> language;  // --language: "ja" or "en"
  ServeOptions serve;                   // serve's own options
};

// The form status writes: --format, else JSON for --json, else one line of text with
// --watch and the detail lines without.
StatusFormat StatusFormatOf(const CliOptions& options);

// A usage error, with its one-line message.
struct UsageError {
  std::string message;
};

// `args` without the program name. Options may stand before or after the command;
// "--settings=FILE" is accepted too. --help and --version win over everything else.
// --accept-new-router without a command is status.
std::variant<CliOptions, UsageError> ParseCliOptions(const std::vector<std::string>& args);

// The text --help prints.
std::string UsageText();

}  // namespace korvo
