// What the main window tells when it cannot do what the user expects: a save that failed (in
// the options flow, at the exit, at an end nobody answers), a stored password whose key cannot
// be used, and a router name that resolved outside the local network.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QSignalSpy>
#include <atomic>
#include <cerrno>
#include <system_error>

#include "res/resource_ids.h"
#include "res/strings.h"
#include "settings/atomic_file.h"
#include "support/window_harness.h"

namespace korvo {
namespace {

using test::ProcessPending;
using test::ProcessUntil;
using test::WindowHarness;
using Shown = ScriptedMessageBoxes::Shown;

// No periodic poll: every poll in these tests is started by the test.
const std::string kManualPolls = "[application_info]\nreload_cycle=-1\n";

// The step of every settings write that fails now, and its errno (0: none fails).
std::atomic<WriteStep> faultStep{WriteStep::Write};
std::atomic<int> faultError{0};

// Installed by address, so it captures nothing and reads its choice from the two globals. After
// FailWrites(WriteStep::Rename, EPERM), a call for Write returns 0 and goes on, while a call for
// Rename returns EPERM.
int InjectedFault(WriteStep step) {
  return step == faultStep.load() ? faultError.load() : 0;
}

// The fault is not used up by one write: it stays until WritesWork or another call here. A retry
// therefore fails again unless something clears it first.
void FailWrites(WriteStep step, int error) {
  faultStep = step;
  faultError = error;
}

// Only the error is cleared. With it at 0, InjectedFault returns 0 for whatever step is still
// stored.
void WritesWork() {
  faultError = 0;
}

std::string Text(int id) {
  return std::string(LoadString(id));
}

// The wording comes from the C++ library, so the expected text is computed rather than written
// out.
std::string ErrorText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// These must stay the paths the harness gives the window: tests write settings here before Open,
// read them back afterwards and compare the paths with the boxes' arguments.
SettingsFiles FilesOf(const WindowHarness& h) {
  return {h.dir.filePath(QStringLiteral("KorvoWiMaxTool.ini")).toStdString(),
          h.dir.filePath(QStringLiteral("secret.key")).toStdString()};
}

// The result is queued before the worker starts, so that the run finds it. The return value tells
// whether the window settled, hence the ASSERT_TRUE around each call.
bool Poll(WindowHarness& h, LinkResult result = kLinkOk, const LinkFailure& failure = {}) {
  h.router.PushFetch(result, failure);
  h.window->controller().StartWorker(WorkerOperation::StatusPoll);
  return h.Settle();
}

// Returns copies in the order shown, so a result does not grow with later boxes; a test that shows
// more has to ask again.
std::vector<Shown> BoxesWithId(const WindowHarness& h, int id) {
  std::vector<Shown> found;
  for (const Shown& shown : h.messages.ShownBoxes()) {
    if (shown.stringId == id) found.push_back(shown);
  }
  return found;
}

class MainWindowFailuresTest : public testing::Test {
 protected:
  // The fault lives in globals that outlast a test, and some tests end with it set. It is cleared
  // before the hook goes in, so each test starts with working writes.
  void SetUp() override {
    WritesWork();
    SetWriteFaultForTesting(&InjectedFault);
  }
  // The hook belongs to the process, not to the fixture; left in place it would reach tests that
  // know nothing of it.
  void TearDown() override { SetWriteFaultForTesting(nullptr); }
};

// The refused first poll leads to box 151, then to the options dialog and the save. That save
// fails, box 179 is answered Retry, and the second try writes the file and lets the next poll
// start.
TEST_F(MainWindowFailuresTest, SetupModeSaveThatFailsNamesTheFileAndCauseAndSavesWhenTriedAgain) {
  WindowHarness h(kManualPolls);
  const SettingsFiles files = FilesOf(h);
  h.router.PushFetch(kLinkRefused);  // no administrator password yet: set-up mode
  // Prepared before Open, because the dialog is run by the window itself after the first poll, not
  // by a call in this test.
  h.AcceptOptions([](AppSettings& record) { record.connect_rt_pw = "Fresh-pw_9"; });
  FailWrites(WriteStep::Write, ENOSPC);
  // Room is made while the box waits; the user then saves again.
  h.messages.OnShow([](const Shown& shown) {
    // Box 151 comes first, so the id has to be checked: clearing the fault there would let the
    // first save succeed, and 179 would never show.
    if (shown.stringId == 179) WritesWork();
  });
  h.messages.QueueAnswer(MsgAnswer::Ok);     // 151, the password is to be set
  h.messages.QueueAnswer(MsgAnswer::Retry);  // the failed save
  MainWindow& w = h.Open();
  ASSERT_TRUE(ProcessUntil([&] { return !h.dialogs.optionsRuns.empty(); }));
  ASSERT_TRUE(h.Settle());

  // 148 is the box for a password that is too long, as a later test shows; a full disk must not be
  // told as that.
  EXPECT_EQ(h.messages.ShownIds(), (std::vector<int>{151, 179})) << "not 148";
  const std::vector<Shown> boxes = BoxesWithId(h, 179);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].buttons, MsgButtons::RetryCancel);
  EXPECT_EQ(boxes[0].icon, MsgIcon::Error);
  EXPECT_EQ(boxes[0].args, (std::vector<std::string>{files.profilePath, Text(185)}));
  EXPECT_NE(boxes[0].text.find(files.profilePath), std::string::npos) << boxes[0].text;
  // The file is tried twice, yet the router gets the new password once: a retry repeats the save,
  // not the change on the router.
  EXPECT_EQ(h.router.Count("password Fresh-pw_9"), 1u);
  // Read afresh from the disk, so this proves the file and not merely the window's memory.
  EXPECT_EQ(LoadSettings(files, 0, 0).connect_rt_pw, "Fresh-pw_9") << "saved on the retry";
  EXPECT_EQ(h.router.Count("fetch"), 2u) << "the poll after a save that went through";
  EXPECT_FALSE(w.controller().dialogs().optionsOpen);
}

