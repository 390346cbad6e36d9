// The real main window with the real router client against a misbehaving router: while a run
// hangs in the router the window answers, nothing wakes it meanwhile and its notice bar reads
// as it should,
// each run ends within the client's time-outs with its notice, polling comes back by itself
// once the router behaves, and the settings file is written only when the window ends.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include <QPushButton>
#include <QTimer>

#include "controls/antenna_indicator.h"
#include "controls/battery_indicator.h"
#include "controls/notice_bar.h"
#include "res/resource_ids.h"
#include "router/router_client.h"
#include "settings/app_settings.h"
#include "support/window_harness.h"
#include "tools/router-sim/router_simulator.h"

namespace korvo {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Whole seconds that move only when told; counts how often it is read. While a run hangs in
// the router nothing but a tick of the window would read it.
class CountingClock : public Clock {
 public:
  int64_t Now() override {
    reads_.fetch_add(1);
    return now_.load();
  }
  void Advance(int64_t seconds) { now_.fetch_add(seconds); }
  int Reads() const { return reads_.load(); }

 private:
  std::atomic<int64_t> now_{1'700'000'000};
  std::atomic<int> reads_{0};
};

// The real client, watched: how many operations began and what each returned.
class WatchedRouter : public RouterOperations {
 public:
  explicit WatchedRouter(RouterOperations& inner) : inner_(inner) {}

  LinkResult FetchStatus(PageKind page, const std::optional<std::string>& host,
                         const std::string& user, const SecretString& password,
                         RouterStatus* status) override {
    return Watch([&] { return inner_.FetchStatus(page, host, user, password, status); });
  }
  LinkResult SendCommand(const std::string& remoteUser, const SecretString& remotePassword,
                         const SecretString& adminPassword, CommandKind kind) override {
    return Watch(
        [&] { return inner_.SendCommand(remoteUser, remotePassword, adminPassword, kind); });
  }
  LinkResult SetAdminPassword(const SecretString& newPassword) override {
    return Watch([&] { return inner_.SetAdminPassword(newPassword); });
  }
  LinkResult CheckInternet() override {
    return Watch([&] { return inner_.CheckInternet(); });
  }

  size_t Begun() {
    std::lock_guard<std::mutex> guard(mutex_);
    return begun_;
  }
  std::vector<LinkResult> Results() {
    std::lock_guard<std::mutex> guard(mutex_);
    return results_;
  }

 private:
  template <class Call>
  LinkResult Watch(Call call) {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      ++begun_;
    }
    const LinkResult result = call();
    std::lock_guard<std::mutex> guard(mutex_);
    results_.push_back(result);
    return result;
  }

  RouterOperations& inner_;
  std::mutex mutex_;
  size_t begun_ = 0;
  std::vector<LinkResult> results_;
};

struct FaultCase {
  const char* name;
  sim::Fault fault;
  LinkResult poll;
  bool hangs;  // the exchange waits on the router for seconds
};

void PrintTo(const FaultCase& fault, std::ostream* os) {
  *os << fault.name;
}

const FaultCase kFaultCases[] = {
    {"Refused", sim::Fault::Refuse, kLinkNoConnection, false},
    {"ClosedAtOnce", sim::Fault::CloseAtOnce, kLinkBadStatus, false},
    {"ResetMidPage", sim::Fault::ResetMidPage, kLinkReceiveFailed, false},
    {"NoStatusLine", sim::Fault::NoStatusLine, kLinkBadStatus, false},
    {"Status500", sim::Fault::Status500, kLinkBadStatus, false},
    {"OneBytePerSecond", sim::Fault::Drip, kLinkReceiveFailed, true},
    {"SilentAfterAccept", sim::Fault::Silent, kLinkReceiveFailed, true},
    {"EndlessPage", sim::Fault::Endless, kLinkPageUnusable, false},
    {"UndecodableBytes", sim::Fault::Undecodable, kLinkPageUnusable, false},
    {"LinesOf5000Bytes", sim::Fault::LongLines, kLinkOk, false},
};

struct FileStamp {
  std::string bytes;
  std::filesystem::file_time_type mtime;
  bool operator==(const FileStamp&) const = default;
};

FileStamp Stamp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::string(std::istreambuf_iterator<char>(in), {}),
          std::filesystem::last_write_time(path)};
}

