// What korvo-wimax says when a run fails, against a router fake that records its failures as
// the router link does: exit status, the Japanese message with one line of facts, and the
// "error" object of --json.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "cli/cli.h"
#include "cli/support/cli_run.h"
#include "cli/support/fake_router.h"
#include "settings/app_settings.h"

namespace korvo {
namespace {

using test::CliRun;
using test::FakeAnswer;

// Holds what every recorded failure has. Cases that need more, such as an HTTP status or a system
// error, add it to the returned value.
LinkFailure Failure(LinkCause cause, LinkStep step, const std::string& host = "korvo.setup",
                    uint16_t port = 80) {
  LinkFailure failure;
  failure.cause = cause;
  failure.step = step;
  failure.host = host;
  failure.port = port;
  return failure;
}

// A script whose status request succeeds, so a test only has to set the answer that should fail.
test::FakeScript ShownScript() {
  test::FakeScript script;
  script.shown = test::FakeStatus();
  return script;
}

class CliFailureTest : public testing::Test {
 protected:
  CliRun Run(const std::vector<std::string>& args, const std::string& input = "",
             bool terminal = false) {
    // The log is emptied before each run, so log_.calls holds the calls of the latest run only.
    // The factory is made anew from script_ each time, which is why a test changes script_ before
    // calling Run.
    log_ = {};
    return home_.Run(
        args, test::CliRunOptions{
                  input, terminal, nullptr, test::FakeRouterFactory(script_, log_), {}, nullptr});
  }

  // The desktop program's settings with an administrator password whose key is then lost.
  AppSettings StoreUnopenablePassword() {
    SettingsFiles files = SettingsFiles::ForUser(kProgramBaseName, home_.env());
    AppSettings settings = LoadSettings(files, 0, 0);
    settings.connect_rt_pw = "Adm1n-Secret";
    // Saving is what creates the key file, and remove() returns true only if there was a file to
    // delete. The password therefore stays in the settings, encrypted with a key that is gone.
    EXPECT_TRUE(SaveSettings(files, settings));
    EXPECT_TRUE(std::filesystem::remove(files.keyPath));
    // Loaded again because the problem is found on reading. The tests take the kind of problem and
    // the place of the key from this result to build the message they expect.
    AppSettings reread = LoadSettings(files, 0, 0);
    EXPECT_NE(reread.rtPwKeyProblem, KeyProblem::None);
    return reread;
  }

