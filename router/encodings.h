// Conversions between the router's EUC-JP, UTF-8 and UTF-16, and base64.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvo {

constexpr size_t kDecodedLineSize = 4096;  // output buffer of DecodeEucJp, NUL included

// Decodes one NUL-terminated EUC-JP line into `out` (kDecodedLineSize bytes) as UTF-8.
// Returns the number of bytes written (NUL-terminated), -1 for an undecodable sequence,
// -3 when the output would exceed 4095 bytes.
int DecodeEucJp(const char* line, char* out);

// Writes one code point as UTF-8 into `out` (at least 4 bytes). Returns 1..4, or 0 for a
// code point above 0x10FFFF. Only the low 24 bits of `codePoint` are considered.
int EncodeUtf8(uint32_t codePoint, char* out);

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// Standard alphabet with "=" padding.
std::string Base64Encode(const void* bytes, size_t count);
// Decodes groups of four characters; padding ends the text. Returns the bytes.
std::string Base64Decode(const char* text, size_t length);

}  // namespace korvo