class MainWindowHostile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(simulator.Start());
    sim::RouterState state = simulator.state();
    state.adminPassword = "admin-pw";
    simulator.SetState(state);
    client = std::make_unique<RouterClient>(simulator.hostText(), simulator.hostText());
    router = std::make_unique<WatchedRouter>(*client);

    files.profilePath = h.dir.filePath(QStringLiteral("KorvoWiMaxTool.ini")).toStdString();
    files.keyPath = h.dir.filePath(QStringLiteral("secret.key")).toStdString();
    AppSettings settings = LoadSettings(files, 1024, 768);
    settings.connect_domain = simulator.hostText();
    settings.connect_rt_pw = "admin-pw";
    settings.reload_cycle = 1000;
    ASSERT_TRUE(SaveSettings(files, settings));
    ASSERT_EQ(settings.connect_user, state.remoteUser);
    before = Stamp(files.profilePath);
  }

  // The window goes first: its runs use the router and the clock.
  void TearDown() override { h.window.reset(); }

  MainWindow& Open() {
    WindowServices services;
    services.router = router.get();
    services.clock = &clock;
    services.messages = &h.messages;
    services.modal = &h.modal;
    services.urls = &h.urls;
    services.trayIcon = &h.trayIcon;
    services.dialogs = &h.dialogs;
    services.settingsFiles = files;
    services.updateStartupShortcut = [](bool) {};
    h.window = std::make_unique<MainWindow>(std::move(services));
    h.window->OnInitDialog();
    return *h.window;
  }

  Controller& controller() { return h.window->controller(); }
  NoticeBar& noticeBar() { return *h.window->GetDlgItemAs<NoticeBar>(IDC_NOTICE); }
  bool NoticeIs(int notice) {
    return controller().noticeIndex() == notice &&
           noticeBar().text == QString::fromStdString(controller().NoticeText(notice));
  }

  // Runs the window until the run that began as operation `runs` + 1 has ended and its steps
  // have run, checking on the way that while it is in the router the window answers and
  // nothing wakes it to look at the time: with a poll running, no tick is due.
  LinkResult AwaitRun(size_t runs, bool hangs) {
    EXPECT_TRUE(test::ProcessUntil([&] { return router->Begun() > runs; }));
    if (hangs) {
      const int reads = clock.Reads();
      bool answered = false;
      // Longer than the one-second tick's period; the hang lasts for seconds.
      QTimer::singleShot(1500, h.window.get(), [&] { answered = true; });
      EXPECT_TRUE(test::ProcessUntil([&] { return answered || router->Results().size() > runs; }));
      EXPECT_TRUE(answered) << "the window answers while the run is in the router";
      EXPECT_EQ(router->Results().size(), runs) << "the run is still in the router";
      EXPECT_EQ(clock.Reads(), reads) << "no tick comes while only the poll is awaited";
      EXPECT_TRUE(NoticeIs(1));
    }
    const auto giveUp = steady_clock::now() + milliseconds(kConnectTimeoutMs + kPageReadTimeoutMs +
                                                           kReceiveTimeoutMs + 10000);
    while (!(router->Results().size() > runs && controller().ActiveRuns() == 0)) {
      if (steady_clock::now() > giveUp) {
        ADD_FAILURE() << "a run did not end within the client's time-outs";
        simulator.Stop();
        break;
      }
      test::ProcessUntil(
          [&] { return router->Results().size() > runs && controller().ActiveRuns() == 0; });
    }
    test::ProcessPending();
    const std::vector<LinkResult> results = router->Results();
    return results.size() > runs ? results[runs] : kLinkOk;
  }

  // The poll interval passes: the tick, armed for that second, starts a poll by itself.
  LinkResult NextPoll(bool hangs) {
    const size_t runs = router->Results().size();
    clock.Advance(2);
    return AwaitRun(runs, hangs);
  }

  bool ValuesShown() {
    const Battery& battery = h.window->GetDlgItemAs<BatteryIndicator>(IDC_BATTERY)->model();
    const RadioAntenna& antenna = h.window->GetDlgItemAs<AntennaIndicator>(IDC_ANTENNA)->model();
    return !battery.unavailable && battery.percent == 80 && !antenna.unavailable &&
           controller().presentation().detailLines[3] == "ファームウェアバージョン： 2.3.1";
  }

  test::WindowHarness h;
  sim::RouterSimulator simulator;
  std::unique_ptr<RouterClient> client;
  std::unique_ptr<WatchedRouter> router;
  CountingClock clock;
  SettingsFiles files;
  FileStamp before;
};