  test::CliHome home_;
  test::FakeScript script_ = ShownScript();
  test::FakeLog log_;
};

// Each case gives the fake one recorded failure and runs the command twice, as text and with
// --json. Both must give the same exit status, the text run writing only to stderr and the JSON
// run only to stdout.
TEST_F(CliFailureTest, EachCauseHasItsMessageLineAndErrorObject) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // run as given and with --json
    FakeAnswer answer;              // of the operation the command ends on
    // Not always the code in `answer`: a kLinkNoConnection whose cause is NotLocalAddress must end
    // as kExitNotLocal, and one whose cause is OtherRouter as kExitOtherRouter.
    int exitStatus;
    std::string err;                   // stderr without --json
    std::vector<std::string> inError;  // parts of the "error" object
  };
  // Takes the failure by value, lets `change` edit that copy and returns it, so a case can set
  // further fields inside the table.
  auto with = [](LinkFailure failure, auto change) {
    change(failure);
    return failure;
  };
  // For a refusal, the step and the HTTP status together decide the message. A 401 on the status
  // page or the fallback page means the remote-control account, a 401 on the administrator page
  // means the administrator password, and a 200 on either the status or the administrator page
  // means that the router has no administrator password yet.
  const Case cases[] = {
      {"connection refused",
       {"status"},
       {kLinkNoConnection, with(Failure(LinkCause::ConnectionRefused, LinkStep::StatusPage),
                                [](LinkFailure& f) { f.systemError = ECONNREFUSED; })},
       kLinkNoConnection,
       "情報の取得に失敗しました。\nkorvo-wimax: korvo.setup:80: connection refused\n",
       {R"("cause":"connection_refused")", R"("step":"status_page")", R"("host":"korvo.setup")",
        R"("port":80)"}},
      {"name not resolved",
       {"status"},
       {kLinkNoConnection, Failure(LinkCause::NameNotResolved, LinkStep::StatusPage)},
       kLinkNoConnection,
       "情報の取得に失敗しました。\nkorvo-wimax: korvo.setup:80: the name could not be "
       "resolved\n",
       {R"("cause":"name_not_resolved")"}},
      {"no answer in time",
       {"status"},
       {kLinkReceiveFailed,
        Failure(LinkCause::NoAnswer, LinkStep::StatusPage, "192.168.0.1", 8080)},
       kLinkReceiveFailed,
       "情報の取得に失敗しました。\nkorvo-wimax: 192.168.0.1:8080: no answer within 3 s\n",
       {R"("cause":"no_answer")", R"("host":"192.168.0.1")", R"("port":8080)"}},
      {"HTTP 500",
       {"status"},
       {kLinkBadStatus, with(Failure(LinkCause::BadHttpStatus, LinkStep::StatusPage),
                             [](LinkFailure& f) { f.httpStatus = 500; })},
       kLinkBadStatus,
       "情報の取得に失敗しました。\nkorvo-wimax: korvo.setup:80: unexpected HTTP status 500\n",
       {R"("cause":"bad_http_status")", R"("http_status":500)"}},
      {"not the status page",
       {"status"},
       {kLinkPageUnusable, Failure(LinkCause::NotStatusPage, LinkStep::StatusPage)},
       kLinkPageUnusable,
       "情報の取得に失敗しました。\nkorvo-wimax: korvo.setup:80: the page is not the router's "
       "status page\n",
       {R"("cause":"not_status_page")"}},
      {"remote-control account refused",
       {"status"},
       {kLinkRefused, with(Failure(LinkCause::Refused, LinkStep::StatusPage),
                           [](LinkFailure& f) { f.httpStatus = 401; })},
       kLinkRefused,
       "情報の取得に失敗しました。\nkorvo-wimax: korvo.setup:80: the router refused the "
       "remote-control account (connect_user and connect_pass in the settings)\n",
       {R"("cause":"refused")", R"("reason":"remote_password_refused")"}},
      {"no administrator password yet",
       {"status"},
       {kLinkRefused, with(Failure(LinkCause::Refused, LinkStep::StatusPage),
                           [](LinkFailure& f) { f.httpStatus = 200; })},
       kLinkRefused,
       "管理者パスワードが設定されていません。\nkorvo-wimax: korvo.setup:80: the router has no "
       "administrator password yet; set one with KorvoWiMaxTool (設定...)\n",
       {R"("reason":"admin_password_not_set")"}},
      {"name outside the local network",
       {"status"},
       {kLinkNoConnection, with(Failure(LinkCause::NotLocalAddress, LinkStep::StatusPage),
                                [](LinkFailure& f) { f.address = "203.0.113.7"; })},
       kExitNotLocal,
       "情報の取得に失敗しました。\nkorvo-wimax: korvo.setup:80: the name resolved to "
       "203.0.113.7, which is not on the local network; no password was sent (a router "
       "address written in the settings as an IP address is used as given)\n",
       {R"("cause":"not_local_address")", R"("address":"203.0.113.7")"}},
      {"wrong administrator password",
       {"reboot", "--yes"},
       {kLinkRefused, with(Failure(LinkCause::Refused, LinkStep::AdminPage),
                           [](LinkFailure& f) { f.httpStatus = 401; })},
       kLinkRefused,
       "管理者パスワードが違います。\nkorvo-wimax: korvo.setup:80: the router refused the "
       "administrator password; enter the router's password in the settings of KorvoWiMaxTool "
       "(設定...)\n",
       {R"("reason":"admin_password_refused")", R"("step":"admin_page")"}},
      {"command on a router without administrator password",
       {"standby", "--yes"},
       {kLinkRefused, with(Failure(LinkCause::Refused, LinkStep::AdminPage),
                           [](LinkFailure& f) { f.httpStatus = 200; })},
       kLinkRefused,
       "管理者パスワードが設定されていません。\nkorvo-wimax: korvo.setup:80: the router has no "
       "administrator password yet; set one with KorvoWiMaxTool (設定...)\n",
       {R"("reason":"admin_password_not_set")"}},
      {"refused on the fallback path",
       {"reboot", "--yes"},
       {kLinkRefused, with(Failure(LinkCause::Refused, LinkStep::FallbackPage),
                           [](LinkFailure& f) {
                             // The plain fields describe the last step, the fallback page, and the
                             // admin fields what went wrong before it. Here the administrator page
                             // gave 500 and the fallback 401, so the line tells both in that order
                             // and the reason is the remote account's.
                             f.httpStatus = 401;
                             f.adminCause = LinkCause::BadHttpStatus;
                             f.adminHttpStatus = 500;
                           })},
       kLinkRefused,
       "再起動に失敗しました。\nkorvo-wimax: korvo.setup:80: the administrator page failed "
       "(unexpected HTTP status 500), and then the router refused the remote-control account "
       "(connect_user and connect_pass in the settings)\n",
       {R"("reason":"remote_password_refused")", R"("step":"fallback_page")",
        R"("admin_cause":"bad_http_status")", R"("admin_http_status":500)"}},
      {"fallback failing otherwise",
       {"standby", "--yes"},
       {kLinkReceiveFailed, with(Failure(LinkCause::ConnectionClosed, LinkStep::FallbackPage),
                                 [](LinkFailure& f) { f.adminCause = LinkCause::NotStatusPage; })},
       kLinkReceiveFailed,
       "休止状態に失敗しました。\nkorvo-wimax: korvo.setup:80: the administrator page failed "
       "(the page is not the router's status page), and then the remote-control page: the "
       "connection was closed before the answer was complete\n",
       {R"("cause":"connection_closed")", R"("admin_cause":"not_status_page")"}},
      {"command to a name outside the local network",
       {"reboot", "--yes"},
       {kLinkNoConnection, with(Failure(LinkCause::NotLocalAddress, LinkStep::FallbackPage),
                                [](LinkFailure& f) {
                                  f.address = "198.51.100.2";
                                  // Both paths failed for the same cause, so the line explains it
                                  // once, without the "administrator page failed" part that the
                                  // cases with two different causes have.
                                  f.adminCause = LinkCause::NotLocalAddress;
                                })},
       kExitNotLocal,
       "再起動に失敗しました。\nkorvo-wimax: korvo.setup:80: the name resolved to "
       "198.51.100.2, which is not on the local network; no password was sent (a router "
       "address written in the settings as an IP address is used as given)\n",
       {R"("cause":"not_local_address")"}},
      {"another device than the router remembered",
       {"status"},
       {kLinkNoConnection, with(Failure(LinkCause::OtherRouter, LinkStep::StatusPage),
                                [](LinkFailure& f) {
                                  // The line names both the IP address and the hardware address,
                                  // so that the user can tell which device answered before
                                  // accepting it.
                                  f.address = "10.1.2.3";
                                  f.linkAddress = "02:00:5e:00:00:99";
                                })},
       kExitOtherRouter,
       "情報の取得に失敗しました。\nkorvo-wimax: korvo.setup:80: 10.1.2.3 is answered by the "
       "device 02:00:5e:00:00:99, not by the router remembered; no password was sent (a new "
       "router is accepted by korvo-wimax --accept-new-router, or in the settings of "
       "KorvoWiMaxTool: 設定... 新しいルーターを登録する)\n",
       {R"("cause":"other_router")", R"("address":"10.1.2.3")",
        R"("link_address":"02:00:5e:00:00:99")"}},
      {"command over a link without hardware addresses",
       {"reboot", "--yes"},
       {kLinkNoConnection, with(Failure(LinkCause::OtherRouter, LinkStep::FallbackPage),
                                [](LinkFailure& f) {
                                  f.address = "10.1.2.3";
                                  // linkAddress is left empty, which the line words as a device
                                  // without a hardware address. The error object still carries the
                                  // key, with an empty string.
                                  f.adminCause = LinkCause::OtherRouter;
                                })},
       kExitOtherRouter,
       "再起動に失敗しました。\nkorvo-wimax: korvo.setup:80: 10.1.2.3 is answered by a device "
       "without a hardware address, not by the router remembered; no password was sent (a new "
       "router is accepted by korvo-wimax --accept-new-router, or in the settings of "
       "KorvoWiMaxTool: 設定... 新しいルーターを登録する)\n",
       {R"("cause":"other_router")", R"("link_address":"")"}},
      {"maker host silent",
       {"check"},
       {kLinkReceiveFailed,
        Failure(LinkCause::NoAnswer, LinkStep::InternetCheck, "www.pellmont.jp")},
       kLinkReceiveFailed,
       "接続確認に失敗しました。\nkorvo-wimax: www.pellmont.jp:80: no answer within 3 s\n",
       {R"("step":"internet_check")", R"("host":"www.pellmont.jp")"}},
      {"nothing recorded",
       {"status"},
       {kLinkNoConnection, LinkFailure{}},
       kLinkNoConnection,
       "情報の取得に失敗しました。\nkorvo-wimax: no connection\n",
       {R"("cause":"no_connection","message":"no connection")"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All three answers go back to success first; otherwise the failure of an earlier case would
    // still be in the script.
    script_.status = script_.command = script_.check = FakeAnswer{};
    // The failure goes to the operation the command ends on. Reboot and standby share the command
    // answer, since both send a command to the router.
    if (c.args[0] == "status") script_.status = c.answer;
    if (c.args[0] == "check") script_.check = c.answer;
    if (c.args[0] == "reboot" || c.args[0] == "standby") script_.command = c.answer;

    CliRun text = Run(c.args);
    EXPECT_EQ(text.exitStatus, c.exitStatus);
    EXPECT_EQ(text.out, "");
    EXPECT_EQ(text.err, c.err);

    std::vector<std::string> args = c.args;
    args.push_back("--json");
    CliRun json = Run(args);
    EXPECT_EQ(json.exitStatus, c.exitStatus);
    EXPECT_EQ(json.err, "");
    // "result" repeats the exit status and "cause" comes first in the error object. A refusal, for
    // one, starts with {"result":4,"error":{"cause":.
    EXPECT_TRUE(json.out.starts_with("{\"result\":" + std::to_string(c.exitStatus) +
                                     ",\"error\":{\"cause\":"))
        << json.out;
    // The two braces close the error object and then the whole, so nothing follows "error".
    EXPECT_TRUE(json.out.ends_with("}}\n")) << json.out;
    // The first line break is also the last character, so the output is exactly one line.
    EXPECT_EQ(json.out.find('\n'), json.out.size() - 1);
    // Each part is searched for separately, which leaves the order of the remaining members open.
    for (const std::string& part : c.inError) {
      EXPECT_NE(json.out.find(part), std::string::npos) << part << "\n" << json.out;
    }
  }
}

// With --format text or waybar, something that shows one line reads stdout, so a failure must
// still fill that line. The facts go to stderr for a log. JSON has room for the facts itself and
// leaves stderr empty.
TEST_F(CliFailureTest, LineFormatsKeepTheirLineAndLogTheFacts) {
  LinkFailure failure = Failure(LinkCause::Refused, LinkStep::StatusPage);
  failure.httpStatus = 401;
  script_.status = {kLinkRefused, failure};

  // The remote-control account refused is not "no administrator password".
  CliRun text = Run({"status", "--format", "text"});
  EXPECT_EQ(text.exitStatus, kLinkRefused);
  EXPECT_EQ(text.out, "情報の取得に失敗しました。\n");
  EXPECT_EQ(text.err,
            "korvo-wimax: korvo.setup:80: the router refused the remote-control account "
            "(connect_user and connect_pass in the settings)\n");

  CliRun waybar = Run({"status", "--format", "waybar"});
  // The raw strings use the delimiter x because the expected text itself contains a parenthesis
  // followed by a quote, which would end a plain raw string. The \n in them is the two-character
  // JSON escape, not a line break.
  EXPECT_EQ(waybar.out,
            R"x({"text":"--","tooltip":"情報の取得に失敗しました。\nkorvo.setup:80: the router )x"
            R"x(refused the remote-control account (connect_user and connect_pass in the )x"
            R"x(settings)","class":"offline"})x"
            "\n");
  // Waybar has the facts in its tooltip as well, yet stderr gets the same line as in the text
  // format.
  EXPECT_EQ(waybar.err, text.err);

  CliRun json = Run({"status", "--format", "json"});
  EXPECT_TRUE(json.out.starts_with(R"({"result":4,"error":{"cause":"refused",)")) << json.out;
  EXPECT_EQ(json.err, "");
}

