// Conversions between the router's EUC-JP, UTF-8 and UTF-16, and base64.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvo {

constexpr size_t kDecodedLineSize = 4096;  // output buffer of DecodeEucJp, NUL included

// Result codes of DecodeEucJp besides the byte count.
constexpr int kDecodeUndecodable = -1;
constexpr int kDecodeOverflow = -3;

// Decodes one NUL-terminated EUC-JP line into `out` (kDecodedLineSize bytes) as UTF-8.
// Returns the number of bytes written (NUL-terminated), -1 for an undecodable sequence,
// -3 when the output would exceed 4095 bytes. On -1 and -3 `out` holds the characters
// decoded before the failure, NUL-terminated. A cell of a present row that holds no
// character decodes to U+FFFD, so it neither ends the line early nor fails the page.
int DecodeEucJp(const char* line, char* out);
// The same for a line of known length: it ends at `length` or at its first NUL, whichever
// comes first, and nothing at or past `length` is read.
int DecodeEucJp(const char* line, size_t length, char* out);

// The number of ASCII bytes other than NUL that `text` starts with, at most `length`. A line
// made of them alone decodes to itself.
size_t AsciiPrefixLength(const char* text, size_t length);

// Writes one code point as UTF-8 into `out` (at least 4 bytes). Returns 1..4, or 0 for a
// code point above 0x10FFFF. Only the low 24 bits of `codePoint` are considered.
int EncodeUtf8(uint32_t codePoint, char* out);

// Neither conversion throws: an unpaired surrogate, and in UTF-8 every ill-formed
// sequence (each maximal invalid subpart, as Unicode recommends), becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// Standard alphabet with "=" padding; no bytes give the empty text.
std::string Base64Encode(const void* bytes, size_t count);
// Decodes groups of four characters. The first "=" (or the end of `text`) ends the text:
// the result holds the bytes made entirely of the characters before it, so decoding what
// Base64Encode made gives the original bytes back. A character outside the alphabet
// counts as 0, the value of "A"; nothing is read past `length`.
std::string Base64Decode(const char* text, size_t length);

}  // namespace korvo