class MainWindowHostileTest : public MainWindowHostile,
                              public ::testing::WithParamInterface<FaultCase> {};

TEST_P(MainWindowHostileTest, StaysResponsiveAndRecovers) {
  const FaultCase& fault = GetParam();
  const bool fails = fault.poll != kLinkOk;
  simulator.SetFault(fault.fault);
  Open();

  EXPECT_EQ(AwaitRun(0, fault.hangs), fault.poll);
  EXPECT_TRUE(NoticeIs(fails ? 4 : 0));
  EXPECT_EQ(ValuesShown(), !fails);

  simulator.SetFault(sim::Fault::None);
  ASSERT_EQ(NextPoll(false), kLinkOk);
  EXPECT_TRUE(NoticeIs(0));
  EXPECT_TRUE(ValuesShown());

  simulator.SetFault(fault.fault);
  EXPECT_EQ(NextPoll(fault.hangs), fault.poll);
  EXPECT_TRUE(NoticeIs(fails ? 3 : 0));
  EXPECT_TRUE(ValuesShown()) << "the last values stay";

  simulator.SetFault(sim::Fault::None);
  ASSERT_EQ(NextPoll(false), kLinkOk);
  EXPECT_TRUE(NoticeIs(0));
  EXPECT_TRUE(h.messages.ShownIds().empty());

  // Nothing was written while the window ran; its end saves the same settings.
  EXPECT_TRUE(Stamp(files.profilePath) == before);
  h.window.reset();
  const AppSettings saved = LoadSettings(files, 1024, 768);
  EXPECT_EQ(saved.connect_domain, simulator.hostText());
  EXPECT_EQ(saved.connect_rt_pw, "admin-pw");
  EXPECT_EQ(saved.reload_cycle, 1000);
}

TEST_F(MainWindowHostile, RebootThatNeverComesBack) {
  Open();
  ASSERT_EQ(AwaitRun(0, false), kLinkOk);
  simulator.SetRebootNeverReturns(true);
  h.messages.QueueAnswer(MsgAnswer::Ok);  // question 110
  auto* reboot = qobject_cast<QPushButton*>(h.window->GetDlgItem(IDC_REBOOT));
  ASSERT_NE(reboot, nullptr);
  ASSERT_TRUE(reboot->isEnabled());
  reboot->click();
  EXPECT_EQ(AwaitRun(1, false), kLinkOk);
  EXPECT_TRUE(NoticeIs(7));

  // After its minute the reboot settles, and the polls find nobody listening. The clock is
  // moved on a minute at once: to the window that is a calendar set, which its tick timer
  // reports at once.
  clock.Advance(Controller::RebootSettleSeconds + 1);
  controller().OnTimer(kTimerSecond);
  EXPECT_EQ(NextPoll(false), kLinkNoConnection);
  EXPECT_TRUE(NoticeIs(3));
  EXPECT_TRUE(ValuesShown());

  simulator.SetRebootNeverReturns(false);
  ASSERT_EQ(NextPoll(false), kLinkOk);
  EXPECT_TRUE(NoticeIs(0));
  EXPECT_TRUE(Stamp(files.profilePath) == before);
}

INSTANTIATE_TEST_SUITE_P(EveryFault, MainWindowHostileTest, ::testing::ValuesIn(kFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace korvo