// Same start as the test before, but no answers are queued and the fault is never cleared, so the
// save stays undone while the router already has the new password.
TEST_F(MainWindowFailuresTest, SetupModeSaveLeftUnsavedKeepsThePasswordForTheSession) {
  WindowHarness h(kManualPolls);
  const SettingsFiles files = FilesOf(h);
  h.router.PushFetch(kLinkRefused);
  h.AcceptOptions([](AppSettings& record) { record.connect_rt_pw = "Fresh-pw_9"; });
  FailWrites(WriteStep::Write, ENOSPC);
  MainWindow& w = h.Open();
  ASSERT_TRUE(ProcessUntil([&] { return !h.dialogs.optionsRuns.empty(); }));
  ASSERT_TRUE(h.Settle());  // the box was answered キャンセル

  EXPECT_EQ(h.messages.ShownIds(), (std::vector<int>{151, 179}));
  // The one fetch is the refused poll at the start.
  EXPECT_EQ(h.router.Count("fetch"), 1u) << "no poll after a save that did not happen";
  EXPECT_EQ(h.IniText().find("connect_rt_pw"), std::string::npos);
  EXPECT_EQ(w.controller().settings().connect_rt_pw, "Fresh-pw_9");

  // The next command uses it.
  ASSERT_TRUE(Poll(h));
  h.messages.QueueAnswer(MsgAnswer::Ok);  // 110
  w.controller().OnButton(IDC_REBOOT);
  ASSERT_TRUE(h.Settle());
  // The password comes from the settings in memory, as the file has no entry for it.
  EXPECT_EQ(h.router.CommandPasswords(), std::vector<std::string>{"Fresh-pw_9"});
}

