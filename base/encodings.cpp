#include "base/encodings.h"

#include <bit>
#include <cstring>

#include "base/eucjp_table.h"
#include "base/short_load.h"

namespace korvo {

namespace {

constexpr size_t kDecodedTextLimit = kDecodedLineSize - 1;  // room for the NUL
constexpr uint32_t kReplacement = 0xFFFD;

// Row or cell index of an EUC-JP byte; both halves of the byte range select the same index.
// Bytes without an index give a value >= 94 (the subtraction wraps).
inline unsigned IndexOf(unsigned char b) {
  return static_cast<unsigned>(b & 0x7F) - 0x21u;
}

// Copies the run of ASCII bytes other than NUL that starts at in[*at] to out[*pos], as far as
// `length` and the output limit allow; both positions move past it.
inline void CopyAscii(const unsigned char* in, size_t length, size_t* at, char* out, size_t* pos) {
  size_t i = *at;
  size_t o = *pos;
#if defined(__SSE2__)
  // Sixteen bytes a step, stored whole: bytes past the run are overwritten by what follows
  // or lie past the final NUL. A set top bit or a NUL ends the run.
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= length && o + 16 <= kDecodedTextLimit) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), bytes);
    const unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(bytes)) |
                          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
    if (stop != 0) {
      const auto run = static_cast<size_t>(std::countr_zero(stop));
      *at = i + run;
      *pos = o + run;
      return;
    }
    i += 16;
    o += 16;
  }
  if (i < length && length - i < 16 && o + 16 <= kDecodedTextLimit) {
    // The last bytes of the line, zero-padded: the padding ends the run.
    const __m128i bytes = LoadShort(reinterpret_cast<const char*>(in + i), length - i);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), bytes);
    const unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(bytes)) |
                          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
    const auto run = static_cast<size_t>(std::countr_zero(stop));
    *at = i + run;
    *pos = o + run;
    return;
  }
#endif
  while (i < length && o < kDecodedTextLimit && static_cast<unsigned char>(in[i] - 1) < 0x7F) {
    out[o++] = static_cast<char>(in[i++]);
  }
  *at = i;
  *pos = o;
}

// The UTF-8 of one character: its bytes, then their count in the last byte. A cell without
// a character is U+FFFD.
struct Utf8Cell {
  unsigned char bytes[4];
};

// The UTF-8 of every two-byte sequence, indexed by the low seven bits of its two bytes (both
// halves of the byte range select the same row or cell). A count of 0 marks a sequence that
// does not decode: a byte outside the rows and cells, or a row the encoding lacks.
struct Utf8Plane {
  static constexpr size_t Index(unsigned char lead, unsigned char trail) {
    return static_cast<size_t>(lead & 0x7F) << 7 | (trail & 0x7F);
  }
  Utf8Cell cells[128 * 128];
  explicit Utf8Plane(const uint16_t* const* plane) : cells{} {
    for (int row = 0; row < eucjp::kRows; ++row) {
      if (plane[row] == nullptr) continue;
      for (int cell = 0; cell < eucjp::kCells; ++cell) {
        Utf8Cell& utf8 = cells[Index(static_cast<unsigned char>(0x21 + row),
                                     static_cast<unsigned char>(0x21 + cell))];
        const uint32_t codePoint = plane[row][cell] == 0 ? kReplacement : plane[row][cell];
        utf8.bytes[3] =
            static_cast<unsigned char>(EncodeUtf8(codePoint, reinterpret_cast<char*>(utf8.bytes)));
      }
    }
  }
};

// Made on the first character decoded (64 KB).
const Utf8Plane& JisX0208Utf8() {
  static const Utf8Plane plane(eucjp::kJisX0208);
  return plane;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Index of each byte in the alphabet; bytes outside it count as 0, as "A" does.
struct Base64Values {
  unsigned char value[256] = {};
  constexpr Base64Values() {
    for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kAlphabet[i])] = i;
  }
};
constexpr Base64Values kBase64Values;

void AppendUtf8(std::string& out, uint32_t codePoint) {
  char bytes[4];
  out.append(bytes, static_cast<size_t>(EncodeUtf8(codePoint, bytes)));
}

}  // namespace

