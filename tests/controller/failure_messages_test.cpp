// The messages of failures the user can act on: which string and which facts for a failed
// save, a stored password that cannot be opened and a router name that resolved outside the
// local network; when the last is due; and the failure a run's router call recorded on its
// worker thread, carried to the run's end on the UI thread.
#include "controller/failure_messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "res/resource_ids.h"
#include "res/strings.h"
#include "support/test_doubles.h"

namespace korvo {
namespace {

using Op = WorkerOperation;

// The expected messages take their wording from the string table, so a reworded cause or advice
// does not break the comparisons that go by id.
std::string Text(int id) {
  return std::string(LoadString(id));
}

// The words for an errno value differ between systems, so the expected texts are built at run time
// with the same call instead of being spelled out.
std::string ErrorText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

const std::string kIni = "/home/u/.config/KorvoWiMaxTool/KorvoWiMaxTool.ini";
const std::string kKey = "/home/u/.local/share/KorvoWiMaxTool/secret.key";

// Each result carries kIni as its path, and error 0 stands for no system error. The key tests add
// keyProblem and keyPlace to the result afterwards.
SaveResult Failed(SaveProblem problem, int error = 0) {
  SaveResult result;
  result.problem = problem;
  result.error = error;
  result.path = kIni;
  return result;
}

// The path itself holds "%s". It must come out untouched and "x" must land in the second place; a
// formatter that scanned inserted text again would put "x" inside the path.
TEST(FailureMessages, FormatFillsEachPlaceInTurnAndInsertsTheFactsAsTheyAre) {
  // 181: "設定を保存できませんでした。\n保存先： %s\n原因： %s"
  EXPECT_EQ(FormatString(181, {"/tmp/50%s", "x"}),
            "設定を保存できませんでした。\n保存先： /tmp/50%s\n原因： x");
  // With fewer facts than places, the remaining place becomes empty instead of showing a literal
  // "%s".
  EXPECT_EQ(FormatString(181, {"only"}), "設定を保存できませんでした。\n保存先： only\n原因： ");
  // "%3d" is no place for a fact and stays as it is.
  EXPECT_EQ(FormatString(107, {}), "%3d%") << "%% is one %";
  // An id with no string gives an empty text, and the fact passed along is dropped.
  EXPECT_EQ(FormatString(99999, {"a"}), "");
}

// The problem picks the cause text and the moment picks the string, independently of each other:
// six results by three moments. ENOSPC and EDQUOT share one text, while Unreadable and Other also
// quote the system's words.
TEST(FailureMessages, AFailedFileNamesTheFileAndTheCauseAtEachMoment) {
  const struct {
    SaveResult result;
    std::string cause;
  } cases[] = {
      {Failed(SaveProblem::DiskFull, ENOSPC), "ディスクの空き容量がありません。"},
      {Failed(SaveProblem::DiskFull, EDQUOT), "ディスクの空き容量がありません。"},
      {Failed(SaveProblem::ReadOnly, EROFS), "読み取り専用のファイルシステムです。"},
      {Failed(SaveProblem::Permission, EACCES), "書き込む権限がありません。"},
      {Failed(SaveProblem::Unreadable, EISDIR),
       "今のファイルを読み取れないため、置き換えていません（" + ErrorText(EISDIR) + "）。"},
      {Failed(SaveProblem::Other, EIO), "書き込みに失敗しました（" + ErrorText(EIO) + "）。"},
  };
  const std::pair<SaveMoment, StringId> moments[] = {
      {SaveMoment::Running, kMsgFileNotSavedRunning},
      {SaveMoment::Exit, kMsgFileNotSavedAtExit},
      {SaveMoment::Unattended, kMsgFileNotSavedUnattended}};
  // Each row has a different errno, so the trace value alone tells which row failed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result.error);
    EXPECT_FALSE(IsRefusedValue(c.result));
    for (const auto& [moment, id] : moments) {
      // The file is the first fact and the cause the second; swapped facts would fail here even
      // though the id is right.
      EXPECT_EQ(SaveFailureMessage(c.result, moment), (FilledMessage{id, {kIni, c.cause}}));
    }
  }
  // What each moment says beyond the facts.
  const FilledMessage running = SaveFailureMessage(cases[0].result, SaveMoment::Running);
  // Looks for one telling phrase only, so the rest of the string can be reworded.
  EXPECT_NE(FormatString(running.stringId, running.args).find("終了するまで使われます"),
            std::string::npos);
  const FilledMessage exit = SaveFailureMessage(cases[0].result, SaveMoment::Exit);
  EXPECT_NE(FormatString(exit.stringId, exit.args).find("このまま終了すると"), std::string::npos);
}

// The result still has kIni as its path, but the first fact expected is keyPlace: the user has to
// look at the key, not at the settings file.
TEST(FailureMessages, APasswordThatCouldNotBeSealedNamesWhereItsKeyWasLookedFor) {
  SaveResult refused = Failed(SaveProblem::PasswordNotProtected);
  refused.keyProblem = KeyProblem::KeyRefused;
  refused.keyPlace = kKey;
  EXPECT_EQ(SaveFailureMessage(refused, SaveMoment::Exit),
            (FilledMessage{kMsgPasswordNotSavedAtExit, {kKey, Text(171)}}));

  // Copied from the refused case, so only the key problem and the place differ. The place need not
  // be a path; it is shown as given.
  SaveResult keyring = refused;
  keyring.keyProblem = KeyProblem::KeyringFailed;
  keyring.keyPlace = "the desktop keyring item \"KorvoWiMaxTool\"";
  EXPECT_EQ(SaveFailureMessage(keyring, SaveMoment::Running),
            (FilledMessage{kMsgPasswordNotSavedRunning, {keyring.keyPlace, Text(173)}}));

  // No key could be made: the system's words for why.
  SaveResult notMade = Failed(SaveProblem::PasswordNotProtected, EROFS);
  // For a missing key the cause is built from the result's errno, here EROFS. The same KeyMissing
  // gives string 170 when a stored password is opened.
  notMade.keyProblem = KeyProblem::KeyMissing;
  notMade.keyPlace = kKey;
  EXPECT_EQ(SaveFailureMessage(notMade, SaveMoment::Unattended),
            (FilledMessage{kMsgPasswordNotSavedUnattended,
                           {kKey, "鍵を作成できませんでした（" + ErrorText(EROFS) + "）。"}}));
}

// Only a value that cannot be stored counts as refused. A password that found no usable key is a
// failed save instead, and a default SaveResult is neither.
TEST(FailureMessages, ARefusedValueIsMessage148) {
  EXPECT_TRUE(IsRefusedValue(Failed(SaveProblem::PasswordTooLong)));
  EXPECT_TRUE(IsRefusedValue(Failed(SaveProblem::ValueRefused)));
  EXPECT_FALSE(IsRefusedValue(Failed(SaveProblem::PasswordNotProtected)));
  EXPECT_FALSE(IsRefusedValue(SaveResult{}));
}

TEST(FailureMessages, AStoredPasswordThatCannotBeOpenedSaysWhereWhyAndWhatToDo) {
  // The facts are place, cause and advice, in that order. Each problem has its own cause string,
  // while the advice is shared: 176 for a missing, damaged or wrong key, 177 for a refused one,
  // 178 for the keyring.
  const struct {
    KeyProblem problem;
    std::string place;
    FilledMessage message;
  } cases[] = {
      {KeyProblem::KeyMissing, kKey, {kMsgKeyUnopened, {kKey, Text(170), Text(176)}}},
      {KeyProblem::KeyRefused, kKey, {kMsgKeyUnopened, {kKey, Text(171), Text(177)}}},
      {KeyProblem::KeyDamaged, kKey, {kMsgKeyUnopened, {kKey, Text(172), Text(176)}}},
      {KeyProblem::KeyringFailed,
       "the keyring item",
       {kMsgKeyUnopened, {"the keyring item", Text(173), Text(178)}}},
      {KeyProblem::WrongKey, kKey, {kMsgKeyUnopened, {kKey, Text(174), Text(176)}}},
      // No key was looked for: the stored text itself is damaged, in the settings file.
      {KeyProblem::WrongKey, "", {kMsgKeyUnopened, {kIni, Text(175), Text(176)}}},
      {KeyProblem::None, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.problem));
    // The settings path is passed every time but shows up only in the WrongKey row with an empty
    // place, which also changes the cause from 174 to 175. None gives an empty message.
    EXPECT_EQ(KeyProblemMessage(c.problem, c.place, kIni), c.message);
  }
  const FilledMessage missing = KeyProblemMessage(KeyProblem::KeyMissing, kKey, kIni);
  // Spelled out once in full, since the table compares ids and loaded strings and would not notice
  // wrong wording or a wrong order of places.
  EXPECT_EQ(FormatString(missing.stringId, missing.args),
            "保存されている管理者パスワードを開けませんでした。\n場所： " + kKey +
                "\nパスワードの鍵が見つかりません。\n設定画面で管理者パスワードを入力し直してくだ"
                "さい。");
}

