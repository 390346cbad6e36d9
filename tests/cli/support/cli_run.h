// Runs korvo-wimax in-process with captured output, against a private home folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "settings/environment.h"

namespace korvo::test {

struct CliRun {
  int exitStatus = -1;
  std::string out;
  std::string err;
};

// How a run is made besides its arguments.
struct CliRunOptions {
  std::string input;         // what the user types
  bool terminal = false;     // whether the input counts as a terminal
  WatchPause pause;          // between the polls of status --watch
  RouterFactory makeRouter;  // empty: the real router link
  LocaleVariables locale{};  // the locale the run sees; none set: Japanese
  // How the real router link looks names up; empty: the system's resolver.
  std::shared_ptr<Resolver> resolver;
};

// A private home folder, removed again at the end.
class CliHome {
 public:
  CliHome();
  ~CliHome();
  CliHome(const CliHome&) = delete;
  CliHome& operator=(const CliHome&) = delete;

  Environment env() const;
  std::string SettingsPath() const;  // the desktop program's default settings file
  // Runs the command line `args`; `input` is what the user types, `terminal` whether the
  // input counts as a terminal.
  CliRun Run(const std::vector<std::string>& args, const std::string& input = "",
             bool terminal = false) const;
  // The same with `pause` between the polls of status --watch.
  CliRun Run(const std::vector<std::string>& args, const std::string& input, bool terminal,
             WatchPause pause) const;
  CliRun Run(const std::vector<std::string>& args, CliRunOptions options) const;

 private:
  std::string root_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

}  // namespace korvo::test