// Each row fails one step of the exit save. The box must come while the window is still visible
// and unfinished; after either answer the window finishes once, and only Retry, with the fault
// cleared, leaves the new position in the file.
TEST_F(MainWindowFailuresTest, ExitSaveThatFailsIsToldBeforeTheWindowGoes) {
  const struct {
    WriteStep step;
    int error;
    // EACCES and EPERM share text 187, while EIO has no text of its own here and is told through
    // 189 with the system's message filled in.
    std::string cause;
    MsgAnswer answer;
  } cases[] = {
      {WriteStep::Write, ENOSPC, Text(185), MsgAnswer::Cancel},
      {WriteStep::CreateFile, EROFS, Text(186), MsgAnswer::Cancel},
      {WriteStep::CreateFile, EACCES, Text(187), MsgAnswer::Cancel},
      {WriteStep::Rename, EPERM, Text(187), MsgAnswer::Retry},
      {WriteStep::Sync, EIO, FormatString(189, {ErrorText(EIO)}), MsgAnswer::Retry},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    WindowHarness h;
    MainWindow& w = h.Open();
    ASSERT_TRUE(h.Settle());
    w.show();
    // Gives the exit save something recognisable to write: window_pos_x=300 is searched for in the
    // file below.
    w.move(300, 200);
    ProcessPending();
    QSignalSpy finished(&w, &QDialog::finished);
    bool visibleAtBox = false;
    // -1 cannot be a signal count, so a box that never showed is told apart from one shown before
    // any finish.
    int finishedAtBox = -1;
    h.messages.OnShow([&](const Shown&) {
      visibleAtBox = w.isVisible();
      finishedAtBox = finished.count();
      if (c.answer == MsgAnswer::Retry) WritesWork();  // put right meanwhile
    });
    h.messages.QueueAnswer(c.answer);
    // Set only after the window has opened and settled, so that the exit save is the one to meet
    // it.
    FailWrites(c.step, c.error);

    w.OnCommand(ID_EXIT);
    ProcessPending();
    const std::vector<Shown> boxes = h.messages.ShownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].stringId, 180);
    EXPECT_EQ(boxes[0].buttons, MsgButtons::RetryCancel);
    EXPECT_EQ(boxes[0].args, (std::vector<std::string>{FilesOf(h).profilePath, c.cause}));
    EXPECT_TRUE(visibleAtBox);
    EXPECT_EQ(finishedAtBox, 0);
    EXPECT_EQ(finished.count(), 1);

    // In the Cancel rows the fault is still on while the window is destroyed. A further save at
    // this point would fail and could be told on the desktop, which the check for no notifications
    // would catch.
    h.window.reset();
    const bool saved = h.IniText().find("window_pos_x=300") != std::string::npos;
    EXPECT_EQ(saved, c.answer == MsgAnswer::Retry) << h.IniText();
    EXPECT_TRUE(h.trayIcon.DesktopNotifications().empty()) << "told once, by the box";
    // The next row opens its own window before it sets its fault, and that start must not meet
    // this one.
    WritesWork();
  }
}

// OnEndSignal arrives inside the exit that is already under way. It must not finish the window
// from within the box, and the outer exit must then finish it once.
TEST_F(MainWindowFailuresTest, ASignalWhileTheExitBoxWaitsEndsWithoutAskingAgain) {
  WindowHarness h;
  MainWindow& w = h.Open();
  ASSERT_TRUE(h.Settle());
  w.show();
  QSignalSpy finished(&w, &QDialog::finished);
  FailWrites(WriteStep::Write, ENOSPC);
  int endsAtBox = -1;
  h.messages.OnShow([&](const Shown&) {
    w.OnEndSignal();  // the session ends while the user looks at the box
    endsAtBox = finished.count();
  });
  // The fault is still on, so another attempt that asked again would show a second 180; the list
  // of ids below allows just one.
  h.messages.QueueAnswer(MsgAnswer::Retry);  // what the box was answered, all the same
  w.OnCommand(ID_EXIT);
  ProcessPending();
  EXPECT_EQ(endsAtBox, 0) << "the first end goes on";
  EXPECT_EQ(h.messages.ShownIds(), std::vector<int>{180});
  EXPECT_EQ(finished.count(), 1);
}

// No write fault is set here: the settings themselves are refused because of the 65-character
// password. The box does not hold up the exit, which still finishes once.
TEST_F(MainWindowFailuresTest, ExitWithAPasswordTooLongShowsMessage148AndEnds) {
  WindowHarness h;
  MainWindow& w = h.Open();
  ASSERT_TRUE(h.Settle());
  h.AcceptOptions([](AppSettings& record) { record.connect_rt_pw = std::string(65, 'a'); });
  ASSERT_TRUE(w.RunOptionsDialog());
  ASSERT_TRUE(h.Settle());
  QSignalSpy finished(&w, &QDialog::finished);
  w.OnCommand(ID_EXIT);
  EXPECT_EQ(h.messages.ShownIds(), std::vector<int>{148});
  EXPECT_EQ(finished.count(), 1);
}

TEST_F(MainWindowFailuresTest, AnEndNobodyMayAnswerIsToldOnTheDesktopOnce) {
  WindowHarness h;
  const SettingsFiles files = FilesOf(h);
  MainWindow& w = h.Open();
  ASSERT_TRUE(h.Settle());
  w.show();
  QSignalSpy finished(&w, &QDialog::finished);
  FailWrites(WriteStep::Write, ENOSPC);

  // Nobody can be counted on to answer a box now, so the failed save goes to the tray as a
  // notification and the window stays unfinished.
  w.OnSessionEnding();
  ASSERT_EQ(h.trayIcon.DesktopNotifications().size(), 1u);
  EXPECT_EQ(h.trayIcon.DesktopNotifications()[0].first, QStringLiteral("Korvo WiMAX Tool"));
  EXPECT_EQ(h.trayIcon.DesktopNotifications()[0].second.toStdString(),
            FormatString(181, {files.profilePath, Text(185)}));
  EXPECT_EQ(finished.count(), 0) << "the log-off may still be cancelled";

  // The signal that follows ends the program without waiting for anybody.
  w.OnEndSignal();
  // The fault is still on, so this end cannot save either; it finishes without a box and without
  // repeating the notification.
  EXPECT_EQ(finished.count(), 1);
  EXPECT_TRUE(h.messages.ShownIds().empty());
  EXPECT_EQ(h.trayIcon.DesktopNotifications().size(), 1u) << "the same failure is not told twice";
}

