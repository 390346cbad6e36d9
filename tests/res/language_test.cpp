// The language the program speaks: from the locale variables as desktop programs read them,
// and what --language and the settings' choice say over them.
#include <gtest/gtest.h>

#include "res/language.h"

namespace korvo {
namespace {

// Three outcomes are told apart: Japanese, another language (English), and no language named
// (Japanese again). LANGUAGE is a colon-separated list whose first entry naming a language wins,
// even when the other variables are empty: ":C:ja_JP" skips the empty entry and C, then gives
// Japanese over an English LANG. C is passed over only there; in LC_ALL it decides.
TEST(LanguageTest, TheLocaleDecidesAsDesktopProgramsRead) {
  constexpr Language ja = Language::Japanese;
  constexpr Language en = Language::English;
  const struct {
    LocaleVariables locale;  // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
    Language expected;
    const char* why;
  } cases[] = {
      {{"", "", "", ""}, ja, "nothing set: as the program always spoke"},
      {{"", "", "", "C"}, ja, "the C locale"},
      {{"", "", "", "C.UTF-8"}, ja, "C with a codeset"},
      {{"", "", "", "C.utf8"}, ja, "C with a codeset as glibc names it"},
      {{"", "", "", "POSIX"}, ja, "POSIX"},
      {{"", "", "", "ja_JP.UTF-8"}, ja, "Japanese"},
      {{"", "", "", "ja_JP.eucJP"}, ja, "Japanese in EUC-JP"},
      {{"", "", "", "ja"}, ja, "the bare language"},
      {{"", "", "", "en_US.UTF-8"}, en, "English"},
      {{"", "", "", "de_DE.UTF-8"}, en, "any other language"},
      {{"", "", "", "jv_ID"}, en, "Javanese only starts like Japanese"},
      {{"", "", "", "sr_RS@latin"}, en, "a modifier"},
      {{"", "en_GB.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8"}, en, "LC_ALL before LC_MESSAGES"},
      {{"", "", "en_GB.UTF-8", "ja_JP.UTF-8"}, en, "LC_MESSAGES before LANG"},
      {{"", "C", "", "en_US.UTF-8"}, ja, "the first one set decides, C too"},
      {{"", "", "", ""}, ja, "all empty"},
      {{"en_US", "", "", "ja_JP.UTF-8"}, en, "LANGUAGE before the rest"},
      {{"ja:en", "", "", "en_US.UTF-8"}, ja, "LANGUAGE's first entry"},
      {{"fr:ja", "", "", ""}, en, "a first entry in another language"},
      {{":C:ja_JP", "", "", "en_US.UTF-8"}, ja, "entries that name no language are passed over"},
      {{"C", "", "", "en_US.UTF-8"}, en, "a LANGUAGE of no language leaves it to the rest"},
      {{":", "", "", ""}, ja, "a LANGUAGE of empty entries"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LanguageOfLocale(c.locale), c.expected) << c.why;
  }
}

TEST(LanguageTest, OptionThenSettingThenLocale) {
  // The two locales lead to opposite answers, so each check can set the winning source against a
  // locale that disagrees.
  const LocaleVariables english{"", "", "", "en_US.UTF-8"};
  const LocaleVariables none{};
  // Setting and locale both say English here, so only the option can give Japanese.
  EXPECT_EQ(ChooseLanguage(Language::Japanese, "en", english), Language::Japanese);
  EXPECT_EQ(ChooseLanguage(Language::English, "ja", none), Language::English);
  EXPECT_EQ(ChooseLanguage(std::nullopt, "ja", english), Language::Japanese);
  EXPECT_EQ(ChooseLanguage(std::nullopt, "en", none), Language::English);
  // No choice, or one the program does not know: the desktop's.
  EXPECT_EQ(ChooseLanguage(std::nullopt, "", english), Language::English);
  EXPECT_EQ(ChooseLanguage(std::nullopt, "fr", english), Language::English);
  // Codes are matched by case: "EN" is unknown, and the empty locale then gives Japanese, where
  // "en" gave English above.
  EXPECT_EQ(ChooseLanguage(std::nullopt, "EN", none), Language::Japanese);
}

TEST(LanguageTest, NamesAndCodesGoBothWays) {
  // Each code must lead back to its own language, since the setting is read by these codes. A
  // language added to the enum has to be added to this list to be covered.
  for (Language language : {Language::Japanese, Language::English}) {
    EXPECT_EQ(LanguageNamed(LanguageCode(language)), language);
  }
  // Only the exact code counts: a country suffix, an English name or a leading space is refused
  // with an empty optional, not mapped to a default.
  for (const char* unknown : {"", "jp", "ja_JP", "english", " en"}) {
    EXPECT_FALSE(LanguageNamed(unknown).has_value()) << unknown;
  }
  // Each language is named in its own words, whichever language is in use.
  EXPECT_EQ(LanguageAutonym(Language::Japanese), "日本語");
  EXPECT_EQ(LanguageAutonym(Language::English), "English");
}

}  // namespace
}  // namespace korvo
