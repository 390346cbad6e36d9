// UTF-8 page text to the EUC-JP the router serves, through glibc's iconv(3).
#pragma once

#include <string>
#include <string_view>

namespace korvo::sim {

// Converts UTF-8 text to EUC-JP. A character EUC-JP cannot hold (or a malformed UTF-8
// sequence) becomes "?", so a page built from test-supplied texts is always served.
std::string EncodeEucJp(std::string_view utf8);

}  // namespace korvo::sim
