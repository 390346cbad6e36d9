// korvo-wimax-serve: `korvo-wimax serve`, run by korvo-wimax in its own place.
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "command_line/cli_options.h"
#include "poll/poll_loop.h"
#include "report/exit_status.h"
#include "res/language.h"
#include "router/router_client.h"
#include "serve/serve.h"
#include "settings/app_settings.h"
#include "settings/core_dumps.h"
#include "settings/password_protection.h"

namespace korvo {
namespace {

// A file named on the command line must be there and readable: a typo must not look like
// a router that is down or a broker refusing.
bool Readable(const std::string& path, const char* what, std::string* error) {
  std::error_code code;
  if (std::filesystem::is_directory(path, code)) {
    *error = "cannot read the " + std::string(what) + " " + path + ": it is a folder";
    return false;
  }
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read the " + std::string(what) + " " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// The broker password: the first line of the file, without its line end.
bool ReadPassword(const std::string& path, std::string* password, std::string* error) {
  if (!Readable(path, "MQTT password file", error)) return false;
  std::ifstream in(path);
  std::getline(in, *password);
  if (!password->empty() && password->back() == '\r') password->pop_back();
  return true;
}

int Serve(const CliOptions& options) {
  ServeLog log(std::cerr);
  Environment env = Environment::FromProcess();
  // One language for every router's log lines: --language, else the service's locale.
  SetLanguage(ChooseLanguage(LanguageNamed(options.language.value_or("")), "", env.locale));
  std::vector<std::optional<std::string>> paths;
  for (const std::string& path : options.settingsPaths) paths.emplace_back(path);
  if (paths.empty()) paths.emplace_back(std::nullopt);  // the desktop program's file

  ServeRun run;
  run.options = options.serve;
  std::string error;
  for (const auto& path : paths) {
    if (path && !Readable(*path, "settings file", &error)) {
      log.Line(error);
      return kExitNoInput;
    }
    SettingsFiles files = SettingsFiles::ForUser(kProgramBaseName, env, path);
    AppSettings settings = LoadSettings(files, 0, 0);
    RouterConfig config;
    config.name = RouterName(settings, files.profilePath);
    config.id = RouterId(config.name);
    config.period = PollPeriod(settings.reload_cycle);
    auto client = std::make_unique<RouterClient>(settings.router_host, settings.maker_host);
    client->UseOwnGate();  // a router that stops answering holds up only itself
    config.settings = std::move(settings);
    run.routers.push_back({std::move(config), std::move(client)});
  }
  if (options.serve.mqttPasswordFile) {
    std::string password;
    if (!ReadPassword(*options.serve.mqttPasswordFile, &password, &error)) {
      log.Line(error);
      return kExitNoInput;
    }
    run.mqttPassword = password;
  }
  for (const auto* file :
       {&options.serve.mqttCaFile, &options.serve.mqttCert, &options.serve.mqttKey}) {
    if (*file && !Readable(**file, "TLS file", &error)) {
      log.Line(error);
      return kExitNoInput;
    }
  }

  // The stop signals are taken by sigwait on this thread alone; the threads started from
  // here on inherit the block. A scraper or broker gone mid-write is no reason to stop.
  sigset_t stops;
  sigemptyset(&stops);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signal);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  bool callsLeftRunning = false;
  int status = RunServe(
      std::move(run), log,
      [&] {
        int signal = 0;
        while (sigwait(&stops, &signal) != 0) {
        }
        log.Line(std::string("stopping on SIG") + sigabbrev_np(signal));
        // However long a router call still takes, the process ends within a second; the
        // orderly path publishes offline well before.
        std::thread([] {
          std::this_thread::sleep_for(std::chrono::milliseconds(950));
          std::fflush(nullptr);
          _exit(0);
        }).detach();
      },
      &callsLeftRunning);
  if (callsLeftRunning) {
    // A thread is still in a router call and may touch anything here: end now.
    std::fflush(nullptr);
    _exit(status);
  }
  return status;
}

}  // namespace
}  // namespace korvo

int main(int argc, char** argv) {
  // Before any password is opened: an exec (from korvo-wimax too) makes a process dumpable
  // again.
  korvo::DisableCoreDumps();
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = korvo::ParseCliOptions(args);
  if (auto* error = std::get_if<korvo::UsageError>(&parsed)) {
    std::cerr << "korvo-wimax: " << error->message << " (see --help)\n";
    return korvo::kExitUsage;
  }
  const korvo::CliOptions& options = *std::get_if<korvo::CliOptions>(&parsed);
  if (options.command == korvo::CliCommand::Help) {
    std::cout << korvo::UsageText();
    return 0;
  }
  if (options.command == korvo::CliCommand::Version) {
    std::cout << "Korvo WiMAX Tool Version " KORVO_VERSION "\n";
    return 0;
  }
  if (options.command != korvo::CliCommand::Serve) {
    std::cerr << "korvo-wimax-serve runs only serve; use korvo-wimax for the other commands\n";
    return korvo::kExitUsage;
  }
  // Reads the key where the desktop program keeps it; reading never moves or makes one.
  korvo::SetKeyStorage(korvo::KeyStorage::Keyring);
  return korvo::Serve(options);
}