size_t AsciiPrefixLength(const char* text, size_t length) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const auto stopsOf = [&](__m128i bytes) {
    return static_cast<unsigned>(_mm_movemask_epi8(bytes)) |
           static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
  };
  const auto stops = [&](size_t at) {
    return stopsOf(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)));
  };
  for (; i + 16 <= length; i += 16) {
    if (const unsigned stop = stops(i); stop != 0) {
      return i + static_cast<size_t>(std::countr_zero(stop));
    }
  }
  if (i < length) {
    // The last bytes: the 16 that end with them, or, in a shorter text, the bytes zero-padded
    // (the padding stops the run at the end). Nothing past the text is read.
    const unsigned stop = length >= 16
                              ? stops(length - 16) >> (16 - (length - i)) | 1u << (length - i)
                              : stopsOf(LoadShort(text, length));
    return i + static_cast<size_t>(std::countr_zero(stop));
  }
  return i;
#else
  while (i < length && static_cast<unsigned char>(p[i] - 1) < 0x7F) ++i;
  return i;
#endif
}

int DecodeEucJp(const char* line, char* out) {
  return DecodeEucJp(line, std::strlen(line), out);
}

int DecodeEucJp(const char* line, size_t length, char* out) {
  const auto* in = reinterpret_cast<const unsigned char*>(line);
  size_t at = 0;
  size_t pos = 0;
  int result = 0;
  while (true) {
    // Most of every page is ASCII: copy whole runs of it at once.
    CopyAscii(in, length, &at, out, &pos);
    if (at == length || in[at] == 0) break;
    if (in[at] < 0x80) {  // more ASCII than the output holds
      result = kDecodeOverflow;
      break;
    }

    // A run of two- and three-byte characters. A character cut off by the end of the line is
    // undecodable, as one cut off by its NUL is.
    const Utf8Cell* const jisX0208 = JisX0208Utf8().cells;
    do {
      if (in[at] != 0x8F) {
        // JIS X 0208, nearly every character of the router's pages: its UTF-8 comes ready.
        if (at + 1 >= length) {
          result = kDecodeUndecodable;
          break;
        }
        const Utf8Cell& utf8 = jisX0208[Utf8Plane::Index(in[at], in[at + 1])];
        const size_t count = utf8.bytes[3];
        if (count == 0) {
          result = kDecodeUndecodable;
          break;
        }
        if (pos + 4 <= kDecodedLineSize) {
          // Room for any character and for one store of four: the count byte is overwritten
          // by what follows or lies past the final NUL.
          std::memcpy(out + pos, utf8.bytes, 4);
        } else {
          if (pos + count > kDecodedTextLimit) {
            result = kDecodeOverflow;
            break;
          }
          std::memcpy(out + pos, utf8.bytes, count);
        }
        pos += count;
        at += 2;
        continue;
      }
      // JIS X 0212 after its single shift.
      const size_t lead = at + 1;
      if (lead + 1 >= length) {
        result = kDecodeUndecodable;
        break;
      }
      const unsigned row = IndexOf(in[lead]);
      const unsigned cell = IndexOf(in[lead + 1]);
      if (row >= eucjp::kRows || eucjp::kJisX0212[row] == nullptr || cell >= eucjp::kCells) {
        result = kDecodeUndecodable;
        break;
      }
      at = lead + 2;
      uint32_t codePoint = eucjp::kJisX0212[row][cell];
      if (codePoint == 0) codePoint = kReplacement;
      // The table holds code points of the basic plane only: one to three bytes.
      char bytes[4];
      const auto count = static_cast<size_t>(EncodeUtf8(codePoint, bytes));
      if (pos + count > kDecodedTextLimit) {
        result = kDecodeOverflow;
        break;
      }
      std::memcpy(out + pos, bytes, count);
      pos += count;
    } while (at < length && in[at] >= 0x80);
    if (result != 0) break;
  }
  out[pos] = '\0';
  return result != 0 ? result : static_cast<int>(pos);
}

