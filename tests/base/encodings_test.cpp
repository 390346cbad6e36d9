/*
 * Runs the EUC-JP decoder, the UTF-8 encoder, reader and checker, the UTF-16 conversions and
 * Base64 over tables of literal bytes with their expected results. The two DecodeEucJp tests go
 * through Decode(), which checks the output buffer as well; the others call the functions
 * directly. The tests share no state and can run in any order. Their EXPECT checks carry on after
 * a mismatch, so one run reports all the failing rows. Japanese text in the tables is compared as
 * bytes, so the compiler must store plain literals as UTF-8.
 */
#include "base/encodings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace korvo {
namespace {

using namespace std::string_literals;

constexpr int kOk = 0;  // marks a case that decodes

// Decodes `line` into a buffer followed by guard bytes, and fails when the decoder writes
// past the 4096 bytes it is given or leaves the output without its NUL.
struct Decoded {
  int result;
  std::string text;
};
// The line is handed over as a C string, so a case cannot carry a NUL: the decoder would see the
// text end there.
Decoded Decode(const std::string& line) {
  constexpr size_t kGuard = 64;
  // The fill must not be zero. With zeros, a forgotten terminator would go unnoticed, and so would
  // stray zeros written into the guard.
  std::vector<char> buffer(kDecodedLineSize + kGuard, '\x5A');
  const int result = DecodeEucJp(line.c_str(), buffer.data());
  for (size_t i = kDecodedLineSize; i < buffer.size(); ++i) {
    EXPECT_EQ(buffer[i], '\x5A') << "written past the buffer at " << i;
  }
  // strnlen stops at the buffer's nominal size, so a missing NUL gives 4096 and fails the next
  // check instead of reading on through the guard bytes.
  const size_t length = strnlen(buffer.data(), kDecodedLineSize);
  EXPECT_LT(length, kDecodedLineSize) << "output not NUL-terminated";
  // A result of zero or more is the number of bytes written without the NUL. Negative results are
  // codes and say nothing about the length, which is why the text is taken from strnlen.
  if (result >= 0) {
    EXPECT_EQ(static_cast<size_t>(result), length);
  }
  return {result, std::string(buffer.data(), length)};
}

std::string Repeat(const std::string& piece, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += piece;
  return out;
}

// Three outcomes are kept apart. A mapped cell gives its character, an unmapped cell in a row the
// table has gives U+FFFD and still succeeds, and an absent row or a malformed sequence gives -1.
// The low seven bits of row and cell bytes decide: 0x21 counts as 0xA1, while 0x20, 0x7F, 0xA0 and
// 0xFF are refused as cells because their low bits fall outside 0x21 to 0x7E.
TEST(DecodeEucJp, DecodesCharactersAndRefusesBadSequences) {
  const struct {
    const char* name;
    std::string line;
    int result;        // kOk, -1 or -3
    std::string text;  // the output, also the prefix left on failure
  } cases[] = {
      {"empty line", "", kOk, ""},
      {"ascii", "<td>WAN</td>\t~\x7F", kOk, "<td>WAN</td>\t~\x7F"},
      {"kanji", "\xC5\xC5\xC3\xD3\xBB\xC4\xCE\xCC", kOk, "電池残量"},
      {"mixed", "a\xA4\xA2z", kOk, "aあz"},
      {"full-width tilde", "\xA1\xC1", kOk, "\uFF5E"},
      {"parallel", "\xA1\xC2", kOk, "\u2225"},
      {"horizontal bar", "\xA1\xBD", kOk, "\u2015"},
      {"full-width minus", "\xA1\xDD", kOk, "\uFF0D"},
      {"yen", "\xA1\xEF", kOk, "\uFFE5"},
      {"cent and pound", "\xA1\xF1\xA1\xF2", kOk, "\uFFE0\uFFE1"},
      {"not sign", "\xA2\xCC", kOk, "\uFFE2"},
      {"circled one (row 13)", "\xAD\xA1", kOk, "\u2460"},
      {"IBM kanji (row 89)", "\xF9\xA1", kOk, "\u7E8A"},
      {"JIS X 0212 breve", "\x8F\xA2\xAF", kOk, "\u02D8"},
      {"JIS X 0212 IBM row 84", "\x8F\xF4\xA1", kOk, "\u2162"},
      {"cell byte without its top bit", "\xB0\x21", kOk, "亜"},
      {"row byte without its top bit", "\x8F\x22\x2F", kOk, "\u02D8"},
      {"empty cell of a present row", "\xA2\xAF", kOk, "\uFFFD"},
      {"empty symbol row 9", "\xA9\xA1", kOk, "\uFFFD"},
      {"empty symbol row 85", "\xF5\xA1", kOk, "\uFFFD"},
      {"lone lead byte at the end", "ab\xB0", -1, "ab"},
      {"lone single shift", "\x8F", -1, ""},
      {"single shift and row only", "\x8F\xA2", -1, ""},
      {"half-width katakana shift", "x\x8E\xB1", -1, "x"},
      {"lone 0x8E", "\x8E", -1, ""},
      {"byte 0x80", "\x80\xA1", -1, ""},
      {"byte 0xA0", "\xA0\xA1", -1, ""},
      {"byte 0xFF", "\xFF\xA1", -1, ""},
      {"trail 0xFF", "\xB0\xFF", -1, ""},
      {"trail 0x7F", "\xB0\x7F", -1, ""},
      {"trail 0xA0", "\xB0\xA0", -1, ""},
      {"trail 0x20", "\xB0\x20", -1, ""},
      {"absent row 86", "\xF6\xA1", -1, ""},
      {"absent row 93", "\xFD\xA1", -1, ""},
      {"absent JIS X 0212 row 1", "\x8F\xA1\xA1", -1, ""},
      {"absent JIS X 0212 row 85", "\x8F\xF5\xA1", -1, ""},
      {"stops at the first failure", "\xA4\xA2\xFF\xA4\xA2", -1, "あ"},
  };
  for (const auto& c : cases) {
    const Decoded d = Decode(c.line);
    // A decoding row does not spell out its result, which follows from the expected text: four
    // kanji of three bytes each must return 12.
    EXPECT_EQ(d.result, c.result == kOk ? static_cast<int>(c.text.size()) : c.result) << c.name;
    EXPECT_EQ(d.text, c.text) << c.name;
  }
}

// One of the 4096 bytes belongs to the NUL, so 4095 are left for text. A character that does not
// fit is dropped whole and the result is -3. After 4093 letters a kanji would end at 4096, so 4093
// bytes are kept; after 4092 it ends at 4095 and fits.
TEST(DecodeEucJp, KeepsWithin4095BytesOfText) {
  const std::string kanji = "\xC5\xC5";  // three bytes in UTF-8
  const struct {
    const char* name;
    std::string line;
    int result;
    // Needed beside the result because -3 does not tell how much text was left in the buffer.
    size_t keptBytes;
  } cases[] = {
      {"4095 ascii", std::string(4095, 'a'), 4095, 4095},
      {"4096 ascii", std::string(4096, 'a'), -3, 4095},
      {"1365 kanji = 4095 bytes", Repeat(kanji, 1365), 4095, 4095},
      {"1366 kanji", Repeat(kanji, 1366), -3, 4095},
      {"2000 kanji = 6000 bytes", Repeat(kanji, 2000), -3, 4095},
      {"kanji ends at 4095", std::string(4092, 'a') + kanji, 4095, 4095},
      {"kanji would end at 4096", std::string(4093, 'a') + kanji, -3, 4093},
      {"kanji would end at 4097", std::string(4094, 'a') + kanji, -3, 4094},
      {"JIS X 0212 character ends at 4095", std::string(4093, 'a') + "\x8F\xA2\xAF", 4095, 4095},
      {"JIS X 0212 character would not fit", std::string(4094, 'a') + "\x8F\xA2\xAF", -3, 4094},
  };
  for (const auto& c : cases) {
    const Decoded d = Decode(c.line);
    EXPECT_EQ(d.result, c.result) << c.name;
    EXPECT_EQ(d.text.size(), c.keptBytes) << c.name;
  }
}

// The rows sit on both sides of each change of length: 0x7F and 0x80, 0x7FF and 0x800, 0xFFFF and
// 0x10000, then 0x10FFFF and the first value refused. The mask comes before the range check, so
// 0x1000041 becomes 0x41 and is written as one byte.
TEST(EncodeUtf8, WritesOneToFourBytes) {
  const struct {
    uint32_t codePoint;
    std::string bytes;  // empty: nothing written, result 0
  } cases[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x20AC, "\xE2\x82\xAC"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x110000, ""},
      {0xFFFFFF, ""},
      {0x1000041, "A"},  // only the low 24 bits count
  };
  for (const auto& c : cases) {
    char out[4] = {'\x5A', '\x5A', '\x5A', '\x5A'};
    const int n = EncodeUtf8(c.codePoint, out);
    EXPECT_EQ(n, static_cast<int>(c.bytes.size())) << std::hex << c.codePoint;
    // The string is built from the count because the encoder adds no NUL, and a four-byte
    // character fills the array completely.
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.bytes) << std::hex << c.codePoint;
    if (n == 0) {
      EXPECT_EQ(out[0], '\x5A') << "wrote for " << std::hex << c.codePoint;
    }
  }
  // Code point 0 is a character like others: one zero byte and a result of 1, distinct from the 0
  // that means refused. The array starts with 0x5A so that the zero must have been written.
  char nul[4] = {'\x5A'};
  EXPECT_EQ(EncodeUtf8(0, nul), 1);
  EXPECT_EQ(nul[0], '\0');
}

