// Where korvo-wimax finds korvo-wimax-serve, the program it runs serve as.
#include "cli/serve_launch.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "cli/support/cli_run.h"

namespace korvo {
namespace {

TEST(ServeLaunchTest, ServeProgramBesideTheCompanionOrInLibexec) {
  test::CliHome folder;
  std::string bin = folder.env().home + "/usr/bin";
  std::string libexec = folder.env().home + "/usr/libexec/korvo-wimax";
  test::WriteFile(bin + "/korvo-wimax", "");
  // The folder holds only the companion here, so the lookup must answer with an empty string
  // instead of a path that does not exist.
  EXPECT_EQ(FindServeProgram(bin + "/korvo-wimax"), "");

  test::WriteFile(libexec + "/korvo-wimax-serve", "#!/bin/sh\n");
  // WriteFile creates the file without execute permission, so the mode is set separately.
  chmod((libexec + "/korvo-wimax-serve").c_str(), 0755);
  EXPECT_EQ(FindServeProgram(bin + "/korvo-wimax"), libexec + "/korvo-wimax-serve");

  // The libexec copy stays in place, so this step also fixes the order: a program beside the
  // companion wins.
  test::WriteFile(bin + "/korvo-wimax-serve", "#!/bin/sh\n");
  chmod((bin + "/korvo-wimax-serve").c_str(), 0755);
  EXPECT_EQ(FindServeProgram(bin + "/korvo-wimax"), bin + "/korvo-wimax-serve");
}

}  // namespace
}  // namespace korvo
