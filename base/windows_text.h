// The text encodings of settings files written on Windows: the ANSI code page 932 (Japanese)
// and UTF-16, to and from the UTF-8 the program works in. No converter of the system is used.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvo {

// Code page 932 bytes as UTF-8. A lead byte and a trail byte are one character; a pair the
// code page leaves empty, and a lead byte without a trail byte, read as U+FFFD (the byte after
// such a lead byte is read on its own).
std::string DecodeCp932(std::string_view bytes);

// UTF-8 text as code page 932 bytes, choosing what Windows writes where several byte pairs
// read as one character (the IBM extensions rather than their NEC-selected copies). nullopt
// when the text is not UTF-8 or holds a character the code page has not.
std::optional<std::string> EncodeCp932(std::string_view text);

// UTF-16 bytes without byte order mark as UTF-8. An unpaired surrogate, and an odd last byte,
// read as U+FFFD.
std::string DecodeUtf16(std::string_view bytes, bool bigEndian);

// UTF-8 text as UTF-16 bytes without byte order mark; nullopt when the text is not UTF-8.
std::optional<std::string> EncodeUtf16(std::string_view text, bool bigEndian);

}  // namespace korvo