// Each row must hold in both directions, so only well-formed text belongs here. U+1F600 is two
// units in UTF-16 and four bytes in UTF-8. The row with a NUL gives its length explicitly, since a
// string built from the bare literal would end after the first letter.
TEST(Utf16AndUtf8, ConvertBothWays) {
  const struct {
    std::u16string utf16;
    std::string utf8;
  } cases[] = {
      {u"", ""},
      {u"router", "router"},
      {u"電池残量 100%", "電池残量 100%"},
      {u"\u00E9\u07FF\u0800\uFFFF", "\u00E9\u07FF\u0800\uFFFF"},
      {u"a\U0001F600b\U0010FFFF", "a\U0001F600b\U0010FFFF"},
      {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
      {std::u16string(300, u'あ'), Repeat("あ", 300)},  // past any inline buffer
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
    EXPECT_TRUE(Utf8ToUtf16(c.utf8) == c.utf16) << c.utf8;
  }
}

TEST(Utf16ToUtf8, ReplacesUnpairedSurrogates) {
  const struct {
    std::u16string utf16;
    std::string utf8;
  } cases[] = {
      {u"a\xD800", "a\uFFFD"},
      {u"\xDC00z", "\uFFFDz"},
      {u"\xD83D\xD83D\xDE00", "\uFFFD\U0001F600"},
      {u"\xDE00\xD83D", "\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
}

// The number of U+FFFD matters, not just their presence. E0 80 AF gives three, because 80 may not
// follow E0 and so no two of the bytes belong together. F0 9F 98 before a letter gives one,
// because the three bytes are a proper beginning of a character.
TEST(Utf8ToUtf16, ReplacesEachIllFormedSubpart) {
  const struct {
    const char* name;
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"lone continuation", "a\x80z", u"a\uFFFDz"},
      {"invalid lead bytes", "\xC0\xC1\xF5\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"truncated at the end", "a\xE3\x81", u"a\uFFFD"},
      {"truncated before ascii", "\xF0\x9F\x98z", u"\uFFFDz"},
      {"truncated before a character", "\xE3\xE3\x81\x82", u"\uFFFDあ"},
  };
  for (const auto& c : cases) EXPECT_TRUE(Utf8ToUtf16(c.utf8) == c.utf16) << c.name;
}

// Every check of UTF-8 in the program reads it so: what a sequence is, how long, and how
// much of an ill-formed one a single U+FFFD stands for.
TEST(ReadUtf8, LengthCodePointAndIllFormedSubpart) {
  const struct {
    const char* name;
    std::string bytes;
    // Zero for empty input as well as for an ill-formed start; invalidLength tells the two apart,
    // being 0 for the first and at least 1 for the second.
    size_t length;
    uint32_t codePoint;
    size_t invalidLength;
  } cases[] = {
      {"empty", "", 0, 0, 0},
      {"ASCII", "Az", 1, 'A', 0},
      {"NUL", std::string("\0x", 2), 1, 0, 0},
      {"two bytes", "\xC2\xA0", 2, 0xA0, 0},
      {"three bytes, then more", "\xE3\x81\x82\xE3", 3, 0x3042, 0},
      {"four bytes", "\xF0\x9F\x93\xB6", 4, 0x1F4F6, 0},
      {"the last code point", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF, 0},
      {"stray continuation", "\x80", 0, 0, 1},
      {"lead byte never used", "\xFF\x80", 0, 0, 1},
      {"overlong two bytes", "\xC0\x80", 0, 0, 1},
      {"overlong three bytes", "\xE0\x80\x80", 0, 0, 1},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", 0, 0, 1},
      {"surrogate", "\xED\xA0\x80", 0, 0, 1},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0, 0, 1},
      {"lead byte above U+10FFFF", "\xF5\x80\x80\x80", 0, 0, 1},
      {"cut after two of three", "\xE3\x81", 0, 0, 2},
      {"cut after three of four", "\xF0\x9F\x93", 0, 0, 3},
      {"ASCII where the third byte belongs", "\xF0\x9F\x93z", 0, 0, 3},
      {"lead byte where the second belongs", "\xE3\xE3\x81\x82", 0, 0, 1},
  };
  for (const auto& c : cases) {
    const Utf8Sequence sequence = ReadUtf8(c.bytes);
    EXPECT_EQ(sequence.length, c.length) << c.name;
    EXPECT_EQ(Utf8SequenceLength(c.bytes), c.length) << c.name;
    // The code point is compared for well-formed sequences only, so the 0 in the other rows is not
    // a promise about that field.
    if (c.length != 0) {
      EXPECT_EQ(sequence.codePoint, c.codePoint) << c.name;
    }
    EXPECT_EQ(sequence.invalidLength, c.invalidLength) << c.name;
  }
}

// One ill-formed sequence refuses the whole text. A NUL is ordinary content, and the s suffix
// keeps the bytes after it in the string.
TEST(IsValidUtf8, WholeTextsOnly) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"plain ASCII\r\n", true},
      {"ユーザ\U0001F600", true},
      {"a\0b"s, true},
      {"\xC0\x80", false},          // overlong
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
      {"\xE3\x81", false},          // cut short
      {"\x83\x86\x81\x5B", false},  // code page 932
      {"\xFF\xFE", false},
  };
  for (const auto& [bytes, valid] : cases)
    EXPECT_EQ(IsValidUtf8(bytes), valid) << testing::PrintToString(bytes);
}

