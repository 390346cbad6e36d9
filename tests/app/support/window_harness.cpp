/*
 * Gives window tests a real MainWindow whose surroundings are scripted or recorded. A test fills
 * the result queues and the status, calls Open(), lets Settle() wait out the worker runs, then
 * reads back the recorded calls, passwords and settings text. Router operations go through Take(),
 * which logs the call and picks its result. One mutex guards the queues, logs and status, because
 * workers use them while the test thread pushes and reads. Dialog answers are queued beforehand
 * and run when a dialog is shown modally.
 */
#include "window_harness.h"

#include <QFile>
#include <QWidget>

namespace korvo::test {

// Logs the call and takes its result under one lock, so concurrent callers cannot get the same
// entry. An empty queue gives kLinkOk with a blank failure, which also replaces what an earlier
// failed call left on this thread.
LinkResult ScriptedRouter::Take(std::deque<Scripted>& queue, std::string call) {
  std::lock_guard<std::mutex> guard(mutex_);
  calls_.push_back(std::move(call));
  Scripted next{kLinkOk, {}};
  if (!queue.empty()) {
    next = queue.front();
    queue.pop_front();
  }
  // As RouterClient does: every operation leaves this thread's record of why it failed.
  SetLastLinkFailure(next.failure);
  return next.result;
}

LinkResult ScriptedRouter::FetchStatus(PageKind, const std::optional<std::string>&,
                                       const std::string&, const SecretString&,
                                       RouterStatus* status) {
  const LinkResult result = Take(fetch_, "fetch");
  // A scripted failure leaves the caller's status untouched.
  if (result == kLinkOk && status != nullptr) {
    std::lock_guard<std::mutex> guard(mutex_);
    *status = status_;
  }
  return result;
}

LinkResult ScriptedRouter::SendCommand(const std::string&, const SecretString&,
                                       const SecretString& adminPassword, CommandKind kind) {
  {
    // This scope must end before Take(), which locks the same non-recursive mutex. Storing the
    // password first means that a test seeing the command in Calls() also finds its password.
    std::lock_guard<std::mutex> guard(mutex_);
    commandPasswords_.emplace_back(adminPassword.view());
  }
  return Take(command_, "command " + std::to_string(static_cast<int>(kind)));
}

LinkResult ScriptedRouter::SetAdminPassword(const SecretString& newPassword) {
  return Take(password_, "password " + std::string(newPassword.view()));
}

LinkResult ScriptedRouter::CheckInternet() {
  // No queue exists for this call, so it is logged and gives kLinkOk.
  std::deque<Scripted> none;
  return Take(none, "check");
}

void ScriptedRouter::PushFetch(LinkResult result) {
  PushFetch(result, {});
}

void ScriptedRouter::PushCommand(LinkResult result) {
  PushCommand(result, {});
}

void ScriptedRouter::PushPassword(LinkResult result) {
  std::lock_guard<std::mutex> guard(mutex_);
  password_.push_back({result, {}});
}

void ScriptedRouter::PushFetch(LinkResult result, const LinkFailure& failure) {
  std::lock_guard<std::mutex> guard(mutex_);
  fetch_.push_back({result, failure});
}

void ScriptedRouter::PushCommand(LinkResult result, const LinkFailure& failure) {
  std::lock_guard<std::mutex> guard(mutex_);
  command_.push_back({result, failure});
}

void ScriptedRouter::SetStatus(const RouterStatus& status) {
  std::lock_guard<std::mutex> guard(mutex_);
  status_ = status;
}

std::vector<std::string> ScriptedRouter::Calls() const {
  std::lock_guard<std::mutex> guard(mutex_);
  // Copied under the lock, so the test can walk the list while workers add to it.
  return calls_;
}

std::vector<std::string> ScriptedRouter::CommandPasswords() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return commandPasswords_;
}

size_t ScriptedRouter::Count(const std::string& prefix) const {
  std::lock_guard<std::mutex> guard(mutex_);
  size_t count = 0;
  // rfind from position 0 matches only at the start: "command" counts "command 0" and "command 1"
  // alike.
  for (const std::string& call : calls_) count += call.rfind(prefix, 0) == 0 ? 1 : 0;
  return count;
}

