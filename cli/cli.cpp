#include "cli/cli.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <istream>
#include <optional>
#include <ostream>
#include <variant>

#include "cli/serve_launch.h"
#include "cli/status_bar.h"
#include "cli/stop_signals.h"
#include "command_line/cli_options.h"
#include "poll/poll_loop.h"
#include "report/failure_report.h"
#include "report/shown_text.h"
#include "report/status_report.h"
#include "res/language.h"
#include "res/strings.h"
#include "router/router_client.h"
#include "settings/app_settings.h"

namespace korvo {

namespace {

struct CommandTexts {
  int question;  // 0: none asked
  int success;
};

CommandTexts TextsFor(CliCommand command) {
  switch (command) {
    case CliCommand::Reboot:
      return {110, 121};  // "再起動を実行しますか？" / "再起動中..."
    case CliCommand::Standby:
      return {111, 122};  // "休止状態に移行して、…" / "休止状態中"
    default:
      return {0, 123};  // "切替中..."
  }
}

// Why the settings file at `path` cannot be read, or nullopt when it can. A missing file is
// only a problem when it was named with --settings: without one the defaults apply.
std::optional<std::string> SettingsFileProblem(const std::string& path, bool named) {
  // Non-blocking, so a FIFO without a writer does not hang the check; reading it later does
  // what reading a FIFO does.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT && !named) return std::nullopt;
    return std::strerror(errno);
  }
  struct stat st {};
  int error = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  close(fd);
  if (error != 0) return std::strerror(error);
  return std::nullopt;
}

// The message for output that could not be written; `error` is the errno of the failed
// write, 0 when unknown.
int OutputFailed(std::ostream& err, int error) {
  err << "korvo-wimax: cannot write the output";
  if (error != 0) err << ": " << std::strerror(error);
  err << '\n';
  return kExitIoError;
}

// Flushes the output; a write that failed, now or before, is the run's end.
int FinishOutput(int status, CliContext& context) {
  if (status == kExitIoError || context.readerGone) return status;  // already said, or no error
  bool wasBad = !context.out;
  errno = 0;
  context.out.flush();
  if (context.out) return status;
  return OutputFailed(context.err, wasBad ? 0 : errno);
}

CliOperation OperationOf(CliCommand command) {
  switch (command) {
    case CliCommand::Reboot:
      return CliOperation::Reboot;
    case CliCommand::Standby:
      return CliOperation::Standby;
    case CliCommand::Switch:
      return CliOperation::Switch;
    case CliCommand::Check:
      return CliOperation::Check;
    default:
      return CliOperation::Status;
  }
}

// The prompt goes to err, so out carries results only. End of input counts as no, as does anything
// but the five exact spellings: "yEs" or "y " with a space cancels.
bool Confirm(CliContext& context, int question) {
  context.err << LoadString(question) << " [y/N] " << std::flush;
  std::string answer;
  if (!std::getline(context.in, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "Yes";
}

class Runner {
 public:
  Runner(CliContext& context, const CliOptions& options) : context_(context), options_(options) {}

  int Run() {
    SettingsFiles files =
        SettingsFiles::ForUser(kProgramBaseName, context_.env, options_.settingsPath);
    if (!files.profilePath.empty()) {
      if (auto problem =
              SettingsFileProblem(files.profilePath, options_.settingsPath.has_value())) {
        context_.err << "korvo-wimax: cannot read the settings file "
                     << TerminalText(files.profilePath) << ": " << *problem << '\n';
        return kExitNoInput;
      }
    }
    // The desktop size only matters for the window position, which is not used here.
    settings_ = LoadSettings(files, 0, 0);
    // The desktop program's texts, in the language it would speak (its settings dialog's
    // choice) unless --language says otherwise.
    SetLanguage(ChooseLanguage(LanguageNamed(options_.language.value_or("")),
                               settings_.app_language, context_.env.locale));
    if (context_.makeRouter) {
      router_ = context_.makeRouter(settings_.router_host, settings_.maker_host);
    } else {
      auto client = std::make_unique<RouterClient>(settings_.router_host, settings_.maker_host,
                                                   context_.resolver);
      client->RememberRouters(RouterMemoryOf(files.profilePath));
      client_ = client.get();
      router_ = std::move(client);
    }
    if (options_.acceptNewRouter) router_->AcceptNewRouter();
    switch (options_.command) {
      case CliCommand::Status: {
        KeyWarning();
        const int status = Status();
        if (options_.acceptNewRouter && !options_.watch && status == kLinkOk && !remembered_) {
          context_.err << "korvo-wimax: the router answers on this computer or over a link "
                          "without hardware addresses: there is nothing to remember\n";
        }
        return status;
      }
      case CliCommand::Check:
        KeyWarning();
        return Check();
      default:
        return Command();
    }
  }

 private:
  LinkResult Fetch(RouterStatus* status) {
    return router_->FetchStatus(kPageStatus, StatusHost(settings_), settings_.connect_user,
                                settings_.connect_pass, status);
  }

  bool KeyUnopened() const { return settings_.rtPwKeyProblem != KeyProblem::None; }

  // The routers the settings file remembers; they are written only to accept a new router.
  RouterMemory RouterMemoryOf(const std::string& path) {
    auto stored = std::make_shared<StoredRouterMacs>(path);
    RouterMemory memory;
    memory.load = [stored] { return stored->Read(); };
    if (!options_.acceptNewRouter) return memory;
    memory.save = [this, stored, path](const std::string& value) {
      const std::string mac = value.substr(0, value.find(','));
      const bool written = stored->Write(value);
      remembered_ = remembered_ || written;
      context_.err << "korvo-wimax: the router " << TerminalText(mac)
                   << (written ? " is remembered in " : " could not be remembered in ")
                   << TerminalText(path) << '\n';
      return written;
    };
    return memory;
  }

  // A stored administrator password that cannot be opened is said once, also where it is not
  // needed, so it is known before a command fails on it.
  void KeyWarning() {
    if (KeyUnopened()) {
      context_.err << FactsLine(
          DescribeKeyProblem(settings_.rtPwKeyProblem, settings_.rtPwKeyPlace));
    }
  }

  // Read right after the operation, on its thread.
  FailureReport LinkFailed(CliOperation operation, LinkResult result) const {
    bool setupPage = client_ != nullptr && client_->setup_page_seen();
    return LinkFailureReport(operation, result, LastLinkFailure(), setupPage);
  }

  // A failure as the result object with its "error", or the messages on stderr.
  int Emit(const FailureReport& report) {
    if (options_.json) {
      context_.out << ResultJson(report.exitStatus, nullptr, &report) << '\n';
    } else {
      context_.err << FailureText(report);
    }
    return report.exitStatus;
  }

  int Status() {
    StatusFormat format = StatusFormatOf(options_);
    if (options_.watch) return Watch(format);
    RouterStatus status;
    LinkResult result = Fetch(&status);
    if (result == kLinkOk) {
      if (format != StatusFormat::Lines) {
        context_.out << StatusLine(format, result, &status) << '\n';
      } else if (options_.json) {
        context_.out << ResultJson(result, &status) << '\n';
      } else {
        context_.out << StatusText(status);
      }
      return result;
    }
    FailureReport report = LinkFailed(CliOperation::Status, result);
    if (format == StatusFormat::Lines) return Emit(report);
    // The line a bar reads, and the facts for its log unless the line carries them.
    context_.out << StatusLine(format, result, nullptr, &report) << '\n';
    if (format != StatusFormat::Json) context_.err << FactsLine(report.line);
    return report.exitStatus;
  }

  // One line per poll, flushed at once for the bar reading it; failures are lines too and the
  // watch goes on. Ends when the pause says so (a stop signal) or the output is gone.
  int Watch(StatusFormat format) {
    std::chrono::milliseconds period = PollPeriod(settings_.reload_cycle);
    std::optional<StopSignals> signals;
    WatchPause pause = context_.pause;
    if (!pause) {
      signals.emplace();
      pause = [&signals](std::chrono::steady_clock::time_point start,
                         std::chrono::milliseconds length) {
        return signals->WaitUntil(start + length);
      };
    }
    int status = 0;
    RunPollLoop(
        *router_, PollTarget::For(settings_), period,
        [&](const PollOutcome& poll) {
          if (signals && signals->stopped()) return false;
          errno = 0;
          context_.out << StatusLine(format, poll.result, &poll.status) << '\n' << std::flush;
          if (context_.out) return true;
          // The reader gone (SIGPIPE) is the bar stopping: a clean end. Any other failed write
          // (a full disk, an I/O error) is an error.
          if (signals && signals->stopped()) {
            context_.readerGone = true;
          } else {
            status = OutputFailed(context_.err, errno);
          }
          return false;
        },
        pause);
    return status;
  }

  int Check() {
    LinkResult result = router_->CheckInternet();
    if (result != kLinkOk) return Emit(LinkFailed(CliOperation::Check, result));
    Succeeded(156);  // "接続確認に成功しました。"
    return result;
  }

  int Command() {
    CommandTexts texts = TextsFor(options_.command);
    CliOperation operation = OperationOf(options_.command);
    if (texts.question != 0 && !options_.yes && !context_.terminal) {
      context_.err << "korvo-wimax: " << CommandName() << " needs --yes without a terminal\n";
      return kExitUsage;
    }
    // Sent with the empty password that reading gave, the command could only be refused as a
    // wrong password: nothing is sent, and nothing asked.
    if (KeyUnopened()) {
      return Emit(KeyFailureReport(operation, settings_.rtPwKeyProblem, settings_.rtPwKeyPlace));
    }
    if (texts.question != 0 && !options_.yes && !Confirm(context_, texts.question)) {
      return kExitCancelled;
    }
    CommandKind kind = kCommandReboot;
    if (options_.command == CliCommand::Standby) kind = kCommandStandby;
    if (options_.command == CliCommand::Switch) {
      // Without a status there is nothing to switch from; nothing is sent.
      RouterStatus status;
      LinkResult result = Fetch(&status);
      if (result != kLinkOk) return Emit(LinkFailed(CliOperation::Status, result));
      // Only where the window offers the switch button.
      if (!SwitchOffered(status.connection_type)) return Emit(SwitchNotOfferedReport(status));
      kind = status.connection_type == 1 ? kCommandSwitchFromLan : kCommandSwitchFromWimax;
    }
    LinkResult result = router_->SendCommand(settings_.connect_user, settings_.connect_pass,
                                             settings_.connect_rt_pw, kind);
    if (result != kLinkOk) return Emit(LinkFailed(operation, result));
    Succeeded(texts.success);
    return result;
  }

  void Succeeded(int message) {
    if (options_.json) {
      context_.out << ResultJson(kLinkOk) << '\n';
    } else {
      context_.out << LoadString(message) << '\n';
    }
  }

  // Only reboot and standby have a question, so no other command gets to the message that uses
  // this name.
  const char* CommandName() const {
    return options_.command == CliCommand::Reboot ? "reboot" : "standby";
  }

  CliContext& context_;
  const CliOptions& options_;
  AppSettings settings_;
  std::unique_ptr<RouterOperations> router_;
  RouterClient* client_ = nullptr;  // router_, when it is the real router link
  bool remembered_ = false;         // --accept-new-router remembered a router
};

}  // namespace

int RunCli(const std::vector<std::string>& args, CliContext& context) {
  auto parsed = ParseCliOptions(args);
  if (auto* error = std::get_if<UsageError>(&parsed)) {
    context.err << "korvo-wimax: " << error->message << " (see --help)\n";
    return kExitUsage;
  }
  const CliOptions& options = std::get<CliOptions>(parsed);
  if (options.command == CliCommand::Help) {
    errno = 0;
    context.out << UsageText();
    // The text is longer than the stream's buffer: a write may fail while it is written, and
    // only then is its errno there to say why.
    if (!context.out) return OutputFailed(context.err, errno);
    return FinishOutput(0, context);
  }
  if (options.command == CliCommand::Version) {
    context.out << "Korvo WiMAX Tool Version " KORVO_VERSION "\n";
    return FinishOutput(0, context);
  }
  if (options.command == CliCommand::Serve) {
    // A program of its own, so that its libraries never load for the other commands.
    return context.serve ? context.serve(args) : ExecServeProgram(args, context.err);
  }
  return FinishOutput(Runner(context, options).Run(), context);
}

int CloseStandardOutput(int status, CliContext& context) {
  if (status == kExitIoError || context.readerGone) return status;  // already said, or no error
  errno = 0;
  bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  // A close can report what the last write could not (a full disk over NFS). Output that was
  // never opened (stdout closed at the start) is only an error when something was written,
  // which the flush has then reported.
  if (!failed && close(STDOUT_FILENO) != 0 && errno != EBADF) failed = true;
  if (!failed) return status;
  return OutputFailed(context.err, errno);
}

}  // namespace korvo
