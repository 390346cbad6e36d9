// Texts from the router and the settings made safe for where korvo-wimax shows them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvo {

// `text` for a terminal: C0 controls (line breaks and tabs too), DEL, C1 controls, the
// bidirectional embeddings, overrides and isolates (U+202A..U+202E, U+2066..U+2069) and
// bytes that are not UTF-8 each become U+FFFD, so a router's text can neither send escape
// sequences nor reorder or break the line it stands in.
std::string TerminalText(std::string_view text);

// `text` for Pango markup (waybar's text and tooltip): "&", "<" and ">" as entities.
std::string PangoText(std::string_view text);

}  // namespace korvo
