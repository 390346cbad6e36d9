#include "base/windows_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/cp932_table.h"

namespace korvo {
namespace {

using namespace std::string_literals;

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
    out += ' ';
  }
  return out;
}

TEST(WindowsTextTest, Cp932ReadsAsWindowsDoes) {
  const std::pair<std::string, std::string> cases[] = {
      {"connect_user=\x83\x86\x81\x5B\x83\x55", "connect_user=ユーザ"},
      {"\x83\x5C", "ソ"},            // a trail byte that is "\" in ASCII
      {"\x81\x60", "\uFF5E"},        // full-width tilde, not the wave dash
      {"\x87\x40\x87\x54", "①Ⅰ"},    // NEC special characters
      {"\xED\x40\xFA\x5C", "纊纊"},  // NEC-selected and IBM extension of one kanji
      {"\xF0\x40", "\uE000"},        // user-defined area
      {"\xB1\xDF", "ｱﾟ"},            // half-width katakana
      {"\x80\xA0\xFD\xFF", "\u0080\uF8F0\uF8F1\uF8F3"},
      // Sequences the code page does not hold.
      {"a\x81", "a\uFFFD"},        // a lead byte at the end
      {"\x81=1", "\uFFFD=1"},      // a lead byte before a byte that cannot follow it
      {"\x81\x7F", "\uFFFD\x7F"},  // DEL is no trail byte
      {"\x85\x40x", "\uFFFDx"},    // an empty pair is one character
      {"\x82\xA0\0b"s, "あ\0b"s},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(DecodeCp932(bytes), text) << Hex(bytes);
  }
}

TEST(WindowsTextTest, Cp932WritesWhatWindowsWrites) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"ユーザ=1", "\x83\x86\x81\x5B\x83\x55=1"},
      {"纊", "\xFA\x5C"},  // the IBM extension, not its NEC-selected copy 0xED40
      {"ⅰ", "\xFA\x40"},
      {"￢", "\x81\xCA"},
      {"∵", "\x81\xE6"},  // JIS row 2 before the NEC and IBM copies
      {"Ⅰ", "\x87\x54"},  // NEC row 13 before the IBM copy
      {"≒", "\x81\xE0"},
      {"ｱ", "\xB1"},
      {"", ""},
      {"€", std::nullopt},           // not in the code page
      {"\U0001F600", std::nullopt},  // beyond 16 bits
      {"\xE3\x81", std::nullopt},    // not UTF-8
  };
  for (const auto& [text, bytes] : cases) {
    const std::optional<std::string> encoded = EncodeCp932(text);
    EXPECT_EQ(encoded, bytes) << text << ": " << Hex(encoded.value_or("(none)"));
  }
}

// Every character of the table is written as bytes that read back as it.
TEST(WindowsTextTest, Cp932CharactersSurviveWritingAndReading) {
  int characters = 0;
  for (int lead = 0; lead < cp932::kLeads; ++lead) {
    for (int trail = 0; trail < cp932::kTrails; ++trail) {
      const std::string bytes{static_cast<char>(cp932::LeadByte(lead)),
                              static_cast<char>(cp932::TrailByte(trail))};
      const std::string text = DecodeCp932(bytes);
      if (text == "\uFFFD") continue;
      ++characters;
      const std::optional<std::string> again = EncodeCp932(text);
      ASSERT_TRUE(again) << Hex(bytes);
      EXPECT_EQ(DecodeCp932(*again), text) << Hex(bytes);
    }
  }
  EXPECT_EQ(characters, 9604) << "the double-byte characters of code page 932";
}

TEST(WindowsTextTest, Utf16BothWays) {
  struct Case {
    std::string little;
    std::string text;
  };
  const Case cases[] = {
      {"A\0=\0"s, "A="},
      {"\xE6\x30\xFC\x30\xB6\x30", "ユーザ"},
      {"\x3D\xD8\x00\xDE"s, "\U0001F600"},  // a surrogate pair
      {"\x3D\xD8\x41\x00"s, "\uFFFDA"},     // a high surrogate alone
      {"\x00\xDE"s, "\uFFFD"},              // a low surrogate alone
      {"A\0B"s, "A\uFFFD"},                 // an odd last byte
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string big = c.little;
    for (size_t i = 0; i + 1 < big.size(); i += 2) std::swap(big[i], big[i + 1]);
    EXPECT_EQ(DecodeUtf16(c.little, false), c.text) << Hex(c.little);
    EXPECT_EQ(DecodeUtf16(big, true), c.text) << Hex(big);
    if (c.text.find("\uFFFD") == std::string::npos) {
      EXPECT_EQ(EncodeUtf16(c.text, false), c.little) << c.text;
      EXPECT_EQ(EncodeUtf16(c.text, true), big) << c.text;
    }
  }
  EXPECT_EQ(EncodeUtf16("\xFF", false), std::nullopt);
}

}  // namespace
}  // namespace korvo
