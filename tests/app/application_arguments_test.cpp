// What the program makes of its arguments.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/application.h"

namespace korvo {
namespace {

// Feeds argument lists straight to ParseCommandLine and checks the fields of the CommandLine it
// returns, without starting the program. Each test walks a table with one row per command line.
// The lists leave out the program's name, so a lone "/cleanup" is already the first real argument.
// A refused command line shows as a non-empty error text, and the last two tests also look for
// their option in UsageText.
TEST(ApplicationArguments, CleanupOnlyAsAWholeArgumentSpelledExactly) {
  struct Case {
    std::vector<std::string> arguments;
    bool cleanup;
  };
  // Every row expects an empty error: stray words and near misses such as "-cleanup" or "/CLEANUP"
  // are passed over silently, unlike an unknown "--verbose" in the next test.
  const Case cases[] = {
      {{}, false},
      {{"/cleanup"}, true},
      {{"first", "/cleanup", "last"}, true},
      {{"/cleanup", "/cleanup"}, true},
      {{"/CLEANUP"}, false},
      {{"/Cleanup"}, false},
      {{"-cleanup"}, false},
      {{"cleanup"}, false},
      {{"/cleanupx"}, false},
      {{"/cleanup "}, false},
      {{" /cleanup"}, false},
      {{"\"/cleanup\""}, false},
      {{"/cleanup /cleanup"}, false},  // one argument holding a blank
      {{""}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.cleanup, c.cleanup);
    EXPECT_EQ(line.error, "");
    // settingsPath counts here as soon as it holds a value, even an empty string.
    EXPECT_FALSE(line.help || line.version || line.settingsPath);
  }
}

TEST(ApplicationArguments, HelpVersionAndSettingsFile) {
  // Relative paths are resolved against the working directory, so the expected value has to be
  // built at run time.
  const std::string here = std::filesystem::current_path().string();
  struct Case {
    std::vector<std::string> arguments;
    bool help;
    bool version;
    std::optional<std::string> settingsPath;
    bool error;
  };
  const Case cases[] = {
      {{"--help"}, true, false, std::nullopt, false},
      {{"-h"}, true, false, std::nullopt, false},
      {{"--version"}, false, true, std::nullopt, false},
      {{"--settings", "/srv/a.ini"}, false, false, "/srv/a.ini", false},
      {{"--settings=/srv/b.ini"}, false, false, "/srv/b.ini", false},
      // Made absolute, so it stays the same file whatever happens later.
      {{"--settings", "conf/c.ini"}, false, false, here + "/conf/c.ini", false},
      {{"--settings", "/cleanup"}, false, false, "/cleanup", false},  // a file named so
      {{"--settings"}, false, false, std::nullopt, true},
      {{"--settings="}, false, false, std::nullopt, true},
      {{"--settings", ""}, false, false, std::nullopt, true},
      {{"--verbose"}, false, false, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.help, c.help);
    EXPECT_EQ(line.version, c.version);
    EXPECT_EQ(line.settingsPath, c.settingsPath);
    EXPECT_EQ(!line.error.empty(), c.error) << line.error;
    // Matters most for the row "--settings" "/cleanup": the argument taken as the path must not
    // count as the switch too, or naming a file would start a deletion.
    EXPECT_FALSE(line.cleanup);
  }
  EXPECT_NE(UsageText("KorvoWiMaxTool").find("--settings FILE"), std::string::npos);
}

TEST(ApplicationArguments, LanguageJapaneseOrEnglish) {
  const struct {
    std::vector<std::string> arguments;
    std::optional<Language> language;
    bool error;
  } cases[] = {
      {{}, std::nullopt, false},
      {{"--language", "en"}, Language::English, false},
      {{"--language=ja"}, Language::Japanese, false},
      {{"--language", "ja", "--language", "en"}, Language::English, false},  // the last
      {{"--language"}, std::nullopt, true},
      {{"--language="}, std::nullopt, true},
      {{"--language", "fr"}, std::nullopt, true},
      {{"--language", "EN"}, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(!line.error.empty(), c.error) << line.error;
    // After an error the language is left open, so the nullopt in those rows is not checked.
    if (!c.error) {
      EXPECT_EQ(line.language, c.language);
    }
  }
  EXPECT_NE(UsageText("KorvoWiMaxTool").find("--language ja|en"), std::string::npos);
}

}  // namespace
}  // namespace korvo
