// The string table's texts, and any UTF-8 text, as Qt strings: the one place the desktop
// program turns them into QString.
#pragma once

#include <QString>
#include <initializer_list>
#include <string_view>

#include "res/string_ids.h"

namespace korvo {

// `text`, UTF-8, as a QString (a string_view need not end with a NUL).
QString ToQString(std::string_view text);

// The text of string `id` in the language in use (res/strings.h LoadString); empty when the
// table has none.
QString Text(StringId id);
// The same with each "%s" filled by the next of `args` (res/strings.h FormatString).
QString Text(StringId id, std::initializer_list<QString> args);

}  // namespace korvo