// Two passes with the same unusable key. With the password unchanged the exit is silent; with
// "Typed-pw" in memory box 183 tells that it was not stored. In both the file keeps "Stored-pw".
TEST_F(MainWindowFailuresTest, APasswordThatCannotBeSealedIsToldOnlyWhenTheFileLacksIt) {
  for (bool changed : {false, true}) {
    SCOPED_TRACE(changed);
    WindowHarness h;
    const SettingsFiles files = FilesOf(h);
    AppSettings stored;
    stored.connect_rt_pw = "Stored-pw";
    ASSERT_TRUE(SaveSettings(files, stored));
    MainWindow& w = h.Open();
    ASSERT_TRUE(h.Settle());
    ASSERT_EQ(w.controller().settings().connect_rt_pw, "Stored-pw");
    if (changed) {
      h.AcceptOptions([](AppSettings& record) { record.connect_rt_pw = "Typed-pw"; });
      ASSERT_TRUE(w.RunOptionsDialog());
      ASSERT_TRUE(h.Settle());
    }
    // The key may no longer be used: the password cannot be sealed again.
    ASSERT_EQ(chmod(files.keyPath.c_str(), 0644), 0);
    QSignalSpy finished(&w, &QDialog::finished);
    w.OnCommand(ID_EXIT);
    EXPECT_EQ(finished.count(), 1);
    const std::vector<Shown> boxes = h.messages.ShownBoxes();
    if (!changed) {
      // The file holds this password already; nothing is lost.
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].stringId, 183);
      EXPECT_EQ(boxes[0].args, (std::vector<std::string>{files.keyPath, Text(171)}));
    }
    h.window.reset();
    // The key must be private again before LoadSettings can open the stored password. The window
    // is destroyed first, so it cannot seal anything with the repaired key.
    ASSERT_EQ(chmod(files.keyPath.c_str(), 0600), 0);
    EXPECT_EQ(LoadSettings(files, 0, 0).connect_rt_pw, "Stored-pw") << "its stored form kept";
  }
}

TEST_F(MainWindowFailuresTest, AStoredPasswordThatCannotBeOpenedIsToldOnceWithWhereItsKeyWas) {
  enum class Damage { Removed, OpenToOthers, CutShort, OtherKey };
  const struct {
    Damage damage;
    int reason;
    // 177 goes with the one case where the key's bytes are intact and just its mode is wrong;
    // where they are gone or changed, the advice is 176.
    int advice;
  } cases[] = {
      {Damage::Removed, 170, 176},
      {Damage::OpenToOthers, 171, 177},
      {Damage::CutShort, 172, 176},
      {Damage::OtherKey, 174, 176},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.damage));
    WindowHarness h(kManualPolls);
    const SettingsFiles files = FilesOf(h);
    AppSettings stored;
    // SaveSettings writes this record's own cycle, so polling by hand has to be asked for here as
    // well.
    stored.reload_cycle = -1;
    stored.connect_rt_pw = "Stored-pw";
    ASSERT_TRUE(SaveSettings(files, stored));
    QFile key(QString::fromStdString(files.keyPath));
    switch (c.damage) {
      case Damage::Removed:
        ASSERT_TRUE(key.remove());
        break;
      case Damage::OpenToOthers:
        ASSERT_EQ(chmod(files.keyPath.c_str(), 0644), 0);
        break;
      case Damage::CutShort:
        ASSERT_TRUE(key.resize(5));
        break;
      case Damage::OtherKey:
        ASSERT_TRUE(key.open(QIODevice::WriteOnly));
        // A full 32 bytes, so the length passes and only opening the password shows the mismatch:
        // reason 174, where the 5-byte file gives 172.
        ASSERT_EQ(key.write(QByteArray(32, '\x5a')), 32);
        key.close();
        break;
    }

    MainWindow& w = h.Open();
    ASSERT_TRUE(h.Settle());
    ASSERT_TRUE(Poll(h));
    // A failure between two good polls, so that a change of result is also shown not to bring the
    // box back.
    ASSERT_TRUE(Poll(h, kLinkNoConnection));
    ASSERT_TRUE(Poll(h));
    const std::vector<Shown> boxes = h.messages.ShownBoxes();
    ASSERT_EQ(boxes.size(), 1u) << "once, not at every poll";
    EXPECT_EQ(boxes[0].stringId, 169);
    EXPECT_EQ(boxes[0].icon, MsgIcon::Warning);
    EXPECT_EQ(boxes[0].args,
              (std::vector<std::string>{files.keyPath, Text(c.reason), Text(c.advice)}));

    // Commands behave as before: sent with the empty password that reading gave, refused,
    // and the password is asked for.
    h.router.PushCommand(kLinkRefused);
    // Cancelling the dialog in retry mode ends the matter, so just one command, with the empty
    // password, is recorded.
    h.CancelOptions();
    h.messages.QueueAnswer(MsgAnswer::Ok);  // 110
    w.controller().OnButton(IDC_REBOOT);
    ASSERT_TRUE(h.Settle());
    EXPECT_EQ(h.messages.ShownIds(), (std::vector<int>{169, 110, 165}));
    ASSERT_EQ(h.dialogs.optionsRuns.size(), 1u);
    EXPECT_TRUE(h.dialogs.optionsRuns[0].retryMode);
    EXPECT_EQ(h.router.CommandPasswords(), std::vector<std::string>{""});
  }
}

