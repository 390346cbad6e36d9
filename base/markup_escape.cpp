#include "base/markup_escape.h"

namespace korvo {

std::string EscapeMarkup(std::string_view text, MarkupQuotes quotes) {
  const bool escapeQuotes = quotes == MarkupQuotes::Escaped;
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += escapeQuotes ? "&quot;" : "\"";
        break;
      case '\'':
        out += escapeQuotes ? "&#39;" : "'";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace korvo
