// korvo-wimax against the router simulator on 127.0.0.1.
#include "cli/cli.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "cli/support/cli_run.h"
#include "settings/app_settings.h"
#include "tools/router-sim/router_simulator.h"

namespace korvo {
namespace {

using test::CliRun;

// Set on the simulated router and stored in the settings, so the two agree unless a test changes
// one side. Tests also search the program's output for it, to see that it isn't printed.
constexpr char kAdminPassword[] = "Adm1n-Secret";

// Gives each test its own running simulator and its own home folder with settings that point at
// it. A test usually changes the router state or a fault, runs the program through home_, then
// checks the exit status, the output and the requests the simulator recorded.
class CliTest : public testing::Test {
 protected:
  // The simulator has to be started first, because the settings are written from its host text.
  // State is changed by taking a copy, editing it and setting it back, which keeps the other
  // fields as they were. Clearing the requests last lets the counts in a test start from zero.
  void SetUp() override {
    ASSERT_TRUE(sim_.Start());
    sim::RouterState state = sim_.state();
    state.adminPassword = kAdminPassword;
    sim_.SetState(state);
    WriteSettings(sim_.hostText(), kAdminPassword);
    sim_.ClearRequests();
  }

  // The desktop program's settings, every host pointing at `host`.
  void WriteSettings(const std::string& host, const std::string& adminPassword) {
    std::string path = home_.SettingsPath();
    test::WriteFile(path, "[router_info]\nrouter_host=" + host + "\nmaker_host=" + host + "\n");
    SettingsFiles files = SettingsFiles::ForUser(kProgramBaseName, home_.env());
    AppSettings settings = LoadSettings(files, 0, 0);
    settings.connect_domain = host;
    settings.connect_rt_pw = adminPassword;
    // A failed ASSERT leaves this function but not its caller, and it needs a function that
    // returns void.
    ASSERT_TRUE(SaveSettings(files, settings));
  }

  // How many requests went to `path`.
  int RequestsTo(const std::string& path) const {
    int count = 0;
    for (const auto& request : sim_.requests()) {
      // The blanks on both sides make this a match on the whole path: counting
      // "/index.cgi/info_btn" does not pick up "/index.cgi/info_btn_priority".
      if (request.find(" " + path + " ") != std::string::npos) ++count;
    }
    return count;
  }

