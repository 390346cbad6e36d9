/*
 * Runs the command line inside the test process and hands back its exit status and both output
 * streams. The shorter Run overloads fill in defaults and end in the one taking CliRunOptions,
 * which builds the CliContext and calls RunCli. Each CliHome owns a fresh temporary folder, and
 * the environment given to a run points only into it, so runs on the same CliHome share their
 * files.
 */
#include "cli/support/cli_run.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "cli/cli.h"

namespace korvo::test {

CliHome::CliHome() {
  std::string base = std::filesystem::temp_directory_path().string() + "/korvo-cli-XXXXXX";
  // mkdtemp replaces the X characters in place, so base holds the real folder name only after this
  // call.
  if (!mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
  root_ = base;
}

CliHome::~CliHome() {
  std::error_code ec;
  // The error_code overload reports a failed removal without throwing, which a destructor must not
  // do.
  std::filesystem::remove_all(root_, ec);
}

// These are only paths; the folders need not exist until WriteFile creates them.
Environment CliHome::env() const {
  return Environment{root_ + "/home", root_ + "/config", root_ + "/data"};
}

std::string CliHome::SettingsPath() const {
  return SettingsFilePath(kProgramBaseName, env());
}

CliRun CliHome::Run(const std::vector<std::string>& args, const std::string& input,
                    bool terminal) const {
  return Run(args, input, terminal, WatchPause());
}

CliRun CliHome::Run(const std::vector<std::string>& args, const std::string& input, bool terminal,
                    WatchPause pause) const {
  return Run(args, CliRunOptions{input, terminal, std::move(pause), nullptr, {}, nullptr});
}

CliRun CliHome::Run(const std::vector<std::string>& args, CliRunOptions options) const {
  std::ostringstream out, err;
  std::istringstream in(options.input);
  Environment environment = env();
  environment.locale = options.locale;
  CliContext context{out,
                     err,
                     in,
                     options.terminal,
                     std::move(environment),
                     std::move(options.makeRouter),
                     std::move(options.pause),
                     false,
                     nullptr,
                     std::move(options.resolver)};
  CliRun run;
  run.exitStatus = RunCli(args, context);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  // Missing parent folders are made first, because opening the stream would not create them.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

}  // namespace korvo::test
