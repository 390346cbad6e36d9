// Text placed in HTML, or in a markup written like it (Pango's, which waybar reads).
#pragma once

#include <string>
#include <string_view>

namespace korvo {

// Whether quotes are escaped too: text inside an attribute value needs them, text between
// tags does not.
enum class MarkupQuotes { Kept, Escaped };

// `text` with "&", "<" and ">" as the entities &amp; &lt; &gt;, and with
// MarkupQuotes::Escaped '"' and "'" as &quot; and &#39;. Every other byte stays as it is.
std::string EscapeMarkup(std::string_view text, MarkupQuotes quotes);

}  // namespace korvo
