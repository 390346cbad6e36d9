// The program's string table: every user-visible text under its number, UTF-8.
#pragma once

#include <string_view>

namespace korvo {

// The text of string `id`, or an empty view when the table has none.
std::string_view LoadString(int id);

}  // namespace korvo
