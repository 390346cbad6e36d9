// Conversions between the router's EUC-JP, UTF-8 and UTF-16, and base64; reading UTF-8.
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

// The UTF-8 sequence `text` starts with. Well-formed is what Unicode allows: no overlong
// form, no surrogate, nothing above U+10FFFF, nothing cut short. This is the program's one
// reading of UTF-8: the checks and conversions below, the settings files, the shown texts
// and the single-instance message all go through it.
struct Utf8Sequence {
  size_t length = 0;       // 1..4 bytes; 0 when it is ill-formed or `text` is empty
  uint32_t codePoint = 0;  // of a well-formed sequence
  // Of an ill-formed one: its maximal invalid subpart (1..3 bytes), what one U+FFFD replaces.
  size_t invalidLength = 0;
};
Utf8Sequence ReadUtf8(std::string_view text);

// The length of the well-formed UTF-8 sequence `text` starts with, 0 when there is none.
inline size_t Utf8SequenceLength(std::string_view text) {
  return ReadUtf8(text).length;
}

// Whether all of `text` is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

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