// The bytes FB FF BF split into the six-bit values 62, 63, 62, 63, which pins + and / as the last
// two characters of the alphabet.
TEST(Base64, EncodesWithPadding) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"", ""},
      {"a", "YQ=="},
      {"ab", "YWI="},
      {"abc", "YWJj"},
      {"abcd", "YWJjZA=="},
      {"admin:password", "YWAfgD99hXKhq4fbcqD="},
      {"\xFB\xFF\xBF", "+/+/"},
      {std::string(1, '\0'), "AA=="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Encode(c.bytes.data(), c.bytes.size()), c.text);
    EXPECT_EQ(Base64Decode(c.text.data(), c.text.size()), c.bytes) << c.text;
  }
}

TEST(Base64, GivesEveryByteSequenceBack) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(255 - i));
  // The step is 1 up to length 8 and then widens, so every remainder modulo 3, and with it each
  // form of padding, is met early.
  for (size_t n = 0; n <= bytes.size(); n += 1 + n / 8) {
    const std::string text = Base64Encode(bytes.data(), n);
    // Four characters for each group of three bytes, begun or full: n = 4 gives 6 / 3 * 4 = 8.
    EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
    EXPECT_EQ(Base64Decode(text.data(), text.size()), bytes.substr(0, n)) << n;
  }
}

// The decoder reports no error for such text. Leftover bits short of a byte are dropped: three
// characters carry 18 bits and give two bytes, one carries 6 and gives none. In YW*j the values
// are 24, 22, 0, 35, which make the bytes 61 60 23.
TEST(Base64Decode, HandlesTextTheEncoderDidNotMake) {
  const struct {
    const char* name;
    std::string text;
    size_t length;
    std::string bytes;
  } cases[] = {
      {"only the given length is read", "YWJjZGVm", 4, "abc"},
      {"missing padding", "YWJ", 3, "ab"},
      {"a lone character", "Y", 1, ""},
      {"padding ends the text", "YQ==YWJj", 8, "a"},
      {"foreign characters count as A", "YW*j", 4, "a`#"},
      {"NUL counts as A", std::string("YW\0j", 4), 4, "a`#"},
      {"bytes above 0x7F count as A", "YW\xE3j", 4, "a`#"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Decode(c.text.data(), c.length), c.bytes) << c.name;
  }
}

}  // namespace
}  // namespace korvo
