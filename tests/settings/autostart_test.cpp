/*
 * Checks that switching autostart on writes a desktop entry for the given program path, that
 * switching it on again rewrites the entry, and that switching it off deletes it. ExecValue turns
 * the path into the quoted Exec text, or into nothing if the path cannot be used, and then no
 * entry is written. Where desktop-file-validate is installed, it judges the written files as well.
 */
#include "settings/autostart.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "settings/support/temp_home.h"

namespace korvo {
namespace {

using test::ReadFile;
using test::TempHome;

// desktop-file-validate's verdict on the entry at `path`: its exit status, -1 without it.
int Validate(const std::string& path) {
  if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0) return -1;
  std::string command = "desktop-file-validate '" + path + "'";
  int status = std::system(command.c_str());
  // A validator ended by a signal counts as a failed verdict, 1, and not as a missing tool.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

TEST(AutostartTest, CreateWritesAValidEntryAndRemoveDeletesIt) {
  TempHome home;
  std::string path = AutostartEntryPath(home.env());
  EXPECT_EQ(path, home.Path("config/autostart/KorvoWiMaxTool.desktop"));

  ASSERT_TRUE(UpdateStartupShortcut(true, "/opt/korvo/KorvoWiMaxTool", home.env()));
  EXPECT_EQ(ReadFile(path),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Korvo WiMAX Tool\n"
            "Exec=\"/opt/korvo/KorvoWiMaxTool\"\n"
            "Icon=jp.pellmont.KorvoWiMaxTool\n"
            "X-GNOME-Autostart-enabled=true\n"
            "X-LXQt-Need-Tray=true\n");
  int verdict = Validate(path);
  if (verdict < 0) GTEST_SKIP() << "desktop-file-validate is not installed";
  EXPECT_EQ(verdict, 0);

  // A moved program: the next start points the entry at the new place.
  ASSERT_TRUE(UpdateStartupShortcut(true, "/srv/new/KorvoWiMaxTool", home.env()));
  EXPECT_NE(ReadFile(path).find("Exec=\"/srv/new/KorvoWiMaxTool\"\n"), std::string::npos);

  EXPECT_TRUE(UpdateStartupShortcut(false, "/srv/new/KorvoWiMaxTool", home.env()));
  EXPECT_FALSE(test::Exists(path));
  // Switching off needs no usable program path; the same empty path is refused by ExecValue.
  EXPECT_TRUE(UpdateStartupShortcut(false, "", home.env())) << "nothing to remove is fine";
}

TEST(AutostartTest, ExecQuotesAndEscapesThePath) {
  // Two layers of escaping apply. Quoting puts a backslash before a quote, dollar, backtick or
  // backslash, and the entry's string format then doubles each backslash, so one backslash in the
  // path becomes four. A percent sign is doubled because Exec uses it for field codes.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"/usr/bin/KorvoWiMaxTool", R"("/usr/bin/KorvoWiMaxTool")"},
      {"/opt/Korvo Tool/k", R"("/opt/Korvo Tool/k")"},
      {"/opt/a\"b", R"("/opt/a\\"b")"},
      {"/opt/$HOME`x`", R"("/opt/\\$HOME\\`x\\`")"},
      {"/opt/back\\slash", R"("/opt/back\\\\slash")"},
      {"/opt/100%/k", R"("/opt/100%%/k")"},
      {"/opt/it's;&|<>*?#()~", R"("/opt/it's;&|<>*?#()~")"},
      {"relative/k", std::nullopt},
      {"", std::nullopt},
      {"/opt/line\nbreak", std::nullopt},
  };
  for (const auto& [path, exec] : cases) EXPECT_EQ(ExecValue(path), exec) << path;
}

// The second path holds all five characters that need escaping.
TEST(AutostartTest, EntriesForAwkwardPathsValidate) {
  TempHome home;
  for (const char* program : {"/opt/Korvo Tool/k", "/opt/a\"b$c`d\\e%f"}) {
    ASSERT_TRUE(UpdateStartupShortcut(true, program, home.env())) << program;
    int verdict = Validate(AutostartEntryPath(home.env()));
    if (verdict < 0) GTEST_SKIP() << "desktop-file-validate is not installed";
    EXPECT_EQ(verdict, 0) << program;
  }
}

TEST(AutostartTest, UnusablePathWritesNothing) {
  TempHome home;
  EXPECT_FALSE(UpdateStartupShortcut(true, "KorvoWiMaxTool", home.env()));
  EXPECT_FALSE(test::Exists(AutostartEntryPath(home.env())));
}

}  // namespace
}  // namespace korvo
