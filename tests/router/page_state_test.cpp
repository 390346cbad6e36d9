/*
 * Drives PageState with fixture pages cut into lines the way the HTTP reader delivers them, and
 * checks what it collects: the status record, the permit state, the session id and the setup page
 * flag. A test tells a PageState what to look for and then runs ReadPage, which starts the page
 * and feeds lines until one fails. The prepare calls come before the read, because values are
 * picked up while the lines pass through. A replaced operator new keeps one counter for the whole
 * program, which the last test reads before and after a page.
 */
#include "router/page_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <vector>

// Counts every allocation of this test program, so a page read can be shown not to allocate.
// ThreadSanitizer brings its own operator new, so there the count is not taken.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KORVO_NO_NEW_COUNT 1
#endif
#endif

namespace {
// Constant-initialized, so the count is already usable when static objects of other files allocate
// before main.
std::atomic<long> allocations{0};
}  // namespace

#ifndef KORVO_NO_NEW_COUNT
// GCC inlines these into gtest's own new/delete pairs and then misreads malloc/free as a
// mismatch with the replaced operator new.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// The default array form of new calls this one, so arrays are counted as well. Relaxed order is
// enough because the counter guards no other data.
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like exhausted memory here, so an empty request
  // asks for one byte.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
// The sized form has to be replaced too, so that memory from malloc goes back through free
// whichever delete is called. The size is not needed for that.
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
#endif

