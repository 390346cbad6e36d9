#include "command_line/cli_options.h"

#include <utility>

namespace korvo {

namespace {

std::optional<CliCommand> CommandNamed(const std::string& name) {
  static const std::pair<const char*, CliCommand> kCommands[] = {
      {"status", CliCommand::Status}, {"check", CliCommand::Check},
      {"reboot", CliCommand::Reboot}, {"standby", CliCommand::Standby},
      {"switch", CliCommand::Switch}, {"serve", CliCommand::Serve},
  };
  for (const auto& [text, command] : kCommands) {
    if (name == text) return command;
  }
  return std::nullopt;
}

std::optional<StatusFormat> FormatNamed(const std::string& name) {
  if (name == "json") return StatusFormat::Json;
  if (name == "waybar") return StatusFormat::Waybar;
  if (name == "text") return StatusFormat::Text;
  return std::nullopt;
}

// The value of "--NAME VALUE" or "--NAME=VALUE" at args[*i]; nullopt when it is missing or
// empty. Moves *i past a separate value.
std::optional<std::string> OptionValue(const std::vector<std::string>& args, size_t* i,
                                       const std::string& name) {
  const std::string& arg = args[*i];
  std::string value;
  if (arg == name) {
    if (*i + 1 >= args.size()) return std::nullopt;
    value = args[++*i];
  } else {
    value = arg.substr(name.size() + 1);
  }
  if (value.empty()) return std::nullopt;
  return value;
}

// serve's options with a value: where each one goes.
std::optional<std::string>* ServeValueOption(const std::string& name, ServeOptions& serve) {
  if (name == "--metrics") return &serve.metrics;
  if (name == "--mqtt") return &serve.mqtt;
  if (name == "--mqtt-user") return &serve.mqttUser;
  if (name == "--mqtt-password-file") return &serve.mqttPasswordFile;
  if (name == "--mqtt-cafile") return &serve.mqttCaFile;
  if (name == "--mqtt-capath") return &serve.mqttCaPath;
  if (name == "--mqtt-cert") return &serve.mqttCert;
  if (name == "--mqtt-key") return &serve.mqttKey;
  return nullptr;
}

std::string* ServeTextOption(const std::string& name, ServeOptions& serve) {
  if (name == "--topic-prefix") return &serve.topicPrefix;
  if (name == "--discovery-prefix") return &serve.discoveryPrefix;
  return nullptr;
}

}  // namespace

StatusFormat StatusFormatOf(const CliOptions& options) {
  if (options.format) return *options.format;
  if (options.json) return StatusFormat::Json;
  return options.watch ? StatusFormat::Text : StatusFormat::Lines;
}

std::variant<CliOptions, UsageError> ParseCliOptions(const std::vector<std::string>& args) {
  CliOptions options;
  std::optional<CliCommand> command;
  bool help = false;
  bool version = false;
  bool serveOption = false;  // an option only serve takes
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
    } else if (arg == "--watch") {
      options.watch = true;
    } else if (arg == "--accept-new-router") {
      options.acceptNewRouter = true;
    } else if (arg == "--settings" || arg.starts_with("--settings=")) {
      auto value = OptionValue(args, &i, "--settings");
      if (!value) return UsageError{"--settings needs a FILE"};
      options.settingsPath = value;
      options.settingsPaths.push_back(*value);
    } else if (arg == "--language" || arg.starts_with("--language=")) {
      auto value = OptionValue(args, &i, "--language");
      if (!value || (*value != "ja" && *value != "en")) {
        return UsageError{"--language needs ja or en"};
      }
      options.language = value;
    } else if (arg == "--format" || arg.starts_with("--format=")) {
      auto value = OptionValue(args, &i, "--format");
      if (!value) return UsageError{"--format needs json, waybar or text"};
      options.format = FormatNamed(*value);
      if (!options.format) {
        return UsageError{"unknown format '" + *value + "' (json, waybar or text)"};
      }
    } else if (std::string name = arg.substr(0, arg.find('='));
               ServeValueOption(name, options.serve) || ServeTextOption(name, options.serve)) {
      auto value = OptionValue(args, &i, name);
      if (!value) return UsageError{name + " needs a value"};
      if (auto* slot = ServeValueOption(name, options.serve)) {
        *slot = value;
      } else {
        *ServeTextOption(name, options.serve) = *value;
      }
      serveOption = true;
    } else if (arg == "--allow-commands") {
      options.serve.allowCommands = true;
      serveOption = true;
    } else if (arg == "--mqtt-tls") {
      options.serve.mqttTls = true;
      serveOption = true;
    } else if (arg.starts_with("-")) {
      return UsageError{"unknown option '" + arg + "'"};
    } else if (auto named = CommandNamed(arg)) {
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
  } else if (options.acceptNewRouter) {
    options.command = CliCommand::Status;
  } else {
    return UsageError{"no command given"};
  }
  if (options.command == CliCommand::Help || options.command == CliCommand::Version) {
    return options;
  }
  if (options.acceptNewRouter && options.command != CliCommand::Status) {
    return UsageError{"--accept-new-router is only for status"};
  }
  if (options.command == CliCommand::Serve) {
    if (options.watch || options.format || options.json || options.yes) {
      return UsageError{"serve takes none of --watch, --format, --json, --yes"};
    }
    if (auto problem = CheckServeOptions(options.serve)) return UsageError{problem->message};
    return options;
  }
  if (serveOption) return UsageError{"--metrics, --mqtt and their options are only for serve"};
  if (options.command != CliCommand::Status) {
    if (options.watch) return UsageError{"--watch is only for status"};
    if (options.format) return UsageError{"--format is only for status"};
  } else if (options.json && options.format && *options.format != StatusFormat::Json) {
    return UsageError{"--json and --format disagree"};
  }
  return options;
}

