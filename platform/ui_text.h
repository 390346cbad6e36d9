// The string table's texts, and any UTF-8 text, as Qt strings: the one place the desktop
// program turns them into QString. And the program's language, which Qt's translators carry.
#pragma once

#include <QString>
#include <initializer_list>
#include <string_view>

#include "res/language.h"
#include "res/string_ids.h"

class QCoreApplication;

namespace korvo {

// `text`, UTF-8, as a QString (a string_view need not end with a NUL).
QString ToQString(std::string_view text);

// The text of string `id` in the language in use (res/strings.h LoadString); empty when the
// table has none.
QString Text(StringId id);
// The same with each "%s" filled by the next of `args` (res/strings.h FormatString).
QString Text(StringId id, std::initializer_list<QString> args);

// Makes `language` the program's (res/language.h SetLanguage) and installs Qt's translators
// for it: in English the catalogue the build compiled from translations/korvo_en.ts, which
// every text of the string table is then read from, and Qt's own qtbase_en; in Japanese
// qtbase_ja, so standard buttons read 保存, キャンセル, .... A later call replaces them. False
// when a translation could not be loaded: the texts the build made into a table stand in for
// the catalogue, Qt's own texts stay English.
bool InstallLanguage(QCoreApplication& app, Language language);

}  // namespace korvo
