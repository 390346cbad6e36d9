/*
 * Checks how argument lists become options, and that the exit statuses are documented.
 * ParseCliOptions returns either CliOptions or a UsageError, so the tests look at which one it
 * holds before reading a field. The last test parses nothing; it searches the help text and the
 * man page source for each status number.
 */
#include "command_line/cli_options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "report/exit_status.h"
#include "router/link_types.h"

namespace korvo {
namespace {

// An unreadable file gives an empty string, which the search for the man page's section heading
// then reports.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(CliOptionsTest, ReadsCommandsAndOptionsInAnyOrder) {
  struct Case {
    std::vector<std::string> args;
    CliCommand command;
    std::optional<std::string> settings;
    bool json;
    bool yes;
  };
  // Options may stand before or after the command, and a settings path may follow as its own
  // argument or after an equals sign. --help takes the place of a command already given, and
  // --json is still recorded next to --version.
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
    ASSERT_TRUE(std::holds_alternative<CliOptions>(parsed)) << c.args[0];
    const auto& o = std::get<CliOptions>(parsed);
    EXPECT_EQ(o.command, c.command) << c.args[0];
    EXPECT_EQ(o.settingsPath, c.settings) << c.args[0];
    EXPECT_EQ(o.json, c.json) << c.args[0];
    EXPECT_EQ(o.yes, c.yes) << c.args[0];
  }
}

TEST(CliOptionsTest, LanguageIsJapaneseOrEnglishForEveryCommand) {
  const struct {
    std::vector<std::string> args;
    // Without an error, nullopt means that the option was not given, which is different from
    // choosing ja.
    std::optional<std::string> language;  // nullopt with `error`: refused
    bool error;
  } cases[] = {
      {{"status"}, std::nullopt, false},
      {{"--language", "en", "status"}, "en", false},
      {{"check", "--language=ja"}, "ja", false},
      {{"serve", "--language", "en"}, "en", false},
      {{"--language", "fr", "status"}, std::nullopt, true},
      {{"status", "--language"}, std::nullopt, true},
      {{"status", "--language="}, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    auto parsed = ParseCliOptions(c.args);
    if (c.error) {
      ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
      // An unknown, a missing and an empty language all get this same message.
      EXPECT_EQ(std::get<UsageError>(parsed).message, "--language needs ja or en");
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<CliOptions>(parsed));
    EXPECT_EQ(std::get<CliOptions>(parsed).language, c.language);
  }
}

// Accepting a new router is a status poll: alone it is one, with another command it is wrong.
TEST(CliOptionsTest, AcceptingANewRouterIsAStatusPoll) {
  struct Case {
    std::vector<std::string> args;
    std::optional<CliCommand> command;  // nullopt: a usage error
  };
  const Case cases[] = {
      {{"--accept-new-router"}, CliCommand::Status},
      {{"status", "--accept-new-router", "--json"}, CliCommand::Status},
      {{"--accept-new-router", "status", "--watch"}, CliCommand::Status},
      {{"--accept-new-router", "reboot", "--yes"}, std::nullopt},
      {{"check", "--accept-new-router"}, std::nullopt},
      {{"serve", "--accept-new-router"}, std::nullopt},
      {{"--accept-new-router", "--help"}, CliCommand::Help},
  };
  for (const Case& c : cases) {
    auto parsed = ParseCliOptions(c.args);
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : c.args[0]);
    ASSERT_EQ(std::holds_alternative<CliOptions>(parsed), c.command.has_value());
    // A refused list holds no CliOptions, and std::get would throw on it.
    if (!c.command) continue;
    EXPECT_EQ(std::get<CliOptions>(parsed).command, *c.command);
    // Holds for the --help row too: the flag is kept although the command has become Help.
    EXPECT_TRUE(std::get<CliOptions>(parsed).acceptNewRouter);
  }
}

// Every exit status the program can give, in --help and in the man page.
TEST(CliOptionsTest, EveryExitStatusIsDocumented) {
  // This list is kept by hand, so a new exit status is checked only once it has been added here.
  const int statuses[] = {
      kLinkOk,           kLinkNoConnection, kLinkSendFailed, kLinkReceiveFailed,    kLinkRefused,
      kLinkPageUnusable, kLinkBadStatus,    kLinkNoMemory,   kExitSwitchNotOffered, kExitNotLocal,
      kExitOtherRouter,  kExitUsage,        kExitCancelled,  kExitNoInput,          kExitIoError};
  std::string help = UsageText();
  size_t helpSection = help.find("\nExit status:\n");
  ASSERT_NE(helpSection, std::string::npos);
  std::string man = ReadText(KORVO_SOURCE_DIR "/data/man/korvo-wimax.1.in");
  size_t manSection = man.find("\n.SH EXIT STATUS\n");
  ASSERT_NE(manSection, std::string::npos);
  // Starting one character further skips the section's own heading, which would match as well. If
  // no section follows, the result is npos and the end of the text is the limit.
  size_t manEnd = man.find("\n.SH ", manSection + 1);
  for (int status : statuses) {
    std::string n = std::to_string(status);
    // The line break and indent before the number and the space after it make it match as a whole:
    // 1 is not found in a line for 10.
    EXPECT_NE(help.find("\n  " + n + " ", helpSection), std::string::npos) << n;
    size_t inMan = man.find("\n.TP\n.B " + n + "\n", manSection);
    // A number that is absent gives npos, the largest size_t, so it is never below manEnd, not
    // even when manEnd is npos itself. One found only in a later section fails as well.
    EXPECT_LT(inMan, manEnd) << n;
  }
}

}  // namespace
}  // namespace korvo