// The switch command first asks for the status and then chooses by the connection type: 1 and 2
// each have a command of their own, while any other type ends the run before a command is sent.
TEST_F(CliFailureTest, SwitchOnlyWhereTheWindowOffersIt) {
  struct Case {
    int32_t connectionType;
    bool offered;
    // Read only where `offered` is true. The other cases hold kCommandReboot merely to fill the
    // field.
    CommandKind kind;
    // The explanation in brackets after the connection's text. A type with no known meaning, such
    // as -1, is given as the bare number.
    const char* said;
  };
  const Case cases[] = {
      {1, true, kCommandSwitchFromLan, ""},
      {2, true, kCommandSwitchFromWimax, ""},
      {0, false, kCommandReboot, "(connection type 0: no internet connection)"},
      {3, false, kCommandReboot,
       "(connection type 3: WiMAX on a router that does not permit switching)"},
      {-1, false, kCommandReboot, "(connection type -1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connectionType);
    script_.shown = test::FakeStatus(c.connectionType);
    CliRun run = Run({"switch"});
    if (c.offered) {
      EXPECT_EQ(run.exitStatus, 0) << run.err;
      // The exact list shows the order as well: one status request, then one command carrying the
      // number of the expected kind.
      EXPECT_EQ(log_.calls,
                (std::vector<std::string>{"status", "command " + std::to_string(c.kind)}));
      EXPECT_EQ(run.out, "切替中...\n");
      continue;
    }
    EXPECT_EQ(run.exitStatus, kExitSwitchNotOffered);
    EXPECT_EQ(log_.calls, std::vector<std::string>{"status"}) << "nothing sent";
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "切替に失敗しました。\nkorvo-wimax: switching is not offered while the "
              "connection in use is \"" +
                  script_.shown.connection_text + "\" " + c.said +
                  "; switching is offered on public wireless LAN and WiMAX only, and "
                  "nothing was sent\n");

    CliRun json = Run({"switch", "--json"});
    EXPECT_EQ(json.exitStatus, kExitSwitchNotOffered);
    EXPECT_EQ(log_.calls, std::vector<std::string>{"status"});
    // 10 is the value of kExitSwitchNotOffered, written out because scripts rely on the number
    // itself.
    EXPECT_TRUE(json.out.starts_with(R"({"result":10,"error":{"cause":"switch_not_offered",)"));
    EXPECT_NE(json.out.find(R"("connection_type":)" + std::to_string(c.connectionType)),
              std::string::npos);
  }

  // Without a status nothing is switched either.
  script_.status = {kLinkNoConnection, Failure(LinkCause::ConnectionRefused, LinkStep::StatusPage)};
  // The status request fails, so there is no connection type to choose by. The run ends with that
  // request's exit status and message, not with those of a refused switch.
  CliRun failed = Run({"switch"});
  EXPECT_EQ(failed.exitStatus, kLinkNoConnection);
  EXPECT_EQ(log_.calls, std::vector<std::string>{"status"});
  EXPECT_EQ(failed.err,
            "情報の取得に失敗しました。\nkorvo-wimax: korvo.setup:80: connection "
            "refused\n");
}

