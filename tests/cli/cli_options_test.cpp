/*
 * Checks how a command line is turned into options, and how the whole program answers bad input,
 * --help and --version. The first test calls ParseCliOptions directly, while the next two run the
 * program through test::CliHome and look at exit status, stdout and stderr. The last one compares
 * a hand-kept list of exit constants with UsageText() and the man page source, so a new status has
 * to be added to that list as well as to both texts.
 */
#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include "cli/cli.h"
#include "cli/support/cli_run.h"

namespace korvo {
namespace {

// The rows put options before and after the command and spell the settings path both ways. --help
// wins over a command already given, so "status --help" parses as Help, while a flag beside
// --version is kept and json stays true.
TEST(CliOptionsTest, ReadsCommandsAndOptionsInAnyOrder) {
  struct Case {
    std::vector<std::string> args;
    CliCommand command;
    std::optional<std::string> settings;
    bool json;
    bool yes;
  };
  const Case cases[] = {
      {{"status"}, CliCommand::Status, std::nullopt, false, false},
      {{"--json", "check"}, CliCommand::Check, std::nullopt, true, false},
      {{"reboot", "--yes", "--settings", "a.ini"}, CliCommand::Reboot, "a.ini", false, true},
      {{"--settings=b.ini", "-y", "standby", "--json"}, CliCommand::Standby, "b.ini", true, true},
      {{"switch"}, CliCommand::Switch, std::nullopt, false, false},
      {{"status", "--help"}, CliCommand::Help, std::nullopt, false, false},
      {{"--json", "--version"}, CliCommand::Version, std::nullopt, true, false},
  };
  for (const auto& c : cases) {
    auto parsed = ParseCliOptions(c.args);
    // Stopping here on the other alternative of the variant keeps std::get below from throwing.
    ASSERT_TRUE(std::holds_alternative<CliOptions>(parsed)) << c.args[0];
    const auto& o = std::get<CliOptions>(parsed);
    EXPECT_EQ(o.command, c.command) << c.args[0];
    EXPECT_EQ(o.settingsPath, c.settings) << c.args[0];
    EXPECT_EQ(o.json, c.json) << c.args[0];
    EXPECT_EQ(o.yes, c.yes) << c.args[0];
  }
}

TEST(CliOptionsTest, UsageErrorsExitWith64AndOneLine) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--json"},
      {"stats"},
      {"status", "check"},
      {"status", "--verbose"},
      {"status", "--settings"},
      {"status", "--settings="},
      {"-x", "status"},
  };
  test::CliHome home;
  for (const auto& args : cases) {
    test::CliRun run = home.Run(args);
    std::string shown = args.empty() ? "(none)" : args.back();
    EXPECT_EQ(run.exitStatus, kExitUsage) << shown;
    EXPECT_EQ(run.out, "") << shown;
    // This has to stop the test: on empty text find() gives npos and size() - 1 wraps round to the
    // same value, so the one-line check below would pass.
    ASSERT_FALSE(run.err.empty()) << shown;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << shown << ": " << run.err;
    EXPECT_TRUE(run.err.starts_with("korvo-wimax: ")) << run.err;
  }
}

TEST(CliOptionsTest, HelpAndVersion) {
  test::CliHome home;
  test::CliRun version = home.Run({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.out, "Korvo WiMAX Tool Version 2.1.2\n");

  test::CliRun help = home.Run({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: korvo-wimax"));
  for (const char* command : {"status", "check", "reboot", "standby", "switch"}) {
    EXPECT_NE(help.out.find(command), std::string::npos) << command;
  }
  EXPECT_EQ(help.err, "");
}

// Every exit status the program can give, in --help and in the man page.
TEST(CliOptionsTest, EveryExitStatusIsDocumented) {
  const int statuses[] = {
      kLinkOk,           kLinkNoConnection, kLinkSendFailed, kLinkReceiveFailed,    kLinkRefused,
      kLinkPageUnusable, kLinkBadStatus,    kLinkNoMemory,   kExitSwitchNotOffered, kExitNotLocal,
      kExitUsage,        kExitCancelled,    kExitNoInput,    kExitIoError};
  std::string help = UsageText();
  size_t helpSection = help.find("\nExit status:\n");
  ASSERT_NE(helpSection, std::string::npos);
  std::string man = test::ReadFile(KORVO_SOURCE_DIR "/data/man/korvo-wimax.1.in");
  size_t manSection = man.find("\n.SH EXIT STATUS\n");
  ASSERT_NE(manSection, std::string::npos);
  // Starting one past the heading keeps the search from finding the heading itself. If no section
  // follows, manEnd is npos, which is still above any position found.
  size_t manEnd = man.find("\n.SH ", manSection + 1);
  for (int status : statuses) {
    std::string n = std::to_string(status);
    // The blank after the number keeps 6 from being satisfied by a line for 64.
    EXPECT_NE(help.find("\n  " + n + " ", helpSection), std::string::npos) << n;
    // A missing number gives npos and one listed in a later section lies past manEnd, so both fail
    // the comparison.
    size_t inMan = man.find("\n.TP\n.B " + n + "\n", manSection);
    EXPECT_LT(inMan, manEnd) << n;
  }
}

}  // namespace
}  // namespace korvo
