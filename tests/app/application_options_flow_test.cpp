// The options flows of the main window with the program's own options dialog and router
// link, against the router simulator: a refused command asks for the password once, the
// first administrator password is asked for until the router takes one, one the disk could
// not take is still used for the session, and a new router is accepted in the settings.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <QFile>
#include <atomic>
#include <memory>

#include "app/main_window.h"
#include "app/program_dialogs.h"
#include "base/encodings.h"
#include "dialogs/options_dialog.h"
#include "res/resource_ids.h"
#include "res/string_ids.h"
#include "router/router_client.h"
#include "settings/atomic_file.h"
#include "support/window_harness.h"
#include "tools/router-sim/router_simulator.h"

namespace korvo {
namespace {

using test::ProcessUntil;

std::string RequestLine(const std::string& request) {
  return request.substr(0, request.find("\r\n"));
}

int DiskFull(WriteStep step) {
  return step == WriteStep::Write ? ENOSPC : 0;
}

bool CarriesCredentials(const std::vector<std::string>& requests, const std::string& user,
                        const std::string& password) {
  const std::string credentials = user + ":" + password;
  const std::string auth =
      "Authorization: Basic " + Base64Encode(credentials.data(), credentials.size());
  for (const std::string& r : requests) {
    if (r.find(auth) != std::string::npos) return true;
  }
  return false;
}

class OptionsFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureApplication();
    ASSERT_TRUE(dir.isValid());
    sim::SimulatorOptions options;
    options.rebootSeconds = 0;
    router = std::make_unique<sim::RouterSimulator>(options);
    ASSERT_TRUE(router->Start());
    files.profilePath = dir.filePath(QStringLiteral("KorvoWiMaxTool.ini")).toStdString();
    files.keyPath = dir.filePath(QStringLiteral("secret.key")).toStdString();
    const std::string host = router->hostText();
    QFile ini(QString::fromStdString(files.profilePath));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[router_info]\nconnect_domain=" + host + "\nrouter_host=" + host +
               "\nmaker_host=" + host + "\n")
                  .c_str());
    ini.close();
    link = std::make_unique<RouterClient>(host, host);
  }
  void TearDown() override { SetWriteFaultForTesting(nullptr); }

  void SetAdmin(const std::string& password) {
    sim::RouterState state = router->state();
    state.adminPassword = password;
    router->SetState(state);
  }

  MainWindow& Open() {
    WindowServices services;
    services.router = link.get();
    services.clock = &clock;
    services.messages = &messages;
    services.modal = &modal;
    services.urls = &urls;
    services.trayIcon = &trayIcon;
    services.dialogs = &dialogs;
    services.settingsFiles = files;
    services.updateStartupShortcut = [](bool) {};
    window = std::make_unique<MainWindow>(std::move(services));
    window->OnInitDialog();
    return *window;
  }

  bool Settled() { return window->controller().ActiveRuns() == 0; }

  // The options dialog's next run: `check` sees it as shown, then `password` is typed and
  // the dialog is confirmed with OK.
  void Answer(const std::function<void(OptionsDialog&)>& check, const QString& password) {
    modal.QueueScript([check, password](QDialog& shown) {
      auto* dialog = qobject_cast<OptionsDialog*>(&shown);
      ASSERT_NE(dialog, nullptr);
      if (check) check(*dialog);
      dialog->passwordEdit.setText(password);
      dialog->accept();
    });
  }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const std::string& r : router->requests()) lines.push_back(RequestLine(r));
    return lines;
  }
  size_t Count(const std::string& line) const {
    const std::vector<std::string> lines = Lines();
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
  }

  QTemporaryDir dir;
  SettingsFiles files;
  std::unique_ptr<sim::RouterSimulator> router;
  std::unique_ptr<RouterClient> link;
  test::FakeClock clock;
  ScriptedMessageBoxes messages;
  ScriptedModalRunner modal;
  RecordingUrlOpener urls;
  RecordingTrayIcon trayIcon;
  ProgramDialogs dialogs{messages, modal};
  std::unique_ptr<MainWindow> window;
};

struct RetryCase {
  const char* typed;
  bool rebooted;
};

class RefusedCommandTest : public OptionsFlowTest,
                           public ::testing::WithParamInterface<RetryCase> {};

