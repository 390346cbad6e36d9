/*
 * Reduces an option, a setting and the locale variables to one of two languages, and keeps the
 * process's choice in a single atomic. ChooseLanguage only computes; its result takes effect once
 * a caller hands it to SetLanguage, and CurrentLanguage reads it from there.
 */
#include "res/language.h"

#include <atomic>
#include <cstdlib>

namespace korvo {
namespace {

std::atomic<Language> current{Language::Japanese};

// An unset variable becomes an empty string, so later tests treat unset and empty alike.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// The language part of a locale name: "ja" of "ja_JP.UTF-8@x".
std::string_view LanguagePart(std::string_view name) {
  // Without a separator the search gives npos, and substr keeps the whole name.
  return name.substr(0, name.find_first_of("_.@"));
}

// "C", "POSIX" and "C.<codeset>": the locale of no language.
bool NamesNoLanguage(std::string_view name) {
  const std::string_view part = LanguagePart(name);
  return part.empty() || part == "C" || part == "POSIX";
}

Language LanguageOfName(std::string_view name) {
  return LanguagePart(name) == "ja" || NamesNoLanguage(name) ? Language::Japanese
                                                             : Language::English;
}

}  // namespace

LocaleVariables LocaleVariables::FromProcess() {
  return {Variable("LANGUAGE"), Variable("LC_ALL"), Variable("LC_MESSAGES"), Variable("LANG")};
}

Language LanguageOfLocale(const LocaleVariables& locale) {
  std::string_view list = locale.language;
  while (!list.empty()) {
    const size_t colon = list.find(':');
    const std::string_view entry = list.substr(0, colon);
    if (!NamesNoLanguage(entry)) return LanguageOfName(entry);
    // The npos test matters: npos + 1 wraps to 0, so the last entry would be scanned forever.
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
  }
  for (const std::string* value : {&locale.lcAll, &locale.lcMessages, &locale.lang}) {
    // Unlike in the list above, "C" ends the search here: LC_ALL=C with LANG=de_DE gives Japanese.
    if (!value->empty()) return LanguageOfName(*value);
  }
  return Language::Japanese;
}

std::optional<Language> LanguageNamed(std::string_view name) {
  if (name == "ja") return Language::Japanese;
  if (name == "en") return Language::English;
  return std::nullopt;
}

std::string_view LanguageCode(Language language) {
  return language == Language::English ? "en" : "ja";
}

std::string_view LanguageAutonym(Language language) {
  return language == Language::English ? "English" : "日本語";
}

Language ChooseLanguage(std::optional<Language> option, std::string_view setting,
                        const LocaleVariables& locale) {
  if (option) return *option;
  // Only exact codes match, so a setting of "ja_JP" falls through to the locale.
  if (std::optional<Language> chosen = LanguageNamed(setting)) return *chosen;
  return LanguageOfLocale(locale);
}

Language CurrentLanguage() {
  // Relaxed order suffices because no other data is published through this value.
  return current.load(std::memory_order_relaxed);
}

void SetLanguage(Language language) {
  current.store(language, std::memory_order_relaxed);
}

}  // namespace korvo
