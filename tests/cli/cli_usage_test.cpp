// korvo-wimax run with a command line it refuses, and with --help and --version.
#include <gtest/gtest.h>

#include "cli/cli.h"
#include "cli/support/cli_run.h"

namespace korvo {
namespace {

// The rows cover no arguments, an option without a command, an unknown word, two commands, unknown
// options, and --settings with its value missing or empty. A refusal belongs on stderr and leaves
// stdout empty.
TEST(CliUsageTest, UsageErrorsExitWith64AndOneLine) {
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
    // Empty text must end the test here: for size 0, size() - 1 equals npos and the next check
    // would hold.
    ASSERT_FALSE(run.err.empty()) << shown;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << shown << ": " << run.err;
    EXPECT_TRUE(run.err.starts_with("korvo-wimax: ")) << run.err;
  }
}

TEST(CliUsageTest, HelpAndVersion) {
  test::CliHome home;
  test::CliRun version = home.Run({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.out, "Korvo WiMAX Tool Version 2.1.2\n");

  // Help that was asked for counts as output: status 0, text on stdout, nothing on stderr.
  test::CliRun help = home.Run({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: korvo-wimax"));
  for (const char* command : {"status", "check", "reboot", "standby", "switch"}) {
    EXPECT_NE(help.out.find(command), std::string::npos) << command;
  }
  EXPECT_EQ(help.err, "");
}

}  // namespace
}  // namespace korvo