namespace korvo {
namespace {

constexpr size_t kMaxLine = 4094;  // the HTTP reader's longest line, NUL not counted

// Opened as binary so that line ends and EUC-JP bytes reach the parser unchanged. A missing file
// is recorded as a failure but still returns an empty string, because gtest's ASSERT macros cannot
// be used in a function that returns a value.
std::string ReadFixture(const char* name) {
  std::ifstream in(std::string(KORVO_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lines as the HTTP reader hands them over: each ends after its LF or after 4094 bytes, and
// the read stops after the line that holds the end of the body.
std::vector<std::string> SplitLines(const std::string& page) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < page.size()) {
    const size_t lf = page.find('\n', pos);
    // The nearest of three ends wins: after the LF, the end of the page, or the length limit. A
    // run of 5000 bytes without LF becomes pieces of 4094 and 906 bytes. As pos is below
    // page.size() here, the piece is never empty and the loop moves on.
    const size_t end =
        std::min({lf == std::string::npos ? page.size() : lf + 1, page.size(), pos + kMaxLine});
    lines.push_back(page.substr(pos, end - pos));
    pos = end;
    const std::string& line = lines.back();
    if (line.find("</body>") != std::string::npos || line.find("</BODY>") != std::string::npos) {
      break;
    }
  }
  return lines;
}

// Whatever was prepared on the state beforehand must survive BeginPage, since the tests set
// filters and targets before they call this. The first result other than kLinkOk ends the page and
// the remaining lines are not fed.
LinkResult ReadPage(PageState& state, const std::vector<std::string>& lines) {
  state.BeginPage();
  for (const std::string& line : lines) {
    const LinkResult result = state.FeedLine(line.c_str(), line.size());
    if (result != kLinkOk) return result;
  }
  return kLinkOk;
}

// Values are matched to the fields of RouterStatus by position. Four int32_t arguments stand side
// by side, so two swapped ones would still compile.
RouterStatus Status(std::string fw, int32_t update, int32_t bars, int32_t percent, int32_t type,
                    std::string text, int32_t radio, std::string wan, std::string domain,
                    std::string wifi) {
  return {std::move(fw),   update, bars,           percent,           type,
          std::move(text), radio,  std::move(wan), std::move(domain), std::move(wifi)};
}

// Compares field by field so that a failure shows which value differs. A field added to
// RouterStatus goes unchecked until it gets a line here.
void ExpectSameStatus(const RouterStatus& got, const RouterStatus& want, const char* what) {
  EXPECT_EQ(got.firmware_version, want.firmware_version) << what;
  EXPECT_EQ(got.firmware_update, want.firmware_update) << what;
  EXPECT_EQ(got.battery_bars, want.battery_bars) << what;
  EXPECT_EQ(got.battery_percent, want.battery_percent) << what;
  EXPECT_EQ(got.connection_type, want.connection_type) << what;
  EXPECT_EQ(got.connection_text, want.connection_text) << what;
  EXPECT_EQ(got.radio_level, want.radio_level) << what;
  EXPECT_EQ(got.wan_address, want.wan_address) << what;
  EXPECT_EQ(got.domain_name, want.domain_name) << what;
  EXPECT_EQ(got.wifi_wan_link, want.wifi_wan_link) << what;
}

struct StatusPageCase {
  const char* file;
  RouterStatus validated;
};

// The record is compared after ValidateStatus has accepted it, so the expected values describe the
// validated record. The second case expects a percent of -1 beside 5 bars.
TEST(PageState, StatusPagesGiveTheirValidatedRecord) {
  const StatusPageCase cases[] = {
      {"status_full.html", Status("1.3.2", 1, 7, 70, 2, "インターネット利用可能(WiMAX)", 4,
                                  "10.123.45.67/255.255.255.0", "dyn.wimax.example.ne.jp", "する")},
      {"info_btn.html", Status("1.4.0", 0, 5, -1, 1, "インターネット利用可能(公衆無線LAN)", 4,
                               "192.168.100.23/255.255.255.0", "hotspot.example.jp", "しない")},
  };
  for (const StatusPageCase& c : cases) {
    PageState state;
    RouterStatus status;
    state.PreparePermitCheck();
    state.SetStatusTarget(&status);
    ASSERT_EQ(ReadPage(state, SplitLines(ReadFixture(c.file))), kLinkOk) << c.file;
    // Detaches the local record once the page is read; the checks below use it directly.
    state.SetStatusTarget(nullptr);
    EXPECT_EQ(state.permit(), PermitState::Enabled) << c.file;
    EXPECT_FALSE(state.setup_page_seen()) << c.file;
    EXPECT_TRUE(ValidateStatus(status, state.permit())) << c.file;
    ExpectSameStatus(status, c.validated, c.file);
  }
}

struct SessionPageCase {
  const char* file;
  int filter;
  std::string id;
  bool setupPage;
};

// One page can hold several forms with different ids, and the filter decides which id is kept. On
// info_btn.html both switch commands give the same id, and kAnyForm gives the same one as
// kCommandReboot.
TEST(PageState, PagesGiveTheSessionIdOfTheChosenForm) {
  const SessionPageCase cases[] = {
      {"info_btn.html", kCommandReboot, "3f9a1c7e52d04b8e9a6c1d2e3f405162", false},
      {"info_btn.html", kCommandStandby, "8b2d4f6a1c3e5a7b9d0f2a4c6e8a0b1d", false},
      {"info_btn.html", kCommandSwitchFromLan, "c0ffee11d00d4a5b8c7e6f5a4b3c2d1e", false},
      {"info_btn.html", kCommandSwitchFromWimax, "c0ffee11d00d4a5b8c7e6f5a4b3c2d1e", false},
      {"info_btn.html", kAnyForm, "3f9a1c7e52d04b8e9a6c1d2e3f405162", false},
      {"root.html", kAnyForm, "0a1b2c3d4e5f60718293a4b5c6d7e8f9", false},
      {"setup_password.html", kAnyForm, "5e47622a73a1d141d6827297c01d0754", true},
  };
  for (const SessionPageCase& c : cases) {
    PageState state;
    state.PrepareSessionCapture(c.filter);
    ASSERT_EQ(ReadPage(state, SplitLines(ReadFixture(c.file))), kLinkOk) << c.file;
    EXPECT_TRUE(state.sessionCaptured()) << c.file << " " << c.filter;
    EXPECT_EQ(state.session_id(), c.id) << c.file << " " << c.filter;
    EXPECT_EQ(state.setup_page_seen(), c.setupPage) << c.file;
  }
}

// Session capture and permit check run over the same page here: the filter matches no form, so the
// id stays empty, while the permit is still found.
TEST(PageState, StatusFormsDoNotCountAsCommandForms) {
  PageState state;
  state.PrepareSessionCapture(kCommandReboot);
  state.PreparePermitCheck();
  ASSERT_EQ(ReadPage(state, SplitLines(ReadFixture("status_full.html"))), kLinkOk);
  EXPECT_FALSE(state.sessionCaptured());
  EXPECT_EQ(state.session_id(), "");
  EXPECT_EQ(state.permit(), PermitState::Enabled);
}

TEST(PageState, PageWithoutPermitModelFailsValidation) {
  std::string page = ReadFixture("status_full.html");
  const size_t at = page.find("PERMIT_MODEL");
  ASSERT_NE(at, std::string::npos);
  // Both names have 12 characters, so line lengths and cuts stay as in the fixture and only the
  // missing name can change the outcome.
  page.replace(at, 12, "PERMIT_OTHER");
  PageState state;
  RouterStatus status;
  state.PreparePermitCheck();
  state.SetStatusTarget(&status);
  ASSERT_EQ(ReadPage(state, SplitLines(page)), kLinkOk);
  EXPECT_EQ(state.permit(), PermitState::NotSeen);
  EXPECT_FALSE(ValidateStatus(status, state.permit()));
}

struct LineCase {
  const char* what;
  std::string line;
  LinkResult result;
};

// Byte sequences that cannot be decoded, text that grows too long in decoding and markup the
// tokenizer rejects all end in the same kLinkPageUnusable.
TEST(PageState, UnusableLinesMakeTheResultFive) {
  std::string twoByteLine;
  // The raw line has 4000 bytes, below the 4094 of kMaxLine, so it is the decoded size that makes
  // it fail.
  for (int i = 0; i < 2000; ++i) twoByteLine += "\xC5\xC5";  // 6000 bytes once decoded
  std::string longAscii(kMaxLine, 'x');
  const LineCase cases[] = {
      {"EUC-JP text", "<h2>\xC5\xC5\xC3\xD3\xBB\xC4\xCE\xCC</h2>\n", kLinkOk},
      {"the longest line of ASCII", longAscii, kLinkOk},
      {"a C1 byte", "<p>\x80</p>\n", kLinkPageUnusable},
      {"a lead byte at the end of the line", "<p>\xB0", kLinkPageUnusable},
      {"half-width katakana shift", "<p>\x8E\xB1</p>\n", kLinkPageUnusable},
      {"the byte FF", "\xFF\n", kLinkPageUnusable},
      {"decoded text too long", twoByteLine, kLinkPageUnusable},
      {"unclosed quote", "<td class=\"small_item_td2>3</td>\n", kLinkPageUnusable},
      {"tag broken across lines", "<input type=\"hidden\"\n", kLinkPageUnusable},
      {"bad comment", "<!-x>\n", kLinkPageUnusable},
  };
  for (const LineCase& c : cases) {
    // A new state for each line keeps an error or open tag of one case away from the next.
    PageState state;
    state.BeginPage();
    EXPECT_EQ(state.FeedLine(c.line.c_str(), c.line.size()), c.result) << c.what;
  }
}

// The first page ends with a heading read and a comment still open. The target is set once and has
// to stay in force for the second page, while the open comment must not.
TEST(PageState, BeginPageEndsWhatThePreviousPageLeftOpen) {
  PageState state;
  RouterStatus status;
  state.SetStatusTarget(&status);
  ASSERT_EQ(ReadPage(state, {"<h2>WAN\xC2\xA6\xBE\xF5\xC2\xD6</h2>\n", "<!-- not closed\n"}),
            kLinkOk);
  // The comment of the last page does not hide this one.
  ASSERT_EQ(ReadPage(state, {"<td class=\"small_item_td\">\xA5\xC9\xA5\xE1\xA5\xA4\xA5\xF3"
                             "\xCC\xBE</td><td class=\"small_item_td2\">a.jp</td>\n"}),
            kLinkOk);
  EXPECT_EQ(status.domain_name, "a.jp");
}

TEST(PageState, ReadingAPageDoesNotAllocate) {
#ifdef KORVO_NO_NEW_COUNT
  GTEST_SKIP() << "allocations are not counted under ThreadSanitizer";
#endif
  // Everything that needs the heap by itself, the fixture text and its lines, is built before the
  // count starts.
  const std::vector<std::string> lines = SplitLines(ReadFixture("info_btn.html"));
  PageState state;
  RouterStatus status;
  for (std::string* text : {&status.firmware_version, &status.connection_text, &status.wan_address,
                            &status.domain_name, &status.wifi_wan_link}) {
    text->reserve(64);  // the record is the caller's; its text fields are filled in place
  }
  state.PrepareSessionCapture(kCommandReboot);
  state.PreparePermitCheck();
  state.SetStatusTarget(&status);

  // Nothing but the page read may stand between the two loads. The gtest checks come afterwards
  // because they may allocate themselves.
  const long before = allocations.load();
  const LinkResult result = ReadPage(state, lines);
  const long during = allocations.load() - before;

  ASSERT_EQ(result, kLinkOk);
  EXPECT_EQ(during, 0);
  EXPECT_EQ(status.domain_name, "hotspot.example.jp");
  EXPECT_EQ(state.session_id(), "3f9a1c7e52d04b8e9a6c1d2e3f405162");
}

}  // namespace
}  // namespace korvo