LinkFailure NotLocal(const std::string& address, const std::string& host = "korvo.setup") {
  LinkFailure failure;
  failure.cause = LinkCause::NotLocalAddress;
  failure.step = LinkStep::StatusPage;
  failure.host = host;
  failure.port = 80;
  failure.address = address;
  return failure;
}

// Starts from NotLocal, so host, step and port are the same and only the cause and the device's
// address differ. An empty mac stands for a device whose address is not known.
LinkFailure OtherRouter(const std::string& mac, const std::string& address = "10.1.2.3") {
  LinkFailure failure = NotLocal(address);
  failure.cause = LinkCause::OtherRouter;
  failure.linkAddress = mac;
  return failure;
}

TEST(FailureMessages, NotLocalNamesTheHostAndTheAddress) {
  EXPECT_EQ(NotLocalMessage(NotLocal("203.0.113.7")),
            (FilledMessage{kMsgNotLocal, {"korvo.setup", "203.0.113.7"}}));
  // Another device than the routers remembered: the device too, "-" for one without.
  EXPECT_EQ(NotLocalMessage(OtherRouter("02:00:5e:00:00:99")),
            (FilledMessage{kMsgOtherRouter, {"korvo.setup", "10.1.2.3", "02:00:5e:00:00:99"}}));
  // The main cause is an ordinary refusal and only adminCause tells of the other device. That is
  // enough to choose the message, with host and address taken from the same record.
  LinkFailure fallback = OtherRouter("");
  fallback.cause = LinkCause::ConnectionRefused;
  fallback.adminCause = LinkCause::OtherRouter;
  EXPECT_TRUE(IsNotLocal(fallback));
  EXPECT_EQ(NotLocalMessage(fallback),
            (FilledMessage{kMsgOtherRouter, {"korvo.setup", "10.1.2.3", "-"}}));
  LinkFailure command;
  command.cause = LinkCause::ConnectionRefused;
  EXPECT_FALSE(IsNotLocal(command));
  command.adminCause = LinkCause::NotLocalAddress;
  EXPECT_TRUE(IsNotLocal(command)) << "the administrator page of a command";
}

