/*
 * Pins the exact bytes two text filters return: TerminalText swaps control characters, direction
 * overrides and bytes that are not valid UTF-8 for U+FFFD, while PangoText turns &, < and > into
 * entities.
 */
#include "report/shown_text.h"

#include <gtest/gtest.h>

namespace korvo {
namespace {

constexpr const char* kFffd = "\xEF\xBF\xBD";

TEST(TerminalTextTest, ControlsAndDirectionChangesBecomeAPlaceholder) {
  // A replaced character gives one placeholder, so \xC2\x9B gives one, but malformed input gives
  // one per byte, so the cut \xE3\x82 gives two. The literal is split after \x07 because a hex
  // escape takes in the hex digits that follow: \x07b would be the single byte 0x7B.
  const std::pair<std::string, std::string> cases[] = {
      {"2.3.1", "2.3.1"},
      {"インターネット利用可能(WiMAX)", "インターネット利用可能(WiMAX)"},
      {"\x1b[31mRED\x1b[0m", std::string(kFffd) + "[31mRED" + kFffd + "[0m"},
      {"a\x07"
       "b",
       std::string("a") + kFffd + "b"},                                            // BEL
      {"a\tb\nc\rd", std::string("a") + kFffd + "b" + kFffd + "c" + kFffd + "d"},  // C0
      {std::string("nul\0x", 5), std::string("nul") + kFffd + "x"},
      {"del\x7f", std::string("del") + kFffd},
      {"csi\xC2\x9B"
       "31m",
       std::string("csi") + kFffd + "31m"},                                   // C1 U+009B
      {"\xC2\x80\xC2\x9F\xC2\xA0", std::string(kFffd) + kFffd + "\xC2\xA0"},  // U+00A0 stays
      {"abc\xE2\x80\xAEgpj.exe", std::string("abc") + kFffd + "gpj.exe"},     // U+202E RLO
      {"\xE2\x80\xAA\xE2\x80\xAD", std::string(kFffd) + kFffd},               // U+202A, U+202D
      {"\xE2\x81\xA6x\xE2\x81\xA9", std::string(kFffd) + "x" + kFffd},        // U+2066, U+2069
      {"\xE2\x80\x8E\xE2\x80\xA9", "\xE2\x80\x8E\xE2\x80\xA9"},  // marks and U+2029 are not
      {"cut\xE3\x82", std::string("cut") + kFffd + kFffd},       // cut inside a character
      {"\xFF\xC0\xAF", std::string(kFffd) + kFffd + kFffd},
      {"\xF0\x9F\x93\xB6", "\xF0\x9F\x93\xB6"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(TerminalText(text), shown) << shown;
}

TEST(PangoTextTest, MarkupCharactersBecomeEntities) {
  // The & of a new entity is not escaped again: < gives &lt;, not &amp;lt;.
  EXPECT_EQ(PangoText("AT&T <b>x</b> > 3"), "AT&amp;T &lt;b&gt;x&lt;/b&gt; &gt; 3");
  EXPECT_EQ(PangoText("&amp;"), "&amp;amp;") << "escaped once more, shown as written";
  EXPECT_EQ(PangoText("接続状態： 'a' \"b\""), "接続状態： 'a' \"b\"");
}

}  // namespace
}  // namespace korvo
