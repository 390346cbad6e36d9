// The program's start: arguments, one instance per user, the settings path, "/cleanup", and
// the main window, which runs until the program ends.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "res/language.h"
#include "settings/app_settings.h"
#include "settings/environment.h"

namespace korvo {

// What the arguments ask for. "/cleanup" counts only as a whole argument, exactly so.
struct CommandLine {
  bool cleanup = false;
  bool help = false;
  bool version = false;
  std::optional<std::string> settingsPath;  // --settings FILE, made absolute
  std::optional<Language> language;         // --language ja|en
  std::string error;                        // not empty: the arguments are unusable
};

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);
std::string UsageText(std::string_view programName);

// "/cleanup": the settings file, the password key and the start-up entry are deleted; a file
// that is not there is no error. Nothing else is touched.
void RunCleanup(const SettingsFiles& files, const Environment& env);

// SIGTERM, SIGHUP and SIGINT (the session ending, `kill`, Ctrl+C) reach the main thread as
// the signal `received`: the handlers only write the signal's number to a socket pair whose
// other end a socket notifier watches. A second delivery of the same signal ends the process
// at once, as if the program did not handle it. One object at a time; the handlers before it
// are restored when it goes.
class EndSignals : public QObject {
  Q_OBJECT

 public:
  EndSignals();
  ~EndSignals() override;
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // False when the socket pair or a handler could not be set up; the signals then end the
  // program as before.
  bool installed() const { return notifier_ != nullptr; }

 signals:
  void received(int signalNumber);

 private:
  void OnReadable();

  int readFd_ = -1;
  int writeFd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
};

class Application {
 public:
  // The program's main: returns the exit status.
  int Run(int argc, char** argv);
};

}  // namespace korvo
