/*
 * Checks how session ids and the permit answer are picked out of the tags of a page. Each test
 * builds a FormPage, may prepare the parser for a capture, feeds page lines through the tokenizer
 * and the scraper, and then reads the results from the parser. The tokenizer starts afresh with
 * each Feed, while the parser keeps its state from one page to the next. That is why the order
 * prepare, feed, check matters, and why a test can seed an id with one page and see whether the
 * next replaces it.
 */
#include "router/form_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "router/page_tokenizer.h"
#include "router/status_scraper.h"

namespace korvo {
namespace {

// The tags reach the form parser the way a page read hands them over.
class FormPage {
 public:
  FormPage() { tokenizer.Reset(&scraper); }
  // Each call stands for one new page, and what the parser learned from earlier calls stays. The
  // ASSERT leaves only Feed when a line is rejected, so the calling test still runs its own checks
  // afterwards.
  void Feed(const std::vector<std::string>& lines) {
    tokenizer.Reset(&scraper);
    for (const std::string& line : lines) {
      ASSERT_EQ(tokenizer.TokenizeLine(line.c_str(), line.size()), kTokenizeOk) << line;
    }
  }
  // Declared before the scraper because members are initialized in declaration order and the
  // scraper's initializer uses this parser.
  FormParser forms;
  StatusScraper scraper{forms};
  PageTokenizer tokenizer;
};

// The value is the fourth attribute, after type, id and name. The cases below show that this order
// counts: swapping id and name, or putting a class first, leaves the id uncaptured.
const std::string kSessionInput =
    R"(<input type="hidden" id="SESSION_ID" name="SESSION_ID" value="1234">)";

// The two flags are separate from the id: a form can match without a capture, and a capture can be
// flagged while the id stays as it was, as with a fourth attribute other than value.
struct SessionCase {
  const char* what;
  int filter;
  std::vector<std::string> lines;
  bool matched;
  bool captured;
  std::string id;  // every case starts with the id "previous" captured by an earlier page
};

// The match belongs to the page and not to the extent of the form: once an accepted form has been
// seen, an id inside a later, unaccepted form is still taken. Ids that come before the match are
// skipped, and after the first capture further ids are ignored.
TEST(FormParser, CapturesTheSessionIdOfTheChosenForm) {
  // 40 bytes, so a cut at 32 drops the last 8 and the expected id is 32 times 'f'.
  const std::string longId(40, 'f');
  const SessionCase cases[] = {
      {"remote priority form",
       kCommandSwitchFromWimax,
       {R"(<form name="info_remote_main_priority" method="post">)", kSessionInput},
       true,
       true,
       "1234"},
      {"admin priority form, other switch kind",
       kCommandSwitchFromLan,
       {R"(<form name="info_btn_priority">)", kSessionInput},
       true,
       true,
       "1234"},
      {"priority form while rebooting",
       kCommandReboot,
       {R"(<form name="info_remote_main_priority">)", kSessionInput},
       false,
       false,
       "previous"},
      {"the form name is the first attribute's value, whatever its name",
       kCommandStandby,
       {R"(<form id="info_btn_standby" name="x">)", kSessionInput},
       true,
       true,
       "1234"},
      {"the name must be whole",
       kCommandStandby,
       {R"(<form name="info_btn_standby2">)", kSessionInput},
       false,
       false,
       "previous"},
      {"an id before the form is ignored, the next one is taken",
       kCommandReboot,
       {R"(<input type="hidden" id="SESSION_ID" name="SESSION_ID" value="early">)",
        R"(<form name="info_btn_reboot">)", kSessionInput},
       true,
       true,
       "1234"},
      {"id and name swapped",
       kCommandReboot,
       {R"(<form name="info_btn_reboot">)",
        R"(<input type="hidden" name="SESSION_ID" id="SESSION_ID" value="1">)"},
       true,
       false,
       "previous"},
      {"a further attribute first",
       kCommandReboot,
       {R"(<form name="info_btn_reboot">)",
        R"(<input class="h" type="hidden" id="SESSION_ID" name="SESSION_ID" value="1">)"},
       true,
       false,
       "previous"},
      {"only the first id after the form counts",
       kCommandReboot,
       {R"(<form name="info_btn_reboot">)", kSessionInput,
        R"(<input type="hidden" id="SESSION_ID" name="SESSION_ID" value="second">)"},
       true,
       true,
       "1234"},
      {"a later form that is not accepted keeps the match",
       kCommandReboot,
       {R"(<form name="info_btn_reboot">)", "</form>", R"(<form name="info_btn_standby">)",
        kSessionInput},
       true,
       true,
       "1234"},
      {"no value attribute gives the empty id",
       kCommandReboot,
       {R"(<form name="info_btn_reboot">)",
        R"(<input type="hidden" id="SESSION_ID" name="SESSION_ID">)"},
       true,
       true,
       ""},
      {"a fourth attribute of another name keeps the previous id",
       kCommandReboot,
       {R"(<form name="info_btn_reboot">)",
        R"(<input type="hidden" id="SESSION_ID" name="SESSION_ID" size="8" value="x">)"},
       true,
       true,
       "previous"},
      {"an empty-element input",
       kCommandReboot,
       {R"(<form name="info_btn_reboot">)",
        R"(<input type="hidden" id="SESSION_ID" name="SESSION_ID" value="ab"/>)"},
       true,
       true,
       "ab"},
      {"ids are cut at 32 bytes",
       kCommandReboot,
       {R"(<form name="info_btn_reboot">)",
        "<input type=\"hidden\" id=\"SESSION_ID\" name=\"SESSION_ID\" value=\"" + longId + "\">"},
       true,
       true,
       std::string(32, 'f')},
      {"any form",
       kAnyForm,
       {R"(<form action="/index.cgi/login">)", kSessionInput},
       true,
       true,
       "1234"},
      {"a form without attributes, even for any form",
       kAnyForm,
       {"<form>", kSessionInput},
       false,
       false,
       "previous"},
      {"a kind outside the table accepts nothing",
       7,
       {R"(<form name="info_btn_reboot">)", kSessionInput},
       false,
       false,
       "previous"},
  };
  for (const SessionCase& c : cases) {
    // A new parser for each case, so no flag or id leaks from one case into the next.
    FormPage page;
    // Seeds the id with a form that only the any-form filter needs to accept. Without a known
    // earlier id, "kept the old one" could not be told from "took the empty one".
    page.forms.PrepareSessionCapture(kAnyForm);
    page.Feed({R"(<form name="top">)",
               R"(<input type="hidden" id="SESSION_ID" name="SESSION_ID" value="previous">)"});
    ASSERT_EQ(page.forms.session_id(), "previous");

    // Preparing again sets the filter and clears both flags but leaves the id alone, which is why
    // the unmatched cases still end with "previous".
    page.forms.PrepareSessionCapture(c.filter);
    EXPECT_FALSE(page.forms.formMatched());
    EXPECT_FALSE(page.forms.sessionCaptured());
    page.Feed(c.lines);
    EXPECT_EQ(page.forms.formMatched(), c.matched) << c.what;
    EXPECT_EQ(page.forms.sessionCaptured(), c.captured) << c.what;
    EXPECT_EQ(page.forms.session_id(), c.id) << c.what;
  }
}

// No Prepare call is made here, so the values checked are those the parser is constructed with.
TEST(FormParser, StartsWithTheRebootFilterAndNothingCaptured) {
  FormPage page;
  EXPECT_EQ(page.forms.formFilter(), kCommandReboot);
  EXPECT_FALSE(page.forms.sessionCaptured());
  EXPECT_EQ(page.forms.permit(), PermitState::NotSeen);
  // A plain status poll after start-up may take the reboot form's id.
  page.Feed({R"(<form name="info_remote_main_reboot">)", kSessionInput});
  EXPECT_EQ(page.forms.session_id(), "1234");
}

struct PermitCase {
  std::vector<std::string> lines;
  PermitState permit;
};

// A missing value attribute counts as enabled, but a fourth attribute of another name does not.
// The comparison is exact: "Enable" gives Other, and an upper-case INPUT, another type or another
// attribute order is not seen at all.
TEST(FormParser, ReadsThePermitAnswerOfTheFirstInput) {
  const PermitCase cases[] = {
      {{R"(<input type="hidden" id="PERMIT_MODEL" name="PERMIT_MODEL" value="enable">)"},
       PermitState::Enabled},
      {{R"(<input type="hidden" id="PERMIT_MODEL" name="PERMIT_MODEL" value="disable">)"},
       PermitState::Other},
      {{R"(<input type="hidden" id="PERMIT_MODEL" name="PERMIT_MODEL" value="Enable">)"},
       PermitState::Other},
      {{R"(<input type="hidden" id="PERMIT_MODEL" name="PERMIT_MODEL">)"}, PermitState::Enabled},
      {{R"(<input type="hidden" id="PERMIT_MODEL" name="PERMIT_MODEL"/>)"}, PermitState::Enabled},
      {{R"(<input type="hidden" id="PERMIT_MODEL" name="PERMIT_MODEL" size="1">)"},
       PermitState::Other},
      {{R"(<input type="hidden" id="PERMIT_MODEL" name="PERMIT_MODEL" value="disable">)",
        R"(<input type="hidden" id="PERMIT_MODEL" name="PERMIT_MODEL" value="enable">)"},
       PermitState::Other},
      {{R"(<input type="text" id="PERMIT_MODEL" name="PERMIT_MODEL" value="enable">)"},
       PermitState::NotSeen},
      {{R"(<input name="PERMIT_MODEL" type="hidden" id="PERMIT_MODEL" value="enable">)"},
       PermitState::NotSeen},
      {{R"(<INPUT type="hidden" id="PERMIT_MODEL" name="PERMIT_MODEL" value="enable">)"},
       PermitState::NotSeen},
      {{"<p>no input</p>"}, PermitState::NotSeen},
  };
  for (const PermitCase& c : cases) {
    FormPage page;
    page.forms.PreparePermitCheck();
    page.Feed(c.lines);
    // The first line labels a failure, so each case needs at least one line.
    EXPECT_EQ(page.forms.permit(), c.permit) << c.lines[0];
    // Other counts as seen too: a refusal is an answer, unlike a page without the input.
    EXPECT_EQ(page.forms.permitSeen(), c.permit != PermitState::NotSeen) << c.lines[0];
  }
}

TEST(FormParser, PreparePermitCheckForgetsTheLastAnswer) {
  FormPage page;
  // Works without a PreparePermitCheck, since a new parser is already waiting for an answer.
  page.Feed({R"(<input type="hidden" id="PERMIT_MODEL" name="PERMIT_MODEL" value="disable">)"});
  ASSERT_EQ(page.forms.permit(), PermitState::Other);
  // A second page with the opposite answer: the new Feed restarts the tokenizer but must not
  // reopen the permit check.
  page.Feed({R"(<input type="hidden" id="PERMIT_MODEL" name="PERMIT_MODEL" value="enable">)"});
  EXPECT_EQ(page.forms.permit(), PermitState::Other) << "taken once until prepared again";
  page.forms.PreparePermitCheck();
  EXPECT_EQ(page.forms.permit(), PermitState::NotSeen);
  page.Feed({R"(<input type="hidden" id="PERMIT_MODEL" name="PERMIT_MODEL" value="enable">)"});
  EXPECT_EQ(page.forms.permit(), PermitState::Enabled);
}

}  // namespace
}  // namespace korvo