// A command that needs the administrator password must stop before it reaches the router when the
// stored password cannot be opened. Status and check do not need it, so they go on and only warn.
TEST_F(CliFailureTest, UnopenableStoredPasswordIsSaidOnceAndNothingSent) {
  AppSettings settings = StoreUnopenablePassword();
  // Built with the program's own DescribeKeyProblem, since the kind of problem and the path depend
  // on where the test's home is.
  const std::string line =
      "korvo-wimax: " + DescribeKeyProblem(settings.rtPwKeyProblem, settings.rtPwKeyPlace) + "\n";
  EXPECT_NE(line.find(settings.rtPwKeyPlace), std::string::npos) << "where it looked";

  struct Case {
    std::vector<std::string> args;
    bool terminal;
    const char* message;
  };
  const Case commands[] = {
      {{"reboot", "--yes"}, false, "再起動に失敗しました。\n"},
      {{"standby"}, true, "休止状態に失敗しました。\n"},  // not even asked
      {{"switch"}, false, "切替に失敗しました。\n"},
  };
  for (const Case& c : commands) {
    SCOPED_TRACE(c.args[0]);
    // A "y" is waiting as input in every case, so a question, if it were asked, would be answered
    // and the run would go on. The exact comparison of stderr below also shows that no question
    // was printed.
    CliRun run = Run(c.args, "y\n", c.terminal);
    EXPECT_EQ(run.exitStatus, kLinkRefused);
    EXPECT_TRUE(log_.calls.empty()) << "nothing sent";
    EXPECT_EQ(run.err, c.message + line);
    EXPECT_EQ(run.out, "");
  }
  // The cause has a name of its own, although the number is 4, the same as when the router
  // refuses. This lets a script tell a lost key from a wrong password.
  CliRun json = Run({"reboot", "--yes", "--json"});
  EXPECT_TRUE(json.out.starts_with(
      R"({"result":4,"error":{"cause":"stored_password_unopened","message":")"))
      << json.out;
  EXPECT_NE(json.out.find(R"("key_place":")" + settings.rtPwKeyPlace + "\""), std::string::npos);
  EXPECT_TRUE(log_.calls.empty());

  // Where it is not needed, the status still comes, and the warning once before it.
  CliRun status = Run({"status"});
  EXPECT_EQ(status.exitStatus, 0);
  // Comparing the whole of stderr proves that the warning comes exactly once.
  EXPECT_EQ(status.err, line);
  EXPECT_NE(status.out.find("ファームウェアバージョン： 2.3.1"), std::string::npos);
  CliRun check = Run({"check", "--json"});
  EXPECT_EQ(check.out, "{\"result\":0}\n");
  // With --json a successful run still warns on stderr, so stdout stays a single JSON object that
  // can be parsed.
  EXPECT_EQ(check.err, line);
}