TEST(FailureMessages, NotLocalIsDueOncePerHostAndAddressAndAgainAfterTheRouterAnswered) {
  LinkFailure refusedName;
  refusedName.cause = LinkCause::NameNotResolved;
  refusedName.host = "korvo.setup";
  const struct {
    Op operation;
    LinkResult result;
    LinkFailure failure;
    bool due;
  } steps[] = {
      {Op::StatusPoll, kLinkNoConnection, NotLocal("203.0.113.7"), true},
      {Op::StatusPoll, kLinkNoConnection, NotLocal("203.0.113.7"), false},
      {Op::Reboot, kLinkNoConnection, NotLocal("203.0.113.7"), false},
      {Op::StatusPoll, kLinkNoConnection, refusedName, false},
      {Op::StatusPoll, kLinkNoConnection, NotLocal("203.0.113.7"), false},
      // The maker's host neither tells nor resets it.
      {Op::InternetCheck, kLinkOk, {}, false},
      {Op::InternetCheck, kLinkNoConnection, NotLocal("198.51.100.1", "maker"), false},
      {Op::StatusPoll, kLinkNoConnection, NotLocal("203.0.113.7"), false},
      {Op::StatusPoll, kLinkNoConnection, NotLocal("198.51.100.20"), true},
      {Op::StatusPoll, kLinkNoConnection, NotLocal("198.51.100.20", "router.lan"), true},
      {Op::StatusPoll, kLinkOk, {}, false},
      {Op::StatusPoll, kLinkNoConnection, NotLocal("198.51.100.20", "router.lan"), true},
      {Op::Standby, kLinkOk, {}, false},
      {Op::Standby, kLinkNoConnection, NotLocal("198.51.100.20", "router.lan"), true},
      // Another device answering: once for each device at an address.
      {Op::StatusPoll, kLinkNoConnection, OtherRouter("02:00:5e:00:00:99"), true},
      {Op::StatusPoll, kLinkNoConnection, OtherRouter("02:00:5e:00:00:99"), false},
      {Op::StatusPoll, kLinkNoConnection, OtherRouter("02:00:5e:00:00:98"), true},
  };
  // One object for all rows, since it remembers what was already told.
  NotLocalMessageDue due;
  int i = 0;
  for (const auto& s : steps) {
    // The trace is the row's index counted from 0, so a failure at 8 is the first poll with
    // 198.51.100.20.
    SCOPED_TRACE(i++);
    EXPECT_EQ(due.RunEnded(s.operation, s.result, s.failure), s.due);
  }
}

