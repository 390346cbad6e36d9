// The program's string table: every user-visible text under its number, UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvo {

// The text of string `id`, or an empty view when the table has none.
std::string_view LoadString(int id);

// The text of string `id` with each "%s" replaced by the next of `args` and "%%" by "%".
std::string FormatString(int id, const std::vector<std::string>& args);

}  // namespace korvo