RouterStatus MakeStatus(int32_t batteryBars, int32_t batteryPercent, int32_t connectionType,
                        int32_t radioLevel) {
  RouterStatus s;
  s.firmware_version = "2.3.1";
  s.firmware_update = 0;
  s.battery_bars = batteryBars;
  s.battery_percent = batteryPercent;
  s.connection_type = connectionType;
  // Stays the same whatever connectionType is passed; tests change such fields on the returned
  // copy.
  s.connection_text = "WiMAX";
  s.radio_level = radioLevel;
  s.wan_address = "10.64.12.7";
  s.domain_name = "wimax.example.ne.jp";
  s.wifi_wan_link = "有効";
  return s;
}

std::unique_ptr<QDialog> TestDialogs::CreateOptionsDialog(QWidget* parent, AppSettings& record,
                                                          bool setupMode, bool retryMode) {
  // Stores a copy, so later edits by a script do not alter what was recorded.
  optionsRuns.push_back({record, setupMode, retryMode});
  current = &record;
  auto dialog = std::make_unique<QDialog>(parent);
  dialog->setObjectName(QStringLiteral("OptionsDialog"));
  // The record belongs to the caller, so the pointer is dropped with the dialog.
  QObject::connect(dialog.get(), &QObject::destroyed, [this] { current = nullptr; });
  return dialog;
}

std::unique_ptr<QDialog> TestDialogs::CreateAboutDialog(QWidget* parent) {
  ++aboutRuns;
  auto dialog = std::make_unique<QDialog>(parent);
  dialog->setObjectName(QStringLiteral("AboutDialog"));
  return dialog;
}

WindowHarness::WindowHarness(const std::string& ini) {
  EnsureApplication();
  // With an empty text no file is created, and the window starts without one.
  if (!ini.empty()) {
    QFile file(dir.filePath(QStringLiteral("KorvoWiMaxTool.ini")));
    if (file.open(QIODevice::WriteOnly)) file.write(ini.data(), static_cast<qint64>(ini.size()));
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  }
  router.SetStatus(MakeStatus());
}

WindowHarness::~WindowHarness() {
  // The window holds pointers to the other members, so it goes before them.
  window.reset();
}

MainWindow& WindowHarness::Open() {
  WindowServices services;
  services.router = &router;
  services.clock = &clock;
  services.messages = &messages;
  services.modal = &modal;
  services.urls = &urls;
  // Read once here, like historyPath and minimizeTookEffect; setting them after Open() does not
  // reach this window.
  services.trayIcon = otherTrayIcon != nullptr ? otherTrayIcon : &trayIcon;
  services.dialogs = &dialogs;
  services.settingsFiles.profilePath =
      dir.filePath(QStringLiteral("KorvoWiMaxTool.ini")).toStdString();
  services.settingsFiles.keyPath = dir.filePath(QStringLiteral("secret.key")).toStdString();
  services.updateStartupShortcut = [this](bool create) { startupShortcut.push_back(create); };
  services.historyPath = historyPath;
  services.minimizeTookEffect = minimizeTookEffect;
  window = std::make_unique<MainWindow>(std::move(services));
  window->OnInitDialog();
  return *window;
}

bool WindowHarness::Settle() {
  // ProcessPending() runs only if the wait succeeded; the comma then yields true. Open() must have
  // been called.
  return ProcessUntil([this] { return window->controller().ActiveRuns() == 0; }) &&
         (ProcessPending(), true);
}

std::string WindowHarness::IniText() const {
  QFile file(dir.filePath(QStringLiteral("KorvoWiMaxTool.ini")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

void WindowHarness::AcceptOptions(const std::function<void(AppSettings&)>& edit) {
  // Captures `edit` by value, since the script runs after this method has returned.
  modal.QueueScript([this, edit](QDialog& dialog) {
    if (edit && dialogs.current != nullptr) edit(*dialogs.current);
    dialog.accept();
  });
}

void WindowHarness::CancelOptions() {
  modal.QueueScript([](QDialog& dialog) { dialog.reject(); });
}

}  // namespace korvo::test
