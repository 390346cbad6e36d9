// The program path the start-up entry is written with, when a package upgrade has replaced
// the program file under the running program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "settings/autostart.h"
#include "settings/environment.h"

namespace korvo {
namespace {

class ProgramPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvo-program-path.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    Write("KorvoWiMaxTool", 0755);  // the upgraded program
    Write("notes", 0644);           // a file, but no program
    std::filesystem::create_directory(dir_ + "/folder");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void Write(const std::string& name, mode_t mode) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n";
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }

  std::string dir_;
};

TEST_F(ProgramPathTest, ReplacedProgramFileMeansTheFileNowAtItsPath) {
  const struct {
    std::string link;  // relative to the test folder unless empty
    std::string want;
  } cases[] = {
      {"KorvoWiMaxTool", "KorvoWiMaxTool"},
      {"KorvoWiMaxTool (deleted)", "KorvoWiMaxTool"},
      // Removed, not replaced: nothing better is known than what the kernel says.
      {"gone (deleted)", "gone (deleted)"},
      {"notes (deleted)", "notes (deleted)"},
      {"folder (deleted)", "folder (deleted)"},
      {"KorvoWiMaxTool (deleted) (deleted)", "KorvoWiMaxTool (deleted) (deleted)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgramPathFromLink(dir_ + "/" + c.link), dir_ + "/" + c.want) << c.link;
  }
  EXPECT_EQ(ProgramPathFromLink(" (deleted)"), " (deleted)");
  EXPECT_EQ(ProgramPathFromLink(""), "");
}

TEST_F(ProgramPathTest, StartupEntryAfterAnUpgradeRunsTheNewProgram) {
  Environment env;
  env.home = dir_;
  env.xdgConfigHome = dir_ + "/config";
  const std::string program = ProgramPathFromLink(dir_ + "/KorvoWiMaxTool (deleted)");
  ASSERT_TRUE(UpdateStartupShortcut(true, program, env));
  std::ifstream in(AutostartEntryPath(env));
  const std::string entry((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(entry.find("\nExec=\"" + dir_ + "/KorvoWiMaxTool\"\n"), std::string::npos) << entry;
}

}  // namespace
}  // namespace korvo