TEST_F(CliFailureTest, DefaultSettingsFileMayBeMissingNotUnreadable) {
  // The fixture has written no settings, so this run finds no file and works with the defaults.
  CliRun missing = Run({"status", "--json"});
  EXPECT_EQ(missing.exitStatus, 0) << missing.err;
  EXPECT_EQ(log_.calls, std::vector<std::string>{"status"});

  // A folder in the place of the file makes reading fail for every user. Taking away the read
  // permission would not stop root, who may be running the tests.
  std::filesystem::create_directories(home_.SettingsPath());
  CliRun folder = Run({"status"});
  EXPECT_EQ(folder.exitStatus, kExitNoInput);
  EXPECT_EQ(folder.err, "korvo-wimax: cannot read the settings file " + home_.SettingsPath() +
                            ": Is a directory\n");
  // The run ends before the router is asked, so it never goes on with defaults in place of
  // settings it could not read.
  EXPECT_TRUE(log_.calls.empty());
}

// The texts of the status page come from the router, and a terminal would obey control sequences
// in them. Each hostile text is put in each of five fields in turn and must come out harmless in
// every kind of line that shows it.
TEST_F(CliFailureTest, RouterTextCannotDriveTheTerminal) {
  const std::string hostile[] = {
      "1.0\x1b]0;pwned\x07\x1b[31mRED",  // retitles and recolours
      "a\tb\nc\rd",                      // tabs and line breaks would forge lines
      // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): split so that \x9b ends
      "x\x7fy\xc2\x9b"
      "31mz",                             // DEL, and C1 CSI
      "abc\xe2\x80\xaemoc.evil",          // right-to-left override
      "\xe2\x81\xa6iso\xe2\x81\xa9late",  // isolates
      "cut\xe3\x82",                      // cut inside a character
  };
  // False as soon as the text holds something that a terminal acts on or that reorders what is
  // shown. The line break is allowed, as the program's own lines end in it; forged ones are caught
  // by counting lines instead.
  auto clean = [](const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      if ((c < 0x20 && c != '\n') || c == 0x7f) return false;
      std::string_view rest = std::string_view(text).substr(i);
      // U+0080 to U+009F are control characters too, and UTF-8 writes them as 0xC2 followed by
      // 0x80 to 0x9F. 0xC2 0x9B is thus found, while 0xC2 0xA5, the yen sign, passes. The size is
      // checked first because 0xC2 may be the last byte.
      if (c == 0xc2 && rest.size() > 1 && static_cast<unsigned char>(rest[1]) >= 0x80 &&
          static_cast<unsigned char>(rest[1]) <= 0x9f) {
        return false;
      }
      // The direction marks U+202A to U+202E and U+2066 to U+2069 in UTF-8. They can make a text
      // read differently from the order of its bytes.
      for (const char* bidi :
           {"\xe2\x80\xaa", "\xe2\x80\xab", "\xe2\x80\xac", "\xe2\x80\xad", "\xe2\x80\xae",
            "\xe2\x81\xa6", "\xe2\x81\xa7", "\xe2\x81\xa8", "\xe2\x81\xa9"}) {
        if (rest.starts_with(bidi)) return false;
      }
    }
    return true;
  };
  for (const std::string& text : hostile) {
    SCOPED_TRACE(text);
    for (std::string RouterStatus::*field :
         {&RouterStatus::firmware_version, &RouterStatus::connection_text,
          &RouterStatus::wan_address, &RouterStatus::domain_name, &RouterStatus::wifi_wan_link}) {
      // Starts again from a good status, so only the field under test is hostile. It also undoes
      // the connection type that the connection_text round sets to 0.
      script_.shown = test::FakeStatus();
      script_.shown.*field = text;
      CliRun lines = Run({"status"});
      EXPECT_TRUE(clean(lines.out)) << lines.out;
      // These bytes are U+FFFD. Every hostile text must leave at least one, so that the user can
      // see that something was replaced and not silently dropped.
      EXPECT_NE(lines.out.find("\xEF\xBF\xBD"), std::string::npos) << "a visible placeholder";
      // The full status has seven lines. The text with a line feed and a carriage return would
      // raise the count if it were printed as it came.
      EXPECT_EQ(std::count(lines.out.begin(), lines.out.end(), '\n'), 7) << "no forged line";
      // Only the connection's text also appears in the one-line summary and in the refusal to
      // switch, so those two are tried for this field alone.
      if (field == &RouterStatus::connection_text) {
        CliRun summary = Run({"status", "--format", "text"});
        EXPECT_TRUE(clean(summary.out)) << summary.out;
        EXPECT_EQ(std::count(summary.out.begin(), summary.out.end(), '\n'), 1);
        // The message naming the connection in use, on stderr.
        script_.shown.connection_type = 0;
        // Type 0 makes the program refuse and quote the connection's text, which takes the hostile
        // text to stderr by another path than the status lines.
        CliRun refused = Run({"switch"});
        EXPECT_EQ(refused.exitStatus, kExitSwitchNotOffered);
        EXPECT_TRUE(clean(refused.err)) << refused.err;
      }
    }
  }
  // JSON keeps the text, escaped.
  script_.shown = test::FakeStatus();
  script_.shown.firmware_version = hostile[0];
  CliRun json = Run({"status", "--json"});
  EXPECT_NE(json.out.find(R"("firmware_version":"1.0\u001b]0;pwned\u0007\u001b[31mRED")"),
            std::string::npos)
      << json.out;
}

}  // namespace
}  // namespace korvo
