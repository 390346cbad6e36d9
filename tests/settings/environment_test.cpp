/*
 * Checks how the paths of the settings file and the key file follow from an Environment, and how
 * the program's base name is taken from its path. The folders are passed in as plain values, so
 * these cases do not depend on the variables of the running process.
 */
#include "settings/environment.h"

#include <gtest/gtest.h>

#include "settings/app_settings.h"

namespace korvo {
namespace {

TEST(EnvironmentTest, FilesFollowTheXdgFolders) {
  struct Case {
    Environment env;
    std::optional<std::string> overridePath;
    std::string settings;
    std::string key;
  };
  // Each Environment lists the home, config and data folders in that order. The override my.ini is
  // used as given and replaces only the settings path. With no folder known at all, both paths are
  // empty.
  const Case cases[] = {
      {{"/home/u", "/cfg", "/dat"},
       std::nullopt,
       "/cfg/KorvoWiMaxTool/KorvoWiMaxTool.ini",
       "/dat/KorvoWiMaxTool/secret.key"},
      {{"/home/u", "", ""},
       std::nullopt,
       "/home/u/.config/KorvoWiMaxTool/KorvoWiMaxTool.ini",
       "/home/u/.local/share/KorvoWiMaxTool/secret.key"},
      // Relative XDG values are invalid and ignored.
      {{"/home/u", "cfg", "dat"},
       std::nullopt,
       "/home/u/.config/KorvoWiMaxTool/KorvoWiMaxTool.ini",
       "/home/u/.local/share/KorvoWiMaxTool/secret.key"},
      {{"/home/u", "/cfg", "/dat"}, "my.ini", "my.ini", "/dat/KorvoWiMaxTool/secret.key"},
      {{"", "", ""}, std::nullopt, "", ""},
  };
  for (const auto& c : cases) {
    SettingsFiles files = SettingsFiles::ForUser(kProgramBaseName, c.env, c.overridePath);
    EXPECT_EQ(files.profilePath, c.settings);
    EXPECT_EQ(files.keyPath, c.key);
  }
  // The settings follow the program's name; the key is the user's, whatever the name.
  Environment env{"/home/u", "", ""};
  EXPECT_EQ(SettingsFilePath("Other", env), "/home/u/.config/Other/Other.ini");
}

TEST(EnvironmentTest, ProgramBaseNameDropsFolderAndExtension) {
  // Only the last part of the path can lose an extension, so the dot in /a.b/ does not matter, and
  // a leading dot starts a name, not an extension.
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/KorvoWiMaxTool", "KorvoWiMaxTool"},
      {"/opt/k/KorvoWiMaxTool.exe", "KorvoWiMaxTool"},
      {"Renamed.bin", "Renamed"},
      {"/a.b/tool", "tool"},
      {"/x/.hidden", ".hidden"},
  };
  for (const auto& [path, base] : cases) EXPECT_EQ(ProgramBaseName(path), base) << path;
}

TEST(EnvironmentTest, ProgramPathIsThisTest) {
  std::string path = ProgramPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  // Holds only while the test program is built under the name environment_test.
  EXPECT_EQ(ProgramBaseName(path), "environment_test");
}

}  // namespace
}  // namespace korvo