std::string UsageText() {
  return "Usage: korvo-wimax [--settings FILE] [--language ja|en] [--json] [--yes] COMMAND\n"
         "       korvo-wimax [--settings FILE] status [--watch] [--format json|waybar|text]\n"
         "       korvo-wimax [--settings FILE] --accept-new-router [status]\n"
         "       korvo-wimax [--settings FILE]... serve [--metrics [ADDR:]PORT]\n"
         "                   [--mqtt HOST[:PORT]] [--mqtt-user U] [--mqtt-password-file F]\n"
         "                   [--topic-prefix korvo] [--discovery-prefix homeassistant]\n"
         "                   [--allow-commands]\n"
         "\n"
         "Reads the settings of Korvo WiMAX Tool (never writes them, but for\n"
         "--accept-new-router) and talks to the router.\n"
         "\n"
         "Commands:\n"
         "  status    show the router's status\n"
         "  check     test whether the maker's web host can be reached\n"
         "  reboot    reboot the router (asks first)\n"
         "  standby   put the router into standby (asks first)\n"
         "  switch    switch the router's preferred connection, where the window offers it\n"
         "            (public wireless LAN or WiMAX in use)\n"
         "  serve     keep polling one router per --settings FILE and serve the results as\n"
         "            Prometheus metrics and over MQTT, until SIGTERM or SIGINT\n"
         "\n"
         "Options:\n"
         "  --settings FILE  use FILE instead of the desktop program's settings file\n"
         "  --language ja|en the messages in Japanese or English; by default as the desktop\n"
         "                   program's settings say, else as the locale (LANGUAGE, LC_ALL,\n"
         "                   LC_MESSAGES, LANG: Japanese for ja and for C or nothing set,\n"
         "                   English otherwise); serve follows the locale\n"
         "  --json           print one JSON object on one line; a failure adds \"error\"\n"
         "  --yes, -y        do not ask; needed for reboot and standby without a terminal\n"
         "  --watch          status: poll again every reload_cycle milliseconds of the\n"
         "                   settings (below 1000 taken as 1000, negative as 20000) and write\n"
         "                   one line per poll, a failed one too, until SIGINT, SIGTERM or\n"
         "                   the reader going away ends it with exit status 0 (any other\n"
         "                   failed write ends it with 74)\n"
         "  --format FORMAT  status: one line per status: json (as --json), waybar (the JSON\n"
         "                   of waybar's custom modules: text, tooltip, class, percentage)\n"
         "                   or text (a one-line summary); text is the default of --watch\n"
         "  --accept-new-router\n"
         "                   status: after the router was replaced, let whatever device\n"
         "                   answers have the passwords this time, and once its page is the\n"
         "                   router's, add it to the routers the settings file remembers\n"
         "                   (the only option that writes the settings file)\n"
         "  --help, -h       show this text\n"
         "  --version        show the version\n"
         "\n"
         "Options of serve:\n"
         "  --metrics [ADDR:]PORT    Prometheus metrics at /metrics (default 127.0.0.1:9871\n"
         "                           when --mqtt is not given; a lone PORT is on 127.0.0.1)\n"
         "  --mqtt HOST[:PORT]       publish to this MQTT broker (port 1883, 8883 with TLS)\n"
         "  --mqtt-user U            the broker's user name\n"
         "  --mqtt-password-file F   the broker password: the first line of F\n"
         "  --mqtt-cafile F, --mqtt-capath D\n"
         "                           TLS, trusting the CA certificates in F or D\n"
         "  --mqtt-tls               TLS, trusting the system's CA certificates\n"
         "  --mqtt-cert F, --mqtt-key F\n"
         "                           a client certificate and its key for TLS\n"
         "  --topic-prefix P         state topics under P/ROUTER/ (default korvo)\n"
         "  --discovery-prefix P     Home Assistant discovery under P/ (default homeassistant)\n"
         "  --allow-commands         take reboot, standby and switch from MQTT buttons\n"
         "\n"
         "A failure prints the program's message and a line naming the host, the port and\n"
         "the cause on stderr. Text from the router is shown with control characters\n"
         "replaced by U+FFFD.\n"
         "\n"
         "Exit status:\n"
         "  0   success\n"
         "  1   no connection to the router or web host\n"
         "  2   sending the request failed\n"
         "  3   receiving the answer failed\n"
         "  4   refused: a wrong password, a router without administrator password yet, or\n"
         "      a stored administrator password that cannot be opened (nothing is sent)\n"
         "  5   the page could not be used\n"
         "  6   unexpected HTTP status\n"
         "  7   out of memory\n"
         "  10  switch is not offered for the connection in use (nothing is sent)\n"
         "  11  the router's name resolved to an address outside the local network\n"
         "      (nothing is sent)\n"
         "  12  another device than the routers remembered answers at the router's name\n"
         "      (nothing is sent; see --accept-new-router)\n"
         "  64  usage error\n"
         "  65  cancelled at the question\n"
         "  66  the settings file cannot be read\n"
         "  69  serve cannot start (its program is missing, or the metrics address cannot\n"
         "      be listened on)\n"
         "  74  the output could not be written\n"
         "serve ends with 0 once stopped by SIGTERM or SIGINT; 66 is also a password or TLS\n"
         "file it cannot read, 64 also two routers of the same name.\n";
}

}  // namespace korvo
