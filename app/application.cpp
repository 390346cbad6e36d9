#include "app/application.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/main_window.h"
#include "app/program_dialogs.h"
#include "app/system_clock.h"
#include "controller/history.h"
#include "dialogs/about_dialog.h"
#include "platform/launch_feedback.h"
#include "platform/message_box.h"
#include "platform/modal_runner.h"
#include "platform/single_instance.h"
#include "platform/tray_icon.h"
#include "platform/ui_text.h"
#include "platform/url_opener.h"
#include "res/resource_ids.h"
#include "router/router_client.h"
#include "settings/autostart.h"
#include "settings/key_store.h"
#include "settings/password_protection.h"

namespace korvo {
namespace {

constexpr std::array<int, 3> kEndSignals{SIGTERM, SIGHUP, SIGINT};
// The socket the handlers write to; -1 while no EndSignals is there.
std::atomic<int> endSignalFd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read inside a signal handler");
std::array<struct sigaction, kEndSignals.size()> previousActions{};
std::array<bool, kEndSignals.size()> handled{};

// Only what is safe in a signal handler: one write to a non-blocking socket.
void OnEndSignal(int number) {
  const int savedErrno = errno;
  const int fd = endSignalFd.load(std::memory_order_relaxed);
  if (fd >= 0) {
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full socket already holds a wake-up; nothing is lost when this write fails.
    [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
  }
  errno = savedErrno;
}

}  // namespace

EndSignals::EndSignals() {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) return;
  readFd_ = fds[0];
  writeFd_ = fds[1];
  endSignalFd.store(writeFd_);
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (size_t i = 0; i < kEndSignals.size(); ++i) {
    struct sigaction current {};
    // A signal the program was started to ignore (nohup, a background job) stays ignored.
    if (sigaction(kEndSignals[i], nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
      continue;
    }
    handled[i] = sigaction(kEndSignals[i], &action, &previousActions[i]) == 0;
  }
  notifier_ = std::make_unique<QSocketNotifier>(readFd_, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &EndSignals::OnReadable);
}

EndSignals::~EndSignals() {
  for (size_t i = 0; i < kEndSignals.size(); ++i) {
    if (handled[i]) sigaction(kEndSignals[i], &previousActions[i], nullptr);
    handled[i] = false;
  }
  endSignalFd.store(-1);
  notifier_.reset();
  if (readFd_ >= 0) close(readFd_);
  if (writeFd_ >= 0) close(writeFd_);
}

void EndSignals::OnReadable() {
  unsigned char numbers[16];
  ssize_t count = 0;
  while ((count = read(readFd_, numbers, sizeof numbers)) > 0) {
    for (ssize_t i = 0; i < count; ++i) emit received(numbers[i]);
  }
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    std::optional<std::string> settingsValue;
    if (argument == "/cleanup") {
      line.cleanup = true;
    } else if (argument == "--help" || argument == "-h") {
      line.help = true;
    } else if (argument == "--version") {
      line.version = true;
    } else if (argument == "--settings") {
      if (i + 1 >= arguments.size()) {
        line.error = "--settings needs a file";
        return line;
      }
      settingsValue = arguments[++i];
    } else if (argument.rfind("--settings=", 0) == 0) {
      settingsValue = argument.substr(std::string_view("--settings=").size());
    } else if (argument == "--language" || argument.rfind("--language=", 0) == 0) {
      std::string value;
      if (argument != "--language") {
        value = argument.substr(std::string_view("--language=").size());
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      }
      line.language = LanguageNamed(value);
      if (!line.language) {
        line.error = "--language needs ja or en";
        return line;
      }
    } else if (argument.rfind("--", 0) == 0) {
      line.error = "unknown option " + argument;
      return line;
    }
    // Anything else is not ours (the desktop may pass more) and changes nothing.
    if (settingsValue) {
      if (settingsValue->empty()) {
        line.error = "--settings needs a file";
        return line;
      }
      std::error_code error;
      const std::filesystem::path absolute = std::filesystem::absolute(*settingsValue, error);
      line.settingsPath = error ? *settingsValue : absolute.lexically_normal().string();
    }
  }
  return line;
}

std::string UsageText(std::string_view programName) {
  std::string text =
      "Usage: " + std::string(programName) + " [--settings FILE] [--language ja|en] [/cleanup]\n";
  text +=
      "Watches and controls a Korvo WiMAX router from the desktop.\n"
      "\n"
      "  --settings FILE  use FILE as the settings file\n"
      "  --language ja|en show the window in Japanese or English (by default as the\n"
      "                   settings dialog says, else as the locale: LANGUAGE, LC_ALL,\n"
      "                   LC_MESSAGES, LANG)\n"
      "  /cleanup         delete the settings file, the password key and the start-up\n"
      "                   entry, then end (nothing happens while the program runs)\n"
      "  --version        print the version and end\n"
      "  -h, --help       print this help and end\n";
  return text;
}

void RunCleanup(const SettingsFiles& files, const Environment& env) {
  // Each deletion is tried whatever became of the others.
  if (!files.profilePath.empty()) std::remove(files.profilePath.c_str());
  if (CurrentKeyStorage() == KeyStorage::Keyring) {
    RemoveUserKey(files.keyPath);
  } else if (!files.keyPath.empty()) {
    std::remove(files.keyPath.c_str());
  }
  const std::string entry = AutostartEntryPath(env);
  if (!entry.empty()) std::remove(entry.c_str());
}

int Application::Run(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  const CommandLine line = ParseCommandLine(arguments);

  const std::string programPath = ProgramPath();
  std::string baseName = ProgramBaseName(programPath.empty() && argc > 0 ? argv[0] : programPath);
  if (baseName.empty()) baseName = std::string(kProgramBaseName);

  if (!line.error.empty()) {
    std::cerr << baseName << ": " << line.error << "\n" << UsageText(baseName);
    return 2;
  }
  if (line.help) {
    std::cout << UsageText(baseName);
    return 0;
  }
  if (line.version) {
    std::cout << kVersionText << '\n';
    return 0;
  }

  // The per-user key of the stored passwords lives in the desktop keyring when there is one.
  SetKeyStorage(KeyStorage::Keyring);
  const Environment env = Environment::FromProcess();
  // Final before anything reads or writes the settings.
  const SettingsFiles files = SettingsFiles::ForUser(baseName, env, line.settingsPath);
  const QString instanceName = ToQString(baseName);
  // Read before Qt's display connection takes DESKTOP_STARTUP_ID out of the environment.
  const InstanceRequest launch = LaunchTokensFromEnvironment();

  if (line.cleanup) {
    // No window: no display needed.
    QCoreApplication app(argc, argv);
    SingleInstance instance(instanceName);
    // Holding the lock, it shows nothing: a start meanwhile waits for it to end.
    switch (instance.ClaimOrHandOver(launch, SingleInstance::Serve::LockOnly)) {
      case SingleInstance::Start::HandedOver:
      case SingleInstance::Start::NoAnswer:
        return 0;  // another instance runs: nothing is deleted
      case SingleInstance::Start::First:
      case SingleInstance::Start::Unavailable:
        break;
    }
    RunCleanup(files, env);
    return 0;
  }

  QApplication app(argc, argv);
  // The installed menu entry's id: Wayland docks and task bars match the window to it.
  QGuiApplication::setDesktopFileName(ToQString(kDesktopAppId));
  // The program ends when the main window ends, not when its last visible window closes
  // (the window may be hidden in the tray while a message box closes).
  QApplication::setQuitOnLastWindowClosed(false);
  // Before the first text is read: the window's texts are read as it is built.
  InstallLanguage(app, ChooseLanguage(line.language, LoadLanguageSetting(files), env.locale));

  // An instance that is ending is waited for; this start then goes on as the instance.
  SingleInstance instance(instanceName);
  const SingleInstance::Start start = instance.ClaimOrHandOver(launch);
  if (start == SingleInstance::Start::HandedOver) return 0;  // it completes the launch
  if (start == SingleInstance::Start::NoAnswer) {
    CompleteLaunchWithoutWindow(launch);
    return 0;
  }
  // Before anything is loaded, so a session end saves as the exit command does.
  auto endSignals = std::make_unique<EndSignals>();

  // The router link needs its hosts before the window loads the settings itself; reading
  // just them opens no password, so the key is looked up once, by the window.
  const RouterHosts hosts = LoadRouterHosts(files);
  RouterClient router(hosts.router_host, hosts.maker_host);
  // The settings file remembers the first router whose status page is read with the
  // passwords; another device at the router's name then gets none.
  auto macs = std::make_shared<StoredRouterMacs>(files.profilePath);
  router.RememberRouters({[macs] { return macs->Read(); },
                          [macs](const std::string& value) { return macs->Write(value); }});
  SystemClock clock;
  QtMessageBoxes messages;
  QtModalRunner modal;
  DesktopUrlOpener urls;
  QtTrayIcon trayIcon;
  ProgramDialogs dialogs(messages, modal);

  WindowServices services;
  services.router = &router;
  services.clock = &clock;
  services.messages = &messages;
  services.modal = &modal;
  services.urls = &urls;
  services.trayIcon = &trayIcon;
  services.dialogs = &dialogs;
  services.settingsFiles = files;
  const char* stateHome = std::getenv("XDG_STATE_HOME");
  services.historyPath = HistoryFilePath(stateHome != nullptr ? stateHome : "", env.home);
  services.updateStartupShortcut = [](bool create) { UpdateStartupShortcut(create); };

  MainWindow window(std::move(services));
  QPointer<MainWindow> shown(&window);
  QObject::connect(
      &instance, &SingleInstance::showRequested, &window, [shown](const InstanceRequest& request) {
        if (shown.isNull()) return;
        ActivateForLaunch(shown.data(), request, [shown] { shown->BringWindowBack(); });
      });
  // Once the window's end has begun, a later start waits for it and starts anew.
  QObject::connect(&window, &QDialog::finished, &instance, &SingleInstance::BeginShutdown);
  // The session ends the program (SIGTERM, SIGHUP, SIGINT): the main window ends as with the
  // exit command, which also closes any dialog or box still open, so position and settings
  // are saved and the icon removed. A later start from now on waits for this one to end.
  // Nobody may be there to answer a box: a save that fails is told on the desktop.
  QObject::connect(endSignals.get(), &EndSignals::received, &window, [shown, &instance] {
    instance.BeginShutdown();
    if (!shown.isNull()) shown->OnEndSignal();
  });
  window.DoModal();
  return 0;
}

}  // namespace korvo