// Only the address varies, since that is what decides whether box 191 is shown again.
LinkFailure NotLocal(const std::string& address) {
  LinkFailure failure;
  failure.cause = LinkCause::NotLocalAddress;
  failure.step = LinkStep::StatusPage;
  failure.host = "korvo.setup";
  failure.port = 80;
  failure.address = address;
  return failure;
}

TEST_F(MainWindowFailuresTest, ARouterNameResolvedOutsideTheLocalNetworkIsToldOncePerAddress) {
  WindowHarness h(kManualPolls);
  h.router.PushFetch(kLinkNoConnection, NotLocal("203.0.113.7"));
  std::vector<std::string> noticesAtBox;
  // Captured by reference, so the handler sees the value assigned after Open. This relies on no
  // box being shown inside Open itself.
  MainWindow* window = nullptr;
  h.messages.OnShow([&](const Shown&) {
    noticesAtBox.push_back(window->GetDlgItemAs<NoticeBar>(IDC_NOTICE)->text.toStdString());
  });
  window = &h.Open();
  ASSERT_TRUE(h.Settle());

  std::vector<Shown> boxes = BoxesWithId(h, 191);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].args, (std::vector<std::string>{"korvo.setup", "203.0.113.7"}));
  EXPECT_EQ(boxes[0].buttons, MsgButtons::Ok);
  EXPECT_NE(boxes[0].text.find("パスワードは送信していません"), std::string::npos);
  EXPECT_EQ(noticesAtBox, std::vector<std::string>{Text(119)}) << "the usual no-connection notice";

  // Not at every poll, nor for a command refused the same way.
  ASSERT_TRUE(Poll(h, kLinkNoConnection, NotLocal("203.0.113.7")));
  LinkFailure command = NotLocal("203.0.113.7");
  // The step and the cause differ from the poll's record but the address is the same, so the box
  // must stay away.
  command.step = LinkStep::FallbackPage;
  command.adminCause = LinkCause::NotLocalAddress;
  h.router.PushCommand(kLinkNoConnection, command);
  h.messages.QueueAnswer(MsgAnswer::Ok);  // 110
  window->controller().OnButton(IDC_REBOOT);
  ASSERT_TRUE(h.Settle());
  // Proves that the command reached the router, so the unchanged box count is not due to a command
  // never sent.
  ASSERT_EQ(h.router.Count("command"), 1u);
  EXPECT_EQ(BoxesWithId(h, 191).size(), 1u);

  // Again after the router answered, and for another address.
  ASSERT_TRUE(Poll(h));
  ASSERT_TRUE(Poll(h, kLinkNoConnection, NotLocal("203.0.113.7")));
  EXPECT_EQ(BoxesWithId(h, 191).size(), 2u);
  // No good poll comes between, so the new address alone brings the third box.
  ASSERT_TRUE(Poll(h, kLinkNoConnection, NotLocal("198.51.100.20")));
  boxes = BoxesWithId(h, 191);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[2].args[1], "198.51.100.20");
}

}  // namespace
}  // namespace korvo
