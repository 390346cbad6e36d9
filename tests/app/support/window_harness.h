// The main window's test harness: a scripted router, a settable clock, a temporary settings
// folder and a main window wired to recorders and scripted answers (the application object
// and event waiting are support/qt_app.h).
#pragma once

#include <QDialog>
#include <QTemporaryDir>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/window_services.h"
#include "controller/view.h"
#include "platform/message_box.h"
#include "platform/modal_runner.h"
#include "platform/tray_icon.h"
#include "platform/url_opener.h"
#include "router/link_failure.h"
#include "router/router_operations.h"
#include "support/qt_app.h"

namespace korvo::test {

class FakeClock : public Clock {
 public:
  int64_t Now() override { return now_.load(); }
  void Advance(int64_t seconds) { now_.fetch_add(seconds); }

 private:
  std::atomic<int64_t> now_{1'700'000'000};
};

// Router operations with scripted results (kLinkOk when a queue is empty). Safe from the
// worker threads.
class ScriptedRouter : public RouterOperations {
 public:
  LinkResult FetchStatus(PageKind page, const std::optional<std::string>& host,
                         const std::string& user, const SecretString& password,
                         RouterStatus* status) override;
  LinkResult SendCommand(const std::string& remoteUser, const SecretString& remotePassword,
                         const SecretString& adminPassword, CommandKind kind) override;
  LinkResult SetAdminPassword(const SecretString& newPassword) override;
  LinkResult CheckInternet() override;

  void PushFetch(LinkResult result);
  void PushCommand(LinkResult result);
  void PushPassword(LinkResult result);
  // With why it failed, as the router link records it on the calling thread.
  void PushFetch(LinkResult result, const LinkFailure& failure);
  void PushCommand(LinkResult result, const LinkFailure& failure);
  void SetStatus(const RouterStatus& status);
  // Calls as "fetch", "command 0", "password NEW", "check", in order.
  std::vector<std::string> Calls() const;
  size_t Count(const std::string& prefix) const;
  // The administrator password each command was given, in order.
  std::vector<std::string> CommandPasswords() const;

 private:
  struct Scripted {
    LinkResult result;
    LinkFailure failure;
  };
  LinkResult Take(std::deque<Scripted>& queue, std::string call);

  mutable std::mutex mutex_;
  std::deque<Scripted> fetch_, command_, password_;
  std::vector<std::string> commandPasswords_;
  RouterStatus status_;
  std::vector<std::string> calls_;
};

// A status with plausible values: WiMAX, radio level 5, battery 8 bars at 80 %.
RouterStatus MakeStatus(int32_t batteryBars = 8, int32_t batteryPercent = 80,
                        int32_t connectionType = 2, int32_t radioLevel = 5);

// Options and About dialogs as plain dialogs; scripts of the modal runner fill the record.
class TestDialogs : public WindowDialogs {
 public:
  struct OptionsRun {
    AppSettings record;  // as handed to the dialog
    bool setupMode;
    bool retryMode;
  };

  std::unique_ptr<QDialog> CreateOptionsDialog(QWidget* parent, AppSettings& record, bool setupMode,
                                               bool retryMode) override;
  std::unique_ptr<QDialog> CreateAboutDialog(QWidget* parent) override;

  // The record of the options dialog being run (for scripts).
  AppSettings* current = nullptr;
  std::vector<OptionsRun> optionsRuns;
  int aboutRuns = 0;
};

// One main window with everything it talks to.
struct WindowHarness {
  // `ini`: lines written to the settings file before the window reads it.
  explicit WindowHarness(const std::string& ini = "");
  ~WindowHarness();

  // Constructs the window and runs its initialisation (the first poll starts).
  MainWindow& Open();
  // Waits until no worker run is left and the posted steps have run.
  bool Settle();
  // The settings file's text.
  std::string IniText() const;
  // A shortcut: accept the next options dialog after `edit` changed its record.
  void AcceptOptions(const std::function<void(AppSettings&)>& edit = {});
  void CancelOptions();

  QTemporaryDir dir;
  FakeClock clock;
  ScriptedRouter router;
  ScriptedMessageBoxes messages;
  ScriptedModalRunner modal;
  RecordingUrlOpener urls;
  RecordingTrayIcon trayIcon;
  // Set before Open(): the icon the window gets instead of the recorder.
  TrayIcon* otherTrayIcon = nullptr;
  TestDialogs dialogs;
  std::vector<bool> startupShortcut;  // every create (true) or remove (false)
  std::string historyPath;            // set before Open(); empty: history in memory only
  // Set before Open(): whether a minimise took effect, as the window system would answer.
  std::function<bool(const QWidget&)> minimizeTookEffect;
  std::unique_ptr<MainWindow> window;
};

}  // namespace korvo::test