int EncodeUtf8(uint32_t codePoint, char* out) {
  const uint32_t cp = codePoint & 0xFFFFFF;
  auto* o = reinterpret_cast<unsigned char*>(out);
  if (cp < 0x80) {
    o[0] = static_cast<unsigned char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    o[0] = static_cast<unsigned char>(0xC0 | cp >> 6);
    o[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp <= 0xFFFF) {
    o[0] = static_cast<unsigned char>(0xE0 | cp >> 12);
    o[1] = static_cast<unsigned char>(0x80 | (cp >> 6 & 0x3F));
    o[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 3;
  }
  if (cp <= 0x10FFFF) {
    o[0] = static_cast<unsigned char>(0xF0 | cp >> 18);
    o[1] = static_cast<unsigned char>(0x80 | (cp >> 12 & 0x3F));
    o[2] = static_cast<unsigned char>(0x80 | (cp >> 6 & 0x3F));
    o[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 4;
  }
  return 0;
}

Utf8Sequence ReadUtf8(std::string_view text) {
  if (text.empty()) return {};
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b = byte(0);
  if (b < 0x80) return {1, b, 0};
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) low = 0xA0;   // overlong
    if (b == 0xED) high = 0x9F;  // surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) low = 0x90;   // overlong
    if (b == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return {0, 0, 1};
  }
  uint32_t value = b & (0xFFu >> (length + 1));
  for (size_t i = 1; i < length; ++i) {
    const unsigned char lo = i == 1 ? low : 0x80;
    const unsigned char hi = i == 1 ? high : 0xBF;
    if (i >= text.size() || byte(i) < lo || byte(i) > hi) return {0, 0, i};
    value = value << 6 | (byte(i) & 0x3F);
  }
  return {length, value, 0};
}

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    const size_t length = ReadUtf8(text).length;
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t unit = text[i];
    if (unit < 0x80) {
      out.push_back(static_cast<char>(unit));
      continue;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      unit = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      unit = kReplacement;
    }
    AppendUtf8(out, unit);
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t left = text.size();
  while (left > 0) {
    if (*p < 0x80) {
      out.push_back(*p++);
      --left;
      continue;
    }
    const Utf8Sequence sequence =
        ReadUtf8(std::string_view(reinterpret_cast<const char*>(p), left));
    if (sequence.length == 0) {
      out.push_back(static_cast<char16_t>(kReplacement));
      p += sequence.invalidLength;
      left -= sequence.invalidLength;
      continue;
    }
    uint32_t codePoint = sequence.codePoint;
    const size_t length = sequence.length;
    if (codePoint >= 0x10000) {
      codePoint -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(codePoint));
    }
    p += length;
    left -= length;
  }
  return out;
}

std::string Base64Encode(const void* bytes, size_t count) {
  const auto* in = static_cast<const unsigned char*>(bytes);
  std::string out;
  out.reserve((count + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= count; i += 3) {
    const uint32_t group = static_cast<uint32_t>(in[i]) << 16 | in[i + 1] << 8 | in[i + 2];
    out.push_back(kAlphabet[group >> 18]);
    out.push_back(kAlphabet[group >> 12 & 0x3F]);
    out.push_back(kAlphabet[group >> 6 & 0x3F]);
    out.push_back(kAlphabet[group & 0x3F]);
  }
  if (i < count) {
    const bool two = i + 2 == count;
    const uint32_t group = static_cast<uint32_t>(in[i]) << 16 | (two ? in[i + 1] << 8 : 0);
    out.push_back(kAlphabet[group >> 18]);
    out.push_back(kAlphabet[group >> 12 & 0x3F]);
    out.push_back(two ? kAlphabet[group >> 6 & 0x3F] : '=');
    out.push_back('=');
  }
  return out;
}

std::string Base64Decode(const char* text, size_t length) {
  std::string out;
  out.reserve(length / 4 * 3 + 3);
  uint32_t bits = 0;
  int bitCount = 0;
  for (size_t i = 0; i < length && text[i] != '='; ++i) {
    bits = (bits << 6 | kBase64Values.value[static_cast<unsigned char>(text[i])]) & 0xFFFFFF;
    bitCount += 6;
    if (bitCount >= 8) {
      bitCount -= 8;
      out.push_back(static_cast<char>(bits >> bitCount & 0xFF));
    }
  }
  return out;
}

}  // namespace korvo
