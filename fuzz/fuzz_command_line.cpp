// korvo-wimax's command line, serve's options with it. Whatever the arguments: "--NAME=VALUE"
// and "--NAME VALUE" read alike; options that are taken, written back as arguments, read back
// the same; a serve command line that is taken passes the checks serve itself makes; --help
// and --version after a command line that is taken win over it.
//
// The input, split at NUL bytes (which no argument holds), is the argument list.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "command_line/cli_options.h"
#include "fuzz/fuzz_check.h"

namespace {

using korvo::CliCommand;
using korvo::CliOptions;
using korvo::ServeOptions;
using korvo::StatusFormat;
using korvo::UsageError;

// Bounds the work for one input; bytes after the 32nd argument are ignored. SplitForms may still
// return up to 64, when each argument splits in two.
constexpr size_t kMaxArguments = 32;

// The options SplitForms knows to take a value. One missing here would have its value looked at as
// an option of its own, so a value like "--mqtt=x" would be split and the two readings would
// differ for no fault of the parser.
constexpr const char* kValueOptions[] = {
    "--settings",           "--format",           "--metrics",     "--mqtt",      "--mqtt-user",
    "--mqtt-password-file", "--mqtt-cafile",      "--mqtt-capath", "--mqtt-cert", "--mqtt-key",
    "--topic-prefix",       "--discovery-prefix",
};

bool SameServe(const ServeOptions& a, const ServeOptions& b) {
  // A field that is not compared here can get lost in the round trip unnoticed, so a new serve
  // option needs a line here and one in ToArguments.
  return a.metrics == b.metrics && a.mqtt == b.mqtt && a.mqttUser == b.mqttUser &&
         a.mqttPasswordFile == b.mqttPasswordFile && a.mqttCaFile == b.mqttCaFile &&
         a.mqttCaPath == b.mqttCaPath && a.mqttCert == b.mqttCert && a.mqttKey == b.mqttKey &&
         a.mqttTls == b.mqttTls && a.topicPrefix == b.topicPrefix &&
         a.discoveryPrefix == b.discoveryPrefix && a.allowCommands == b.allowCommands;
}

bool Same(const CliOptions& a, const CliOptions& b) {
  // The format is optional: one that was not given differs from one given as "lines".
  return a.command == b.command && a.settingsPath == b.settingsPath &&
         a.settingsPaths == b.settingsPaths && a.json == b.json && a.yes == b.yes &&
         a.watch == b.watch && a.acceptNewRouter == b.acceptNewRouter && a.format == b.format &&
         SameServe(a.serve, b.serve);
}

bool Same(const std::variant<CliOptions, UsageError>& a,
          const std::variant<CliOptions, UsageError>& b) {
  // Both must be taken or both refused; after this the std::get calls below cannot throw. Two
  // refusals must also agree word for word, so a message may not depend on which way the option
  // was spelled.
  if (a.index() != b.index()) return false;
  if (const auto* error = std::get_if<UsageError>(&a)) {
    return error->message == std::get<UsageError>(b).message;
  }
  return Same(std::get<CliOptions>(a), std::get<CliOptions>(b));
}

const char* CommandWord(CliCommand command) {
  switch (command) {
    case CliCommand::Status:
      return "status";
    case CliCommand::Check:
      return "check";
    case CliCommand::Reboot:
      return "reboot";
    case CliCommand::Standby:
      return "standby";
    case CliCommand::Switch:
      return "switch";
    case CliCommand::Serve:
      return "serve";
    case CliCommand::Help:
      return "--help";
    case CliCommand::Version:
      return "--version";
  }
  return "";
}

const char* FormatWord(StatusFormat format) {
  switch (format) {
    case StatusFormat::Json:
      return "json";
    case StatusFormat::Waybar:
      return "waybar";
    case StatusFormat::Text:
      return "text";
    case StatusFormat::Lines:
      break;
  }
  return "lines";  // never taken
}

// The options of a command line that was taken, as arguments again.
std::vector<std::string> ToArguments(const CliOptions& options) {
  std::vector<std::string> args{CommandWord(options.command)};
  // Every path is written, in the order given, because the last one has to come out as
  // settingsPath again.
  for (const std::string& path : options.settingsPaths) {
    args.insert(args.end(), {"--settings", path});
  }
  if (options.json) args.emplace_back("--json");
  if (options.yes) args.emplace_back("-y");
  if (options.watch) args.emplace_back("--watch");
  if (options.acceptNewRouter) args.emplace_back("--accept-new-router");
  if (options.format) args.insert(args.end(), {"--format", FormatWord(*options.format)});
  // For other commands the serve options are not written; the fuzz target has checked that they
  // still hold their defaults.
  if (options.command != CliCommand::Serve) return args;
  const ServeOptions& s = options.serve;
  const std::pair<const char*, const std::optional<std::string>*> values[] = {
      {"--metrics", &s.metrics},        {"--mqtt", &s.mqtt},
      {"--mqtt-user", &s.mqttUser},     {"--mqtt-password-file", &s.mqttPasswordFile},
      {"--mqtt-cafile", &s.mqttCaFile}, {"--mqtt-capath", &s.mqttCaPath},
      {"--mqtt-cert", &s.mqttCert},     {"--mqtt-key", &s.mqttKey},
  };
  for (const auto& [name, value] : values) {
    // Tests whether the option was given, not whether its text is empty: an option set to an empty
    // string is written with an empty argument.
    if (*value) args.insert(args.end(), {name, **value});
  }
  // The prefixes are plain strings with no "not given" state, so they are written even at their
  // defaults, and naming a default must read the same as leaving it out.
  args.insert(args.end(),
              {"--topic-prefix", s.topicPrefix, "--discovery-prefix", s.discoveryPrefix});
  if (s.mqttTls) args.emplace_back("--mqtt-tls");
  if (s.allowCommands) args.emplace_back("--allow-commands");
  return args;
}

// "--NAME=VALUE" of an option with a value as "--NAME" "VALUE"; an argument that is the value
// of the one before stays as it is.
std::vector<std::string> SplitForms(const std::vector<std::string>& args) {
  std::vector<std::string> split;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    split.push_back(arg);
    for (const char* name : kValueOptions) {
      // The "=" belongs to the prefix, so "--mqtt" does not match "--mqtt-user=a".
      const std::string prefix = std::string(name) + "=";
      // Steps over the value as well, so in "--mqtt-user" "--mqtt=x" the second argument stays
      // whole. A name that comes last has no value to copy and stays alone.
      if (arg == name && i + 1 < args.size()) {
        split.push_back(args[++i]);
        break;
      }
      if (arg.starts_with(prefix)) {
        // Replaces the whole argument pushed above with the bare name. Only the first "="
        // separates: "--mqtt-user=a=b" gives "--mqtt-user" and "a=b", and "--mqtt-user=" gives an
        // empty value.
        split.back() = name;
        split.push_back(arg.substr(prefix.size()));
        break;
      }
    }
  }
  return split;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Two NULs in a row give an empty argument, but one at the very end adds nothing: "serve", NUL,
  // NUL, "-y", NUL is read as "serve", "" and "-y". An empty input is an empty argument list.
  while (!bytes.empty() && args.size() < kMaxArguments) {
    const size_t nul = bytes.find('\0');
    args.emplace_back(bytes.substr(0, nul));
    bytes.remove_prefix(nul == std::string_view::npos ? bytes.size() : nul + 1);
  }