TEST_P(RefusedCommandTest, AsksForThePasswordOnceAndRepeatsTheCommand) {
  const RetryCase c = GetParam();
  {
    SetAdmin("right");
    MainWindow& w = Open();
    ASSERT_TRUE(ProcessUntil(
        [&] { return Settled() && w.controller().appState().current == AppState::Idle; }));
    router->ClearRequests();

    messages.QueueAnswer(MsgAnswer::Ok);  // "再起動を実行しますか？"
    Answer(
        [](OptionsDialog& d) {
          EXPECT_TRUE(d.retryMode);
          EXPECT_FALSE(d.setupMode);
          EXPECT_TRUE(d.passwordEdit.isEnabled());
          EXPECT_TRUE(d.addressEdit.isEnabled());
        },
        QString::fromUtf8(c.typed));
    w.controller().OnButton(IDC_REBOOT);
    // Refused, asked, run again: two reads of the command page.
    ASSERT_TRUE(ProcessUntil([&] {
      return Count("GET /index.cgi/info_btn HTTP/1.0") >= 2 && Settled() &&
             w.controller().appState().current != AppState::Polling;
    }));
    test::ProcessPending();

    EXPECT_EQ(messages.ShownIds(), (std::vector<int>{110, 165}));
    EXPECT_EQ(modal.Runs(), std::vector<QString>{QStringLiteral("OptionsDialog")});
    EXPECT_EQ(w.controller().settings().connect_rt_pw, c.typed);
    EXPECT_EQ(Count("GET /index.cgi/info_btn HTTP/1.0"), 2u);
    EXPECT_EQ(Count("POST /index.cgi/info_btn_reboot HTTP/1.1"), c.rebooted ? 1u : 0u);
    // The second try carried the typed password.
    const std::vector<std::string> requests = router->requests();
    const std::string credentials = "admin:" + std::string(c.typed);
    const std::string auth =
        "Authorization: Basic " + Base64Encode(credentials.data(), credentials.size());
    bool sent = false;
    for (const std::string& r : requests) sent = sent || r.find(auth) != std::string::npos;
    EXPECT_TRUE(sent);
    if (!c.rebooted) {
      // Refused again: no second prompt, the command failed and polling goes on.
      EXPECT_EQ(w.controller().appState().current, AppState::Idle);
      EXPECT_FALSE(w.controller().runs().pendingCommands.at(WorkerOperation::Reboot).retried);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Typed, RefusedCommandTest,
                         ::testing::Values(RetryCase{"right", true},
                                           RetryCase{"still-wrong", false}));

TEST_F(OptionsFlowTest, FirstAdministratorPasswordIsAskedUntilTheRouterTakesIt) {
  SetAdmin("");  // the router shows its password setup page
  Answer(
      [this](OptionsDialog& d) {
        EXPECT_TRUE(d.setupMode);
        EXPECT_FALSE(d.addressEdit.isEnabled());
        EXPECT_TRUE(d.passwordEdit.isEnabled());
        router->SetFault(sim::Fault::Status500);  // this attempt fails
      },
      QStringLiteral("first-try"));
  Answer(
      [this](OptionsDialog& d) {
        EXPECT_TRUE(d.setupMode);
        EXPECT_EQ(d.passwordEdit.text(), QString());  // the old password back in place
        router->SetFault(sim::Fault::None);
      },
      QStringLiteral("Fresh-pw_9"));
  MainWindow& w = Open();
  ASSERT_TRUE(ProcessUntil([&] {
    return modal.Runs().size() == 2 && !w.controller().dialogs().optionsOpen && Settled() &&
           w.controller().appState().current == AppState::Idle;
  }));

  EXPECT_EQ(router->state().adminPassword, "Fresh-pw_9");
  EXPECT_EQ(messages.ShownIds(), (std::vector<int>{151, 157}));
  EXPECT_FALSE(w.controller().dialogs().setupMode);
  // Saved at once, protected, and read back as set.
  QFile ini(QString::fromStdString(files.profilePath));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  const QByteArray text = ini.readAll();
  EXPECT_FALSE(text.contains("Fresh-pw_9"));
  EXPECT_TRUE(text.contains("connect_rt_pw=enc1:"));
  EXPECT_EQ(LoadSettings(files, 0, 0).connect_rt_pw, "Fresh-pw_9");
  // The poll after the setup reads the status page.
  EXPECT_EQ(Lines().back(), "GET /index.cgi/info_remote_main HTTP/1.0");
}

TEST_F(OptionsFlowTest, NewPasswordTheDiskCouldNotTakeIsUsedForTheSessionAndSavedAtTheExit) {
  SetAdmin("");
  Answer([](OptionsDialog& d) { EXPECT_TRUE(d.setupMode); }, QStringLiteral("Fresh-pw_9"));
  SetWriteFaultForTesting(&DiskFull);
  MainWindow& w = Open();
  ASSERT_TRUE(ProcessUntil([&] {
    return modal.Runs().size() == 1 && !w.controller().dialogs().optionsOpen && Settled();
  }));

  // The router took it; the file did not, and the user was told so (キャンセル: not again).
  EXPECT_EQ(router->state().adminPassword, "Fresh-pw_9");
  EXPECT_EQ(messages.ShownIds(), (std::vector<int>{151, 179}));
  QFile ini(QString::fromStdString(files.profilePath));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  EXPECT_FALSE(ini.readAll().contains("connect_rt_pw"));
  ini.close();

  // A command authenticates with it.
  w.controller().OnButton(IDC_RELOAD);
  ASSERT_TRUE(ProcessUntil(
      [&] { return Settled() && w.controller().appState().current == AppState::Idle; }));
  router->ClearRequests();
  messages.QueueAnswer(MsgAnswer::Ok);  // "再起動を実行しますか？"
  w.controller().OnButton(IDC_REBOOT);
  ASSERT_TRUE(ProcessUntil(
      [&] { return Count("POST /index.cgi/info_btn_reboot HTTP/1.1") == 1 && Settled(); }));
  EXPECT_TRUE(CarriesCredentials(router->requests(), "admin", "Fresh-pw_9"));

  // With room again, the exit saves it.
  SetWriteFaultForTesting(nullptr);
  w.OnCommand(ID_EXIT);
  window.reset();
  EXPECT_EQ(LoadSettings(files, 0, 0).connect_rt_pw, "Fresh-pw_9");
  EXPECT_EQ(messages.ShownIds(), (std::vector<int>{151, 179, 110}));
}

// A link whose peer is the device the test names, remembering routers in the settings file as
// the program's link does.
class DeviceLink : public RouterClient {
 public:
  using RouterClient::RouterClient;
  std::atomic<bool> portal{false};  // a captive portal answers, else the router

 protected:
  NextHop PeerNextHop(const sockaddr_in&) override {
    return NextHop{NextHop::Kind::Device, portal ? "02:00:5e:00:00:99" : "02:00:5e:00:00:0a", 0};
  }
};

class LoopbackName : public Resolver {
 public:
  std::optional<uint32_t> ResolveIpv4(const std::string&, uint16_t) override {
    return htonl(INADDR_LOOPBACK);
  }
};

// The first router is remembered; another device at its name gets nothing and is told once;
// ticking 新しいルーターを登録する lets the next device in and remembers it too.
TEST_F(OptionsFlowTest, AnotherDeviceIsToldAndANewRouterAcceptedInTheSettings) {
  SetAdmin("secret");
  const std::string host = "korvo.setup:" + std::to_string(router->port());
  ASSERT_TRUE(WriteFileAtomically(
      files.profilePath, "[router_info]\nconnect_domain=" + host + "\nrouter_host=" + host + "\n",
      0600));
  auto device = std::make_unique<DeviceLink>(host, host, std::make_shared<LoopbackName>());
  DeviceLink& peer = *device;
  auto macs = std::make_shared<StoredRouterMacs>(files.profilePath);
  device->RememberRouters({[macs] { return macs->Read(); },
                           [macs](const std::string& value) { return macs->Write(value); }});
  link = std::move(device);
  MainWindow& w = Open();
  ASSERT_TRUE(ProcessUntil([&] { return !macs->Read().empty() && Settled(); }));
  EXPECT_EQ(macs->Read(), "02:00:5e:00:00:0a");

  peer.portal = true;
  router->ClearRequests();
  for (int poll = 0; poll < 2; ++poll) {
    w.controller().OnButton(IDC_RELOAD);
    ASSERT_TRUE(ProcessUntil(
        [&] { return Settled() && w.controller().appState().current == AppState::Idle; }));
  }
  EXPECT_TRUE(router->requests().empty());
  const std::vector<ScriptedMessageBoxes::Shown> told = messages.ShownBoxes();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].stringId, kMsgOtherRouter);
  EXPECT_EQ(told[0].args,
            (std::vector<std::string>{"korvo.setup", "127.0.0.1", "02:00:5e:00:00:99"}));

  modal.QueueScript([](QDialog& shown) {
    auto* dialog = qobject_cast<OptionsDialog*>(&shown);
    ASSERT_NE(dialog, nullptr);
    dialog->GetDlgItem(OptionsDialog::IDC_ACCEPT_NEW_ROUTER)->setProperty("checked", true);
    dialog->accept();
  });
  w.OnCommand(ID_OPTIONS);
  ASSERT_TRUE(ProcessUntil(
      [&] { return macs->Read() == "02:00:5e:00:00:99,02:00:5e:00:00:0a" && Settled(); }));
  EXPECT_FALSE(w.controller().settings().accept_new_router);
  EXPECT_FALSE(router->requests().empty());
}

}  // namespace
}  // namespace korvo