  // A reboot is back at once, so the cases can follow each other.
  sim::RouterSimulator sim_{sim::SimulatorOptions{.rebootSeconds = 0}};
  test::CliHome home_;
};

TEST_F(CliTest, StatusPrintsTheDetailLines) {
  CliRun run = home_.Run({"status"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  // The lines are looked for anywhere in the output, so their order is not checked. The first and
  // last entries stop after the label and leave the value open; the others include the value up to
  // the line end.
  for (const char* line :
       {"接続状態： ", "通信強度： 強い (4)\n", "バッテリ残量： 80％\n",
        "WAN側IPアドレス： 10.64.12.7/255.255.255.0\n", "ドメイン名：　wimax.example.ne.jp\n",
        "ファームウェアバージョン： 2.3.1\n", "WiFi WAN側連動：　"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  }
  EXPECT_EQ(RequestsTo("/index.cgi/info_remote_main"), 1);
  EXPECT_EQ(run.out.find(kAdminPassword), std::string::npos);
}

// The JSON carries the program's reading of the values, not always the router's raw number:
// radioLevel 2 is expected as radio_level 3, while connectionType 1 stays 1. The domain holds one
// backslash, which JSON doubles; the C++ literal for the expected text doubles it once more.
TEST_F(CliTest, StatusJsonFollowsTheRouter) {
  sim::RouterState state = sim_.state();
  state.batteryPercent = 15;
  state.connectionType = 1;
  state.radioLevel = 2;
  state.domainName = "back\\slash.example";  // the page would carry a quote as &quot;
  sim_.SetState(state);

  CliRun run = home_.Run({"status", "--json"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "one line";
  // Searching from the start fixes result and firmware_version as the first two keys; the fields
  // below may stand in any order.
  EXPECT_TRUE(run.out.starts_with("{\"result\":0,\"firmware_version\":\"2.3.1\","));
  for (const char* field : {"\"battery_percent\":15,", "\"connection_type\":1,",
                            "\"radio_level\":3,", "\"domain_name\":\"back\\\\slash.example\",",
                            "\"wan_address\":\"10.64.12.7/255.255.255.0\""}) {
    EXPECT_NE(run.out.find(field), std::string::npos) << field << "\n" << run.out;
  }
}

// Each fault is tried in both output modes, and stays set for the second run. As text, the failure
// goes to stderr and stdout is empty; with --json, the error object goes to stdout and stderr is
// empty. The exit status is the same in both and is repeated as "result".
TEST_F(CliTest, FailuresGiveTheirLinkResult) {
  struct Case {
    sim::Fault fault;
    int exitStatus;
  };
  const Case cases[] = {
      {sim::Fault::Refuse, kLinkNoConnection},
      {sim::Fault::Status500, kLinkBadStatus},
      {sim::Fault::Undecodable, kLinkPageUnusable},
  };
  for (const auto& c : cases) {
    sim_.SetFault(c.fault);
    CliRun text = home_.Run({"status"});
    EXPECT_EQ(text.exitStatus, c.exitStatus);
    EXPECT_EQ(text.out, "");
    // The message, then one line of facts.
    EXPECT_TRUE(text.err.starts_with("情報の取得に失敗しました。\nkorvo-wimax: ")) << text.err;
    EXPECT_EQ(std::count(text.err.begin(), text.err.end(), '\n'), 2) << text.err;
    CliRun json = home_.Run({"--json", "status"});
    EXPECT_EQ(json.exitStatus, c.exitStatus);
    EXPECT_TRUE(json.out.starts_with("{\"result\":" + std::to_string(c.exitStatus) +
                                     ",\"error\":{\"cause\":\""))
        << json.out;
    EXPECT_EQ(json.err, "");
  }
}

// With connect_domain empty, the status request still has to arrive at the simulator, which it can
// because WriteSettings gave router_host the same address.
TEST_F(CliTest, EmptyDomainUsesTheRouterHost) {
  SettingsFiles files = SettingsFiles::ForUser(kProgramBaseName, home_.env());
  AppSettings settings = LoadSettings(files, 0, 0);
  settings.connect_domain = "";
  ASSERT_TRUE(SaveSettings(files, settings));
  CliRun run = home_.Run({"--json", "status"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(RequestsTo("/index.cgi/info_remote_main"), 1);
}

// The simulator stands in for the maker's host too, since maker_host points at it. The fault is
// set after the successful run, so the same command and settings then fail with result 1.
TEST_F(CliTest, CheckReachesTheMakerHost) {
  CliRun run = home_.Run({"check"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, "接続確認に成功しました。\n");
  EXPECT_EQ(RequestsTo("/function/wimax/index.html"), 1);

  sim_.SetFault(sim::Fault::Refuse);
  CliRun failed = home_.Run({"--json", "check"});
  EXPECT_EQ(failed.exitStatus, kLinkNoConnection);
  EXPECT_TRUE(failed.out.starts_with("{\"result\":1,\"error\":{")) << failed.out;
}

TEST_F(CliTest, RebootAndStandbyNeedConsent) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    bool terminal;
    int exitStatus;
    bool sent;
  };
  // Without a terminal there is nobody to ask, so a missing --yes is a usage error. On a terminal
  // the answer decides: "y" sends the command, "n" or the end of input cancels it. With --yes or
  // -y no input is needed.
  const Case cases[] = {
      {{"reboot"}, "", false, kExitUsage, false},
      {{"standby", "--json"}, "", false, kExitUsage, false},
      {{"reboot"}, "n\n", true, kExitCancelled, false},
      {{"reboot"}, "", true, kExitCancelled, false},  // end of input is no
      {{"reboot"}, "y\n", true, 0, true},
      {{"reboot", "--yes"}, "", false, 0, true},
      {{"standby", "-y", "--json"}, "", false, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.input);
    sim_.ClearRequests();
    // Takes the router out of standby, so that a case which sent it there can't influence the next
    // one.
    sim::RouterState state = sim_.state();
    state.standby = false;
    sim_.SetState(state);
    CliRun run = home_.Run(c.args, c.input, c.terminal);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
    // The page is chosen from the first argument, so a row has to begin with its command.
    std::string page =
        c.args[0] == "reboot" ? "/index.cgi/info_btn_reboot" : "/index.cgi/info_btn_standby";
    EXPECT_EQ(RequestsTo(page), c.sent ? 1 : 0);
    if (c.exitStatus == kExitUsage) {
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1);
    }
    EXPECT_EQ(run.err.find(kAdminPassword), std::string::npos);
    EXPECT_EQ(run.out.find(kAdminPassword), std::string::npos);
  }
}

TEST_F(CliTest, SwitchReadsTheStatusFirst) {
  CliRun run = home_.Run({"switch", "--json"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, "{\"result\":0}\n");
  std::vector<std::string> requests = sim_.requests();
  // Guards front() below, which is undefined on an empty vector. The oldest request has to be the
  // status page, ahead of the switch command.
  ASSERT_GE(requests.size(), 2u);
  EXPECT_NE(requests.front().find("/index.cgi/info_remote_main"), std::string::npos);
  EXPECT_EQ(RequestsTo("/index.cgi/info_btn_priority"), 1);
}

// Rewrites the settings only; the router keeps kAdminPassword, so the two no longer match. The
// reboot page must see no request at all, which means that the refusal comes before the command is
// sent.
TEST_F(CliTest, WrongAdminPasswordIsRefused) {
  WriteSettings(sim_.hostText(), "wrong-password");
  CliRun run = home_.Run({"reboot", "--yes"});
  EXPECT_EQ(run.exitStatus, kLinkRefused);
  EXPECT_TRUE(run.err.starts_with("管理者パスワードが違います。\nkorvo-wimax: ")) << run.err;
  EXPECT_NE(run.err.find("the router refused the administrator password"), std::string::npos);
  EXPECT_EQ(RequestsTo("/index.cgi/info_btn_reboot"), 0);
}

TEST_F(CliTest, RefusalsSayWhosePasswordItWas) {
  struct Case {
    const char* name;
    std::string remotePassword;  // the router's; the settings keep the built-in default
    std::string adminPassword;   // the router's; empty: none set yet
    std::vector<std::string> args;
    std::string message;
    std::string facts;
  };
  // The first row changes the router's remote password away from the one in the settings. The
  // other two leave it matching and empty the administrator password, once for a plain status and
  // once for a command, and expect the same message for both.
  const Case cases[] = {
      {"remote-control account",
       "changed",
       kAdminPassword,
       {"status"},
       "情報の取得に失敗しました。",
       "the router refused the remote-control account"},
      {"router without administrator password",
       "quiet-fawn",
       "",
       {"status"},
       "管理者パスワードが設定されていません。",
       "the router has no administrator password yet"},
      {"command to a router without administrator password",
       "quiet-fawn",
       "",
       {"reboot", "--yes"},
       "管理者パスワードが設定されていません。",
       "the router has no administrator password yet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::RouterState state = sim_.state();
    state.remotePassword = c.remotePassword;
    state.adminPassword = c.adminPassword;
    sim_.SetState(state);
    sim_.ClearRequests();
    CliRun run = home_.Run(c.args);
    EXPECT_EQ(run.exitStatus, kLinkRefused);
    EXPECT_TRUE(run.err.starts_with(c.message + "\nkorvo-wimax: ")) << run.err;
    EXPECT_NE(run.err.find(c.facts), std::string::npos) << run.err;
    // Counted before the JSON run below, and it matters for the reboot row: a refused command must
    // not reach its page.
    EXPECT_EQ(RequestsTo("/index.cgi/info_btn_reboot"), 0);
    std::vector<std::string> json = c.args;
    json.push_back("--json");
    // All three refusals share the cause "refused" in JSON; the text messages are what tells them
    // apart.
    EXPECT_NE(home_.Run(json).out.find("\"cause\":\"refused\""), std::string::npos);
  }
}

// Switching is expected for connection types 1 and 2 with the permit enabled. Type 0 is turned
// down, and so is type 2 with Permit::Other. A refused switch must leave both button pages
// unrequested and the router's type as it was.
TEST_F(CliTest, SwitchIsSentOnlyWhereTheWindowOffersIt) {
  struct Case {
    int connectionType;  // as the router serves it
    sim::Permit permit;
    int exitStatus;
  };
  const Case cases[] = {
      {1, sim::Permit::Enable, 0},
      {2, sim::Permit::Enable, 0},
      {0, sim::Permit::Enable, kExitSwitchNotOffered},
      {2, sim::Permit::Other, kExitSwitchNotOffered},  // read as connection type 3
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connectionType);
    sim::RouterState state = sim_.state();
    state.connectionType = c.connectionType;
    state.permit = c.permit;
    sim_.SetState(state);
    sim_.ClearRequests();
    CliRun run = home_.Run({"switch"});
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
    const bool sent = c.exitStatus == 0;
    EXPECT_EQ(RequestsTo("/index.cgi/info_btn"), sent ? 1 : 0);
    EXPECT_EQ(RequestsTo("/index.cgi/info_btn_priority"), sent ? 1 : 0);
    // 3 - type swaps the two values: 1 becomes 2 and 2 becomes 1.
    EXPECT_EQ(sim_.state().connectionType, sent ? 3 - c.connectionType : c.connectionType);
    if (!sent) {
      EXPECT_TRUE(
          run.err.starts_with("切替に失敗しました。\nkorvo-wimax: switching is not "
                              "offered while the connection in use is"))
          << run.err;
    }
  }
}

TEST_F(CliTest, NamedSettingsFileThatCannotBeRead) {
  std::string folder = home_.env().home + "/settings-folder";
  std::filesystem::create_directories(folder);
  std::string file = home_.env().home + "/plain-file";
  test::WriteFile(file, "[router_info]\n");
  struct Case {
    std::string path;
    std::string reason;
  };
  // Each path fails in its own way, and the reason is the system's error text. The third uses a
  // plain file as if it were a folder.
  std::vector<Case> cases = {
      {home_.env().home + "/missing-folder/typo.ini", "No such file or directory"},
      {folder, "Is a directory"},
      {file + "/KorvoWiMaxTool.ini", "Not a directory"},
  };
  if (geteuid() != 0) {  // root reads whatever the mode says
    std::string locked = home_.env().home + "/locked.ini";
    test::WriteFile(locked, "[router_info]\n");
    // The mode is taken away after writing, since the file could not be opened for writing
    // afterwards.
    chmod(locked.c_str(), 0);
    cases.push_back({locked, "Permission denied"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Runs both spellings: a bare --settings takes the path as a separate argument, the other form
    // already carries it after the equals sign.
    for (const std::string& option : {std::string("--settings"), "--settings=" + c.path}) {
      std::vector<std::string> args = {option};
      if (option == "--settings") args.push_back(c.path);
      args.push_back("status");
      CliRun run = home_.Run(args);
      EXPECT_EQ(run.exitStatus, kExitNoInput);
      EXPECT_EQ(run.err,
                "korvo-wimax: cannot read the settings file " + c.path + ": " + c.reason + "\n");
      EXPECT_EQ(run.out, "");
    }
  }
  EXPECT_TRUE(sim_.requests().empty()) << "nothing sent";
}

// Removing the key file leaves the stored password in place but unreadable. Commands that need the
// password must then stop before any contact with the router, so switch doesn't even read the
// status first. Plain status still succeeds and reports the key problem on stderr.
TEST_F(CliTest, CommandsWithAStoredPasswordThatCannotBeOpenedSendNothing) {
  SettingsFiles files = SettingsFiles::ForUser(kProgramBaseName, home_.env());
  ASSERT_TRUE(std::filesystem::remove(files.keyPath));
  AppSettings settings = LoadSettings(files, 0, 0);
  // Makes sure that the removal really caused a problem; the expected line is built from it.
  ASSERT_NE(settings.rtPwKeyProblem, KeyProblem::None);
  const std::string line =
      "korvo-wimax: " + DescribeKeyProblem(settings.rtPwKeyProblem, settings.rtPwKeyPlace) + "\n";

  for (const char* command : {"reboot", "standby", "switch"}) {
    SCOPED_TRACE(command);
    CliRun run = home_.Run({command, "--yes"});
    EXPECT_EQ(run.exitStatus, kLinkRefused);
    EXPECT_TRUE(run.err.ends_with(line)) << run.err;
    // Two lines: the command's failure message, then the key problem.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
  }
  EXPECT_TRUE(sim_.requests().empty()) << "nothing sent";

  CliRun status = home_.Run({"status"});
  EXPECT_EQ(status.exitStatus, 0);
  EXPECT_EQ(status.err, line) << "said once";
}

TEST_F(CliTest, FirmwareTextCannotRetitleTheTerminal) {
  sim::RouterState state = sim_.state();
  // ESC ]0; up to BEL sets a terminal's window title and ESC [31m turns text red, so printing
  // these bytes raw would act on the user's terminal.
  state.firmwareVersion = "1.0\x1b]0;pwned\x07\x1b[31mRED";
  sim_.SetState(state);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"status"}, {"status", "--format", "text"}}) {
    CliRun run = home_.Run(args);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\x07'), std::string::npos) << run.out;
  }
  CliRun lines = home_.Run({"status"});
  // EF BF BD is U+FFFD in UTF-8. One stands for each control character, three in all for ESC, BEL
  // and ESC, and the printable rest of the sequences stays.
  EXPECT_NE(lines.out.find("ファームウェアバージョン： 1.0\xEF\xBF\xBD]0;pwned\xEF\xBF\xBD"
                           "\xEF\xBF\xBD[31mRED\n"),
            std::string::npos)
      << lines.out;
  CliRun json = home_.Run({"status", "--json"});
  EXPECT_NE(json.out.find(R"("firmware_version":"1.0\u001b]0;pwned\u0007\u001b[31mRED")"),
            std::string::npos)
      << json.out;
}

TEST_F(CliTest, SettingsAreReadNeverWritten) {
  std::string path = home_.SettingsPath();
  std::string before = test::ReadFile(path);
  // The word struct is needed because the function stat hides the type of the same name.
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  ino_t inode = st.st_ino;

  home_.Run({"status"});
  home_.Run({"switch"});
  EXPECT_EQ(test::ReadFile(path), before);
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // Equal text alone would not show a file that was rewritten with the same content; a new file
  // renamed over the old one would have another inode.
  EXPECT_EQ(st.st_ino, inode);

  // --settings: another file, here one whose hosts point nowhere useful.
  std::string other = path + ".other";
  test::WriteFile(other, "[router_info]\nconnect_domain=127.0.0.1:1\nrouter_host=127.0.0.1:1\n");
  CliRun run = home_.Run({"--settings", other, "--json", "status"});
  // Failing to connect shows that the named file was used, since the default settings point at the
  // running simulator. The file must also come back without added keys.
  EXPECT_EQ(run.exitStatus, kLinkNoConnection);
  EXPECT_EQ(test::ReadFile(other),
            "[router_info]\nconnect_domain=127.0.0.1:1\nrouter_host=127.0.0.1:1\n");
}

}  // namespace
}  // namespace korvo
