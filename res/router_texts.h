// The texts the router sends, as the program shows them: in the language in use where the
// meaning is known (the connection states of the status page, from the router's pages and
// the test fixtures; the WiFi WAN link as the scraper words it), else as the router sent them.
#pragma once

#include <string>
#include <string_view>

namespace korvo {

// `text` from the router, in the current language when it is one of the router's known
// texts, else unchanged. In Japanese every text stays as it came.
std::string ShownRouterText(std::string_view text);

}  // namespace korvo