// Records what every run's end was told, and on which thread.
class RunRecorder : public StatusObserver {
 public:
  // The failure is kept as a copy, because the observer gets it by reference and the test reads it
  // after the run is over.
  struct Ended {
    Op operation;
    LinkResult result;
    LinkFailure failure;
    std::thread::id thread;
    int notice;
  };
  explicit RunRecorder(const Controller& controller) : controller_(controller) {}
  void OnPollSucceeded(int64_t, const StatusSummary&) override {}
  void OnPollFailed(int64_t) override {}
  void OnLowBattery(int32_t) override {}
  void OnStatusLost() override {}
  void OnStatusRecovered() override {}
  // The notice is read during the call, which shows how far the controller had got when it told
  // its observer; read later, it could belong to another run.
  void OnRunEnded(Op operation, LinkResult result, const LinkFailure& failure) override {
    ended.push_back(
        {operation, result, failure, std::this_thread::get_id(), controller_.noticeIndex()});
  }
  std::vector<Ended> ended;

 private:
  const Controller& controller_;
};

// Three runs in a row: a failed poll, a failed command and a good poll. The fake's results and
// failures are pushed before each run starts, as the router call takes them on the worker thread.
TEST(FailureMessages, TheFailureOfTheWorkersRouterCallReachesTheRunsEnd) {
  test::FakeClock clock;
  test::RecordingView view;
  test::FakeRouter router;
  Controller c(view, router, clock);
  RunRecorder recorder(c);
  c.SetStatusObserver(&recorder);
  // This thread's own record is not what a run carries.
  SetLastLinkFailure(NotLocal("192.0.2.99", "not-the-run"));

  router.PushFetch(kLinkNoConnection);
  router.PushFailure(NotLocal("203.0.113.7"));
  c.Start();
  ASSERT_TRUE(view.Pump(c));

  LinkFailure command = NotLocal("203.0.113.7");
  // The step and adminCause differ from those of the poll before, so a record left over from that
  // run would be noticed.
  command.step = LinkStep::FallbackPage;
  command.adminCause = LinkCause::NotLocalAddress;
  router.PushCommand(kLinkNoConnection);
  router.PushFailure(command);
  c.StartWorker(Op::Reboot);
  ASSERT_TRUE(view.Pump(c));
  // An empty record and no pushed fetch result: the poll succeeds, and the command's failure must
  // not show up in its end.
  router.PushFailure({});
  c.StartWorker(Op::StatusPoll);
  ASSERT_TRUE(view.Pump(c));

  // Stops the test on a wrong count, as the lines below index the vector up to 2.
  ASSERT_EQ(recorder.ended.size(), 3u);
  EXPECT_EQ(recorder.ended[0].operation, Op::StatusPoll);
  EXPECT_EQ(recorder.ended[0].result, kLinkNoConnection);
  EXPECT_EQ(recorder.ended[0].failure.cause, LinkCause::NotLocalAddress);
  EXPECT_EQ(recorder.ended[0].failure.address, "203.0.113.7");
  EXPECT_EQ(recorder.ended[1].operation, Op::Reboot);
  EXPECT_EQ(recorder.ended[1].failure.adminCause, LinkCause::NotLocalAddress);
  EXPECT_EQ(recorder.ended[1].failure.step, LinkStep::FallbackPage);
  EXPECT_EQ(recorder.ended[2].result, kLinkOk);
  EXPECT_EQ(recorder.ended[2].failure.cause, LinkCause::None);
  for (const auto& ended : recorder.ended) {
    // The thread that pumps the view plays the UI thread here.
    EXPECT_EQ(ended.thread, std::this_thread::get_id()) << "told on the UI thread";
  }
  // After the run's end and publish steps: the notice shows the failed poll already.
  EXPECT_EQ(recorder.ended[0].notice, 4);
}

}  // namespace
}  // namespace korvo
