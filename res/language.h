// The language the program speaks: Japanese, its own, or English. Chosen once at start-up,
// as desktop programs choose it, from --language, the settings and the locale variables;
// every text of the string table is then read in it (res/strings.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvo {

enum class Language { Japanese, English };

// The locale variables that decide the language of messages, as the process has them.
struct LocaleVariables {
  std::string language;    // $LANGUAGE: a colon-separated list, most wanted first
  std::string lcAll;       // $LC_ALL
  std::string lcMessages;  // $LC_MESSAGES
  std::string lang;        // $LANG

  static LocaleVariables FromProcess();
};

// The language the locale asks for. The first language named in LANGUAGE decides (entries
// that name none, such as "C", are passed over); without one, the first non-empty of LC_ALL,
// LC_MESSAGES and LANG. Japanese for "ja" (ja_JP.UTF-8, ...) and for the C and POSIX locales
// or nothing set at all, which is how the program has always spoken; English for any other
// language.
Language LanguageOfLocale(const LocaleVariables& locale);

// "ja" and "en", as --language and the settings write them; nullopt for anything else.
std::optional<Language> LanguageNamed(std::string_view name);
std::string_view LanguageCode(Language language);
// The language's name in itself ("日本語", "English"), as a language menu lists it.
std::string_view LanguageAutonym(Language language);

// What decides, highest first: --language, then the settings' choice ("ja", "en"; empty or
// anything else follows the desktop), then the locale.
Language ChooseLanguage(std::optional<Language> option, std::string_view setting,
                        const LocaleVariables& locale);

// The language of the process: Japanese until SetLanguage says otherwise. Set at start-up,
// before the first text is read; safe to read from any thread.
Language CurrentLanguage();
void SetLanguage(Language language);

}  // namespace korvo
