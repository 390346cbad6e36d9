#include "cli/cli.h"

#include <sodium.h>

#include <istream>
#include <optional>
#include <ostream>
#include <variant>

#include "cli/cli_options.h"
#include "cli/status_bar.h"
#include "cli/status_report.h"
#include "cli/stop_signals.h"
#include "res/strings.h"
#include "router/router_client.h"
#include "serve/poll_loop.h"
#include "serve/serve_launch.h"
#include "settings/app_settings.h"

namespace korvo {

namespace {

struct CommandTexts {
  int question;  // 0: none asked
  int success;
  int failure;
};

CommandTexts TextsFor(CliCommand command) {
  switch (command) {
    case CliCommand::Reboot:
      return {110, 121, 144};  // "再起動中..." / "再起動に失敗しました。"
    case CliCommand::Standby:
      return {111, 122, 146};  // "休止状態中" / "休止状態に失敗しました。"
    default:
      return {0, 123, 145};  // "切替中..." / "切替に失敗しました。"
  }
}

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
    // The desktop size only matters for the window position, which is not used here.
    settings_ = LoadSettings(files, 0, 0);
    router_ = context_.makeRouter
                  ? context_.makeRouter(settings_.router_host, settings_.maker_host)
                  : std::make_unique<RouterClient>(settings_.router_host, settings_.maker_host);
    switch (options_.command) {
      case CliCommand::Status:
        return Status();
      case CliCommand::Check:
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

  int Status() {
    StatusFormat format = StatusFormatOf(options_);
    if (options_.watch) return Watch(format);
    RouterStatus status;
    LinkResult result = Fetch(&status);
    if (format != StatusFormat::Lines) {
      context_.out << StatusLine(format, result, &status) << '\n';
    } else if (options_.json) {
      context_.out << ResultJson(result, result == kLinkOk ? &status : nullptr) << '\n';
    } else if (result == kLinkOk) {
      context_.out << StatusText(status);
    } else {
      // Refused: the router has no administrator password yet, or the account is wrong.
      context_.err << LoadString(result == kLinkRefused ? 120 : 119) << '\n';
    }
    return result;
  }

  // One line per poll, flushed at once for the bar reading it; failures are lines too and the
  // watch goes on. Ends when the pause says so (a stop signal) or the output is gone.
  int Watch(StatusFormat format) {
    std::chrono::milliseconds period = WatchPeriod(settings_.reload_cycle);
    std::optional<StopSignals> signals;
    WatchPause pause = context_.pause;
    if (!pause) {
      signals.emplace();
      pause = [&signals](std::chrono::steady_clock::time_point start,
                         std::chrono::milliseconds length) {
        return signals->WaitUntil(start + length);
      };
    }
    RunPollLoop(
        *router_, PollTarget::For(settings_), period,
        [&](const PollOutcome& poll) {
          if (signals && signals->stopped()) return false;
          context_.out << StatusLine(format, poll.result, &poll.status) << '\n' << std::flush;
          return static_cast<bool>(context_.out);
        },
        pause);
    return 0;
  }

  int Check() {
    LinkResult result = router_->CheckInternet();
    Report(result, 156, 155);  // "接続確認に成功しました。" / "接続確認に失敗しました。"
    return result;
  }

  int Command() {
    CommandTexts texts = TextsFor(options_.command);
    if (texts.question != 0 && !options_.yes) {
      if (!context_.terminal) {
        context_.err << "korvo-wimax: " << CommandName() << " needs --yes without a terminal\n";
        return kExitUsage;
      }
      if (!Confirm(context_, texts.question)) return kExitCancelled;
    }
    CommandKind kind = kCommandReboot;
    if (options_.command == CliCommand::Standby) kind = kCommandStandby;
    if (options_.command == CliCommand::Switch) {
      RouterStatus status;
      LinkResult result = Fetch(&status);
      if (result != kLinkOk) {
        // Without a status there is nothing to switch from; nothing is sent.
        Report(result, 0, 119);
        return result;
      }
      kind = status.connection_type == 1 ? kCommandSwitchFromLan : kCommandSwitchFromWimax;
    }
    LinkResult result = router_->SendCommand(settings_.connect_user, settings_.connect_pass,
                                             settings_.connect_rt_pw, kind);
    // "管理者パスワードが違います。" for a refusal.
    Report(result, texts.success, result == kLinkRefused ? 166 : texts.failure);
    return result;
  }

  void Report(LinkResult result, int success, int failure) {
    if (options_.json) {
      context_.out << ResultJson(result) << '\n';
    } else if (result == kLinkOk) {
      if (success) context_.out << LoadString(success) << '\n';
    } else {
      context_.err << LoadString(failure) << '\n';
    }
  }

  const char* CommandName() const {
    return options_.command == CliCommand::Reboot ? "reboot" : "standby";
  }

  CliContext& context_;
  const CliOptions& options_;
  AppSettings settings_;
  std::unique_ptr<RouterOperations> router_;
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
    context.out << UsageText();
    return 0;
  }
  if (options.command == CliCommand::Version) {
    context.out << "Korvo WiMAX Tool Version " KORVO_VERSION "\n";
    return 0;
  }
  if (options.command == CliCommand::Serve) {
    // A program of its own, so that its libraries never load for the other commands.
    return context.serve ? context.serve(args) : ExecServeProgram(args, context.err);
  }
  return Runner(context, options).Run();
}

}  // namespace korvo
