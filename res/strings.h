// The program's string table: every user-visible text under its number, UTF-8. The table is
// written in Japanese; in English the texts come from the English catalogue
// (translations/korvo_en.ts), through the desktop program's translator or the table the build
// makes of the catalogue.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvo {

struct CatalogueEntry;

// The text of string `id` in the current language (res/language.h), or an empty view when
// the table has none.
std::string_view LoadString(int id);

// The text of string `id` with each "%s" replaced by the next of `args` and "%%" by "%".
std::string FormatString(int id, const std::vector<std::string>& args);

// The text of string `id` as the table has it, in Japanese, whatever the current language.
std::string_view SourceString(int id);
// Whether string `id` reads the same in every language (a font face, the router's host and
// account, a web address, a figure's format): the catalogue leaves those out.
bool SameInEveryLanguage(int id);
// Every number of the table, in order.
std::vector<int> StringNumbers();

// English from another translator than the table the build made: `translate` is asked for
// every entry of the catalogue, once, now, and LoadString gives its answers in English from
// then on (an empty answer keeps the table's). The desktop program hands in Qt's translator.
void UseTranslations(const std::function<std::string(const CatalogueEntry&)>& translate);

// A menu item's or button's text as a sentence names it: "設定...(&S)" -> "設定...",
// "&Options..." -> "Options...".
std::string WithoutMnemonic(std::string_view text);

}  // namespace korvo