  const auto parsed = korvo::ParseCliOptions(args);
  FUZZ_CHECK(Same(parsed, korvo::ParseCliOptions(SplitForms(args))));
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    FUZZ_CHECK(!error->message.empty());
    return 0;
  }
  const CliOptions& options = std::get<CliOptions>(parsed);
  // When the option is repeated the last path counts. Without any there is no back() to compare
  // with.
  if (!options.settingsPaths.empty()) {
    FUZZ_CHECK(options.settingsPath == options.settingsPaths.back());
    for (const std::string& path : options.settingsPaths) FUZZ_CHECK(!path.empty());
  }
  // The checks below are for real commands: the last ones expect an added "--version" to turn the
  // command into Version, which is not asked of a line that already wants help.
  if (options.command == CliCommand::Help || options.command == CliCommand::Version) return 0;

  if (options.command == CliCommand::Serve) {
    FUZZ_CHECK(!korvo::CheckServeOptions(options.serve));
    // These belong to the other commands, so serve must have refused them rather than dropped them
    // silently.
    FUZZ_CHECK(!options.json && !options.yes && !options.watch && !options.format);
  } else {
    FUZZ_CHECK(SameServe(options.serve, ServeOptions{}));
  }
  // The rewritten line has its own order and spelling, with the command first and each value as a
  // separate argument, so this also shows that neither changes the result.
  const auto again = korvo::ParseCliOptions(ToArguments(options));
  FUZZ_CHECK(Same(parsed, again));

  // Added to the arguments as they came in, not to the rewritten ones, so the request follows
  // whatever order the input had.
  std::vector<std::string> asking = args;
  asking.emplace_back("--version");
  const auto version = korvo::ParseCliOptions(asking);
  FUZZ_CHECK(std::holds_alternative<CliOptions>(version) &&
             std::get<CliOptions>(version).command == CliCommand::Version);
  // "--version" is still in the list, so help has to win over it too, even coming later.
  asking.emplace_back("-h");
  const auto help = korvo::ParseCliOptions(asking);
  FUZZ_CHECK(std::holds_alternative<CliOptions>(help) &&
             std::get<CliOptions>(help).command == CliCommand::Help);
  return 0;
}
