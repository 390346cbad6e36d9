/*
 * Cleans text for two kinds of display. TerminalText walks the input one UTF-8 sequence at a time
 * and asks Unsafe about each decoded code point, while PangoText leaves the work to EscapeMarkup.
 */
#include "report/shown_text.h"

#include <cstdint>

#include "base/encodings.h"
#include "base/markup_escape.h"

namespace korvo {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool Unsafe(uint32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string TerminalText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Utf8Sequence sequence = ReadUtf8(text);
    if (sequence.length == 0) {
      out += kReplacement;
      text.remove_prefix(1);
      continue;
    }
    // The test is on the code point, not the bytes: U+009B arrives as C2 9B and becomes one
    // U+FFFD.
    if (Unsafe(sequence.codePoint)) {
      out += kReplacement;
    } else {
      out += text.substr(0, sequence.length);
    }
    text.remove_prefix(sequence.length);
  }
  return out;
}

std::string PangoText(std::string_view text) {
  return EscapeMarkup(text, MarkupQuotes::Kept);
}

}  // namespace korvo
