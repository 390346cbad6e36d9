#include "router/status_scraper.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "router/form_parser.h"
#include "router/page_tokenizer.h"

namespace korvo {
namespace {

// Every field in one line, so a failure shows the whole record.
std::string Describe(const RouterStatus& s) {
  // The record tables compare only this text, so a RouterStatus field left out here would go
  // unchecked by them.
  return "fw=" + s.firmware_version + " update=" + std::to_string(s.firmware_update) +
         " bars=" + std::to_string(s.battery_bars) +
         " percent=" + std::to_string(s.battery_percent) +
         " type=" + std::to_string(s.connection_type) + " text=" + s.connection_text +
         " radio=" + std::to_string(s.radio_level) + " wan=" + s.wan_address +
         " domain=" + s.domain_name + " wifi=" + s.wifi_wan_link;
}

// A record with the initial values, changed by `change`.
RouterStatus Expect(const std::function<void(RouterStatus&)>& change) {
  // A case names just the fields it changes; the rest must still hold their initial values after
  // the conversion.
  RouterStatus status;
  change(status);
  return status;
}

// The limit counts bytes, and a character that does not fit whole is dropped. Each kana takes 3
// bytes, so two of them cut at 5 or 4 leave one, and one cut at 2 leaves nothing. The four-byte
// character after "a" would end at byte 5, so a limit of 4 leaves "a".
TEST(CutUtf8, NeverEndsInABrokenCharacter) {
  const struct {
    std::string_view text;
    size_t max;
    std::string_view cut;
  } cases[] = {
      {"abc", 5, "abc"}, {"abc", 2, "ab"},  {"あい", 6, "あい"}, {"あい", 5, "あ"},
      {"あい", 4, "あ"}, {"あい", 3, "あ"}, {"あ", 2, ""},       {"a\xF0\x9F\x98\x80", 4, "a"},
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CutUtf8(c.text, c.max), c.cut) << c.text << " / " << c.max;
  }
}

TEST(CleanValue, CutsAtTheLineEndAndTrimsSpacesOnly) {
  const struct {
    std::string_view text;
    std::string_view clean;
  } cases[] = {
      {"  192.168.0.10/255.255.255.0  \r\n", "192.168.0.10/255.255.255.0"},
      {"a\r\nb\nc", "a"},
      {"a\nb\r\nc", "a\nb"},  // the first CR LF counts even after an LF
      {"a\n\r\n", "a\n"},
      {"\r\nx", ""},
      {"a\nb", "a"},
      {"a\rb\nc", "a\rb"},
      {"x\r", "x\r"},
      {"  \n", ""},
      {"", ""},
      {"\t x \t", "\t x \t"},
      {" a b ", "a b"},
      {"\xE3\x80\x80x\xE3\x80\x80", "\xE3\x80\x80x\xE3\x80\x80"},  // ideographic spaces stay
  };
  for (const auto& c : cases) EXPECT_EQ(CleanValue(c.text), c.clean) << c.text;
}

struct ValueCase {
  StatusField field;
  std::string value;
  RouterStatus expected;
};

// Some rules show only across several cases. The update notice counts at the start of the text,
// not after a prefix. The radio number is read after 12 bytes, the UTF-8 length of "レベル：",
// whatever those bytes are: "ABCDEFGHIJKL5" gives 5, while "Lv3" is too short and gives -3. The
// link words must match in case, so "Enable" is unknown.
TEST(ApplyStatusValue, ConvertsEachField) {
  // The firmware version keeps at most 31 bytes, so 40 letters are cut to 31. Ten of the 3-byte
  // characters below fill 30 bytes and the eleventh would end at 33, so that text is cut to 30.
  const std::string longAscii(40, 'v');
  const std::string kanji11 = "版版版版版版版版版版版";  // 33 bytes
  // 15 + 3 + 15 = 33 characters, two more than the address field keeps.
  const std::string longAddress = "255.255.255.255 / 255.255.255.255";
  // 62 letters and one 3-byte character make 65 bytes. The last character does not fit whole, so
  // the expected text is the 62 letters.
  const std::string longConnection = std::string(62, 'c') + "接";
  const ValueCase cases[] = {
      {StatusField::FirmwareVersion, "1.3.2",
       Expect([](auto& s) { s.firmware_version = "1.3.2"; })},
      {StatusField::FirmwareVersion, longAscii,
       Expect([&](auto& s) { s.firmware_version = longAscii.substr(0, 31); })},
      {StatusField::FirmwareVersion, kanji11,
       Expect([&](auto& s) { s.firmware_version = kanji11.substr(0, 30); })},
      {StatusField::FirmwareUpdate, "新ファームウェアへ更新可能です (1.4.0)",
       Expect([](auto& s) { s.firmware_update = 1; })},
      {StatusField::FirmwareUpdate, "最新のファームウェアです", Expect([](auto&) {})},
      {StatusField::FirmwareUpdate, "更新:新ファームウェアへ更新可能", Expect([](auto&) {})},
      {StatusField::Battery, "■■■■□（80％）", Expect([](auto& s) {
         // Only filled squares count as bars, so the empty fifth one is left out; the percent
         // comes from the text after the parenthesis.
         s.battery_bars = 4;
         s.battery_percent = 80;
       })},
      {StatusField::Battery, "■■■□□□□□□□ (充電中)", Expect([](auto& s) {
         s.battery_bars = 3;
         // Charging shows words instead of a number and gives -1, with ASCII and full-width
         // parentheses alike.
         s.battery_percent = -1;
       })},
      {StatusField::Battery, "■■■■■■■■■■（充電中）", Expect([](auto& s) {
         s.battery_bars = 10;
         s.battery_percent = -1;
       })},
      {StatusField::Battery, "■■■■■", Expect([](auto& s) {
         s.battery_bars = 5;
         // -2 means that no parenthesis was found, which ValidateStatus rejects, unlike the -1 for
         // charging.
         s.battery_percent = -2;
       })},
      {StatusField::Battery, "■■(％)", Expect([](auto& s) {
         s.battery_bars = 2;
         // -3 means a parenthesis was there but no digits followed it.
         s.battery_percent = -3;
       })},
      {StatusField::Battery, "□□□□□（0％）", Expect([](auto& s) {
         s.battery_bars = 0;
         s.battery_percent = 0;
       })},
      // The ASCII parenthesis is looked for first, wherever it stands.
      {StatusField::Battery, "■（50％）(20%)", Expect([](auto& s) {
         s.battery_bars = 1;
         s.battery_percent = 20;
       })},
      {StatusField::Battery, "(99999999999%)", Expect([](auto& s) {
         s.battery_bars = 0;
         // The number does not fit in 32 bits, so it stops at the largest value instead of
         // wrapping round to one that might pass the range check.
         s.battery_percent = INT32_MAX;
       })},
      {StatusField::Connection, "インターネット未接続", Expect([](auto& s) {
         s.connection_text = "インターネット未接続";
         s.connection_type = 0;
       })},
      {StatusField::Connection, "インターネット利用可能(公衆無線LAN)", Expect([](auto& s) {
         s.connection_text = "インターネット利用可能(公衆無線LAN)";
         s.connection_type = 1;
       })},
      {StatusField::Connection, "インターネット利用可能(WiMAX)", Expect([](auto& s) {
         s.connection_text = "インターネット利用可能(WiMAX)";
         s.connection_type = 2;
       })},
      {StatusField::Connection, "インターネット利用可能（WiMAX）", Expect([](auto& s) {
         s.connection_text = "インターネット利用可能（WiMAX）";
         // The same words with full-width parentheses are not recognised: the text is kept, but
         // the type becomes -1.
         s.connection_type = -1;
       })},
      {StatusField::Connection, "", Expect([](auto& s) { s.connection_type = -1; })},
      {StatusField::Connection, longConnection, Expect([&](auto& s) {
         s.connection_text = std::string(62, 'c');
         s.connection_type = -1;
       })},
      {StatusField::RadioLevel, "レベル：3", Expect([](auto& s) { s.radio_level = 3; })},
      {StatusField::RadioLevel, "レベル：6本", Expect([](auto& s) { s.radio_level = 6; })},
      {StatusField::RadioLevel, "ABCDEFGHIJKL5", Expect([](auto& s) { s.radio_level = 5; })},
      {StatusField::RadioLevel, "レベル：", Expect([](auto& s) { s.radio_level = -3; })},
      {StatusField::RadioLevel, "レベル：-", Expect([](auto& s) { s.radio_level = -3; })},
      {StatusField::RadioLevel, "Lv3", Expect([](auto& s) { s.radio_level = -3; })},
      {StatusField::WanAddress, "10.123.45.67/255.255.255.0",
       Expect([](auto& s) { s.wan_address = "10.123.45.67/255.255.255.0"; })},
      {StatusField::WanAddress, longAddress,
       Expect([&](auto& s) { s.wan_address = longAddress.substr(0, 31); })},
      {StatusField::DomainName, std::string(70, 'd'),
       Expect([](auto& s) { s.domain_name = std::string(63, 'd'); })},
      {StatusField::WifiWanLink, "enable", Expect([](auto& s) { s.wifi_wan_link = "する"; })},
      {StatusField::WifiWanLink, "disable", Expect([](auto& s) { s.wifi_wan_link = "しない"; })},
      {StatusField::WifiWanLink, "Enable", Expect([](auto&) {})},
  };
  for (const ValueCase& c : cases) {
    // A new record for each case, so a value left by an earlier case cannot hide a field that was
    // not written.
    RouterStatus status;
    ApplyStatusValue(c.field, c.value, status);
    EXPECT_EQ(Describe(status), Describe(c.expected)) << c.value;
  }
}

// The table above starts from initial values and cannot tell clearing a field from leaving it
// alone. Here the field is filled first, so an unknown word must really empty it.
TEST(ApplyStatusValue, WifiWanLinkIsClearedByAnUnknownWord) {
  RouterStatus status;
  ApplyStatusValue(StatusField::WifiWanLink, "enable", status);
  ApplyStatusValue(StatusField::WifiWanLink, "auto", status);
  EXPECT_EQ(status.wifi_wan_link, "");
}

// Tokenizes UTF-8 lines with the scraper installed, as a page read does after decoding.
class ScraperPage {
 public:
  ScraperPage() { tokenizer.Reset(&scraper); }
  // With `direct`, the lines go to the scraper as the page read hands them over: straight to
  // it, not through PageHandlers.
  int Feed(const std::vector<std::string>& lines, bool direct = false) {
    for (const std::string& line : lines) {
      const int result = direct ? tokenizer.TokenizeLine(line.c_str(), line.size(), scraper)
                                : tokenizer.TokenizeLine(line.c_str(), line.size());
      if (result != kTokenizeOk) return result;
    }
    return kTokenizeOk;
  }
  FormParser forms;
  StatusScraper scraper{forms};
  PageTokenizer tokenizer;
};

// The two class names tell the cells apart: the first marks the label that selects an item, the
// second the value that fills it.
std::string Row(std::string_view label, std::string_view value) {
  return "<tr><td class=\"small_item_td\">" + std::string(label) +
         "</td><td class=\"small_item_td2\">" + std::string(value) + "</td></tr>\n";
}

struct PageCase {
  const char* what;
  std::vector<std::string> lines;
  RouterStatus expected;
};

TEST(StatusScraper, FillsTheRecordFromSectionsAndRows) {
  const PageCase cases[] = {
      {"heading cut at its parenthesis",
       {"<h2>WAN側状態(IPv4)</h2>\n", Row("IPアドレス／ネットマスク", "10.0.0.2/255.0.0.0")},
       Expect([](auto& s) { s.wan_address = "10.0.0.2/255.0.0.0"; })},
      {"value over lines with spaces and a CR LF",
       {"<h2>WAN側状態(IPv4)</h2>\r\n",
        "<tr><td class=\"small_item_td\">IPアドレス／ネットマスク</td><td "
        "class=\"small_item_td2\">\r\n",
        "  192.168.0.10/255.255.255.0  \r\n", "</td></tr>\r\n"},
       Expect([](auto& s) { s.wan_address = "192.168.0.10/255.255.255.0"; })},
      {"battery under the device section",
       {"<h2>装置情報</h2>", Row("電池残量", "■■□（20％）")},
       Expect([](auto& s) {
         s.battery_bars = 2;
         s.battery_percent = 20;
       })},
      {"battery in its own section",
       {"<h2>電池残量</h2>", Row("電池残量", "■■■（30％）")},
       Expect([](auto& s) {
         s.battery_bars = 3;
         s.battery_percent = 30;
       })},
      {"label with spaces around it matches nothing",
       {"<h2>WAN側状態</h2>", Row(" ドメイン名 ", "a.example.jp")},
       Expect([](auto&) {})},
      {"label with a line break matches nothing",
       {"<h2>WAN側状態</h2>", "<tr><td class=\"small_item_td\">\n", "ドメイン名\n",
        "</td><td class=\"small_item_td2\">a.example.jp</td></tr>"},
       Expect([](auto&) {})},
      {"label known under another heading only",
       {"<h2>無線情報</h2>", Row("ドメイン名", "a.example.jp")},
       Expect([](auto&) {})},
      {"element before the value's text gives the empty text",
       {"<h2>接続状態</h2>",
        "<tr><td class=\"small_item_td\">接続状態</td><td class=\"small_item_td2\"><span>"
        "インターネット未接続</span></td></tr>"},
       Expect([](auto& s) { s.connection_type = -1; })},
      {"a value is used once, a second value cell fills nothing",
       {"<h2>WAN側状態</h2>",
        "<tr><td class=\"small_item_td\">ドメイン名</td><td class=\"small_item_td2\">a.jp</td>"
        "<td class=\"small_item_td2\">b.jp</td></tr>"},
       Expect([](auto& s) { s.domain_name = "a.jp"; })},
      {"the last matching attribute of a td decides",
       {"<h2>WAN側状態</h2>", "<td class=\"small_item_td\">ドメイン名</td>",
        "<td class=\"small_item_td\" id=\"small_item_td2\">c.jp</td>"},
       Expect([](auto& s) { s.domain_name = "c.jp"; })},
      {"h2 and td names are compared in lower case only",
       {"<H2>WAN側状態</H2>", Row("ドメイン名", "d.jp")},
       Expect([](auto&) {})},
      {"Japanese value split over lines keeps its first line",
       {"<h2>接続状態</h2>",
        "<tr><td class=\"small_item_td\">接続状態</td><td class=\"small_item_td2\">\n",
        "インターネット未接続\n", "</td></tr>"},
       Expect([](auto& s) {
         s.connection_text = "インターネット未接続";
         s.connection_type = 0;
       })},
  };
  for (const bool direct : {false, true}) {
    for (const PageCase& c : cases) {
      SCOPED_TRACE(direct ? "events straight to the scraper" : "events through PageHandlers");
      ScraperPage page;
      RouterStatus status;
      page.scraper.SetTarget(&status);
      ASSERT_EQ(page.Feed(c.lines, direct), kTokenizeOk) << c.what;
      EXPECT_EQ(Describe(status), Describe(c.expected)) << c.what;
      EXPECT_EQ(page.scraper.capture(), CaptureMode::None) << c.what;
    }
  }
}

TEST(StatusScraper, TakesATextUpToItsFirstNul) {
  // Texts shorter and longer than sixteen bytes, with the NUL in the first and the last bytes.
  const std::string longText = "WAN-side-status-of-the-router-0123456789";  // 40 bytes
  const struct {
    std::string text;
    std::string heading;
  } cases[] = {
      {"WAN", "WAN"},
      {std::string("WA\0N", 4), "WA"},
      {std::string("\0WAN", 4), ""},
      {longText.substr(0, 15), longText.substr(0, 15)},
      {longText.substr(0, 16), longText.substr(0, 16)},
      {longText.substr(0, 17), longText.substr(0, 17)},
      {longText, longText},
      {longText.substr(0, 5) + '\0' + longText.substr(6), longText.substr(0, 5)},
      {longText.substr(0, 38) + '\0' + longText.substr(39), longText.substr(0, 38)},
      {longText.substr(0, 20) + '\0', longText.substr(0, 20)},
  };
  for (const auto& c : cases) {
    FormParser forms;
    StatusScraper scraper(forms);
    scraper.OnStartTag("h2", {});
    scraper.OnText(c.text);
    EXPECT_EQ(scraper.currentHeading(), c.heading) << c.text.size();
  }
}

TEST(StatusScraper, WithoutARecordValuesAreDroppedAndTheSelectionStillEnds) {
  ScraperPage page;
  ASSERT_EQ(page.Feed({"<h2>WAN側状態</h2>", "<td class=\"small_item_td\">ドメイン名</td>"}),
            kTokenizeOk);
  // The label alone selects the item, with no record set; the value cell fed below must then clear
  // it.
  ASSERT_NE(page.scraper.currentItem(), nullptr);
  EXPECT_EQ(page.scraper.currentItem()->field, StatusField::DomainName);
  EXPECT_EQ(page.scraper.currentHeading(), "WAN側状態");
  ASSERT_EQ(page.Feed({"<td class=\"small_item_td2\">a.jp</td>"}), kTokenizeOk);
  EXPECT_EQ(page.scraper.currentItem(), nullptr);

  // The heading lives on into the next page, as a page read only resets the tokenizer.
  RouterStatus status;
  page.scraper.SetTarget(&status);
  page.tokenizer.Reset(&page.scraper);
  ASSERT_EQ(page.Feed({Row("ドメイン名", "b.jp")}), kTokenizeOk);
  EXPECT_EQ(status.domain_name, "b.jp");
}

// The bracketed text must stand at the very start of the title. Text after it does no harm, but a
// leading space or other words before it prevent the match, and so does the same text in an h2.
TEST(StatusScraper, RecognisesTheSetupPageByItsTitle) {
  const struct {
    std::string line;
    bool setup;
  } cases[] = {
      {"<title>[管理者パスワードの初期設定] WiMAX ルータ</title>", true},
      {"<title>[管理者パスワードの初期設定]</title>", true},
      {"<title> [管理者パスワードの初期設定]</title>", false},
      {"<title>WiMAX ルータ [管理者パスワードの初期設定]</title>", false},
      {"<h2>[管理者パスワードの初期設定]</h2>", false},
  };
  for (const auto& c : cases) {
    ScraperPage page;
    ASSERT_EQ(page.Feed({c.line}), kTokenizeOk);
    EXPECT_EQ(page.scraper.setup_page_seen(), c.setup) << c.line;
  }
  ScraperPage page;
  // Set by hand first, to show that reading an ordinary title does not take the flag back.
  page.scraper.set_setup_page_seen(true);
  ASSERT_EQ(page.Feed({"<title>WiMAX</title>"}), kTokenizeOk);
  EXPECT_TRUE(page.scraper.setup_page_seen()) << "only a caller clears it";
}

// ValidateStatus changes the record as well as judging it, so each case also gives the type and
// radio level expected afterwards, for failing records too.
struct ValidateCase {
  const char* what;
  RouterStatus in;
  PermitState permit;
  bool passed;
  int32_t typeAfter;
  int32_t radioAfter;
};

// Mind the order: radio comes before type here, but typeAfter comes before radioAfter in
// ValidateCase.
RouterStatus Scraped(int32_t bars, int32_t percent, int32_t radio, int32_t type) {
  RouterStatus status;
  status.battery_bars = bars;
  status.battery_percent = percent;
  status.radio_level = radio;
  status.connection_type = type;
  return status;
}

// Passing needs 0 to 10 bars, a percent from -1 to 100, a radio level from -1 to 6 and a permit
// answer that was seen. With the answer Other, type 2 becomes 3 and type 1 fails. Type 1 also
// raises the radio level by one, after the range check: 6 passes and ends as 7, while a scraped 7
// fails. The raise happens even when the record fails, except at INT32_MAX, where adding one would
// overflow.
TEST(ValidateStatus, ChecksRangesAndAppliesThePermitAnswer) {
  constexpr PermitState kOn = PermitState::Enabled;
  constexpr PermitState kOff = PermitState::Other;
  const ValidateCase cases[] = {
      {"ordinary WiMAX page", Scraped(7, 70, 4, 2), kOn, true, 2, 4},
      {"no battery row", Scraped(-2, -2, 4, 2), kOn, false, 2, 4},
      {"eleven bars", Scraped(11, 70, 4, 2), kOn, false, 2, 4},
      {"bars bounds", Scraped(0, 100, 6, 2), kOn, true, 2, 6},
      {"ten bars", Scraped(10, 100, -1, -2), kOn, true, -2, -1},
      {"charging", Scraped(5, -1, 3, 0), kOn, true, 0, 3},
      {"no parenthesis", Scraped(5, -2, 3, 0), kOn, false, 0, 3},
      {"no number", Scraped(5, -3, 3, 0), kOn, false, 0, 3},
      {"above 100 percent", Scraped(5, 101, 3, 0), kOn, false, 0, 3},
      {"no radio number", Scraped(5, 50, -3, 2), kOn, false, 2, -3},
      {"radio 7", Scraped(5, 50, 7, 2), kOn, false, 2, 7},
      {"no PERMIT_MODEL", Scraped(5, 50, 3, 2), PermitState::NotSeen, false, 2, 3},
      {"restricted model on WiMAX", Scraped(5, 50, 3, 2), kOff, true, 3, 3},
      {"restricted model on public LAN", Scraped(5, 50, 3, 1), kOff, false, 1, 4},
      {"restricted model offline", Scraped(5, 50, 0, 0), kOff, true, 0, 0},
      {"public LAN raises the level", Scraped(5, 50, 3, 1), kOn, true, 1, 4},
      {"public LAN at level 6", Scraped(5, 50, 6, 1), kOn, true, 1, 7},
      {"public LAN without radio row", Scraped(5, 50, -1, 1), kOn, true, 1, 0},
      {"raised even when failing", Scraped(-2, -2, 2, 1), kOn, false, 1, 3},
      {"huge level is not overflowed", Scraped(5, 50, INT32_MAX, 1), kOn, false, 1, INT32_MAX},
  };
  for (const ValidateCase& c : cases) {
    // Works on a copy, since the call writes to the record and the case table is const.
    RouterStatus status = c.in;
    EXPECT_EQ(ValidateStatus(status, c.permit), c.passed) << c.what;
    EXPECT_EQ(status.connection_type, c.typeAfter) << c.what;
    EXPECT_EQ(status.radio_level, c.radioAfter) << c.what;
  }
}

}  // namespace
}  // namespace korvo
