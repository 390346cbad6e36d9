/*
 * Runs PageTokenizer over short lines and compares the events it raises, its result codes and its
 * scan mode with the expected ones. A handler is attached through Reset, then lines go in one at a
 * time; Recorder turns the callbacks into strings kept in order, while BoundsChecker tests the
 * views as they arrive. The tokenizer keeps its mode and gathered text between lines, so a comment
 * or a text can span several of them. A new page therefore starts with Reset, and an error code
 * ends the page.
 */
#include "router/page_tokenizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace korvo {
namespace {

// Writes every event as a short text: "<td class=x>", "</td>", "text[3]".
class Recorder final : public PageHandlers {
 public:
  // Name and attributes are copied into a string at once, because the views point into the line or
  // into buffers the tokenizer uses again.
  void OnStartTag(std::string_view name, std::span<const TagAttribute> attributes) override {
    std::string event = "<" + std::string(name);
    for (const TagAttribute& attribute : attributes) {
      event += " " + std::string(attribute.name) + "=" + std::string(attribute.value);
    }
    events.push_back(event + ">");
  }
  void OnEndTag(std::string_view name) override {
    events.push_back("</" + std::string(name) + ">");
  }
  // The brackets make an empty text visible as "text[]", which differs from no text event at all.
  void OnText(std::string_view text) override {
    events.push_back("text[" + std::string(text) + "]");
  }

  // Grows until a test clears it; resetting the tokenizer does not touch it.
  std::vector<std::string> events;
};

// Feeds the lines in order; the first error ends the page as it ends a page read.
int Feed(PageTokenizer& tokenizer, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    const int result = tokenizer.TokenizeLine(line.c_str(), line.size());
    if (result != kTokenizeOk) return result;
  }
  return kTokenizeOk;
}

struct EventCase {
  const char* what;
  std::vector<std::string> lines;
  std::vector<std::string> events;
};

class TokenizerEvents : public testing::TestWithParam<EventCase> {};

// Every line has to succeed, so a case that stops early fails on the code as well as on the list
// of events.
TEST_P(TokenizerEvents, RaisesTheEventsInOrder) {
  const EventCase& c = GetParam();
  PageTokenizer tokenizer;
  Recorder recorder;
  tokenizer.Reset(&recorder);
  EXPECT_EQ(Feed(tokenizer, c.lines), kTokenizeOk);
  EXPECT_EQ(recorder.events, c.events);
}

// Text is gathered only after a start tag and reported at the next "<". Blanks before the first
// character of a line are dropped, later ones stay: "<td>\n", "one\n", "  two  \n" gives "one\ntwo
// \n". An end tag, an empty-element tag or a comment stops the gathering, so the x in "<input
// .../>x<b>" raises nothing. An empty-element tag raises a start and an end event.
INSTANTIATE_TEST_SUITE_P(
    Lines, TokenizerEvents,
    testing::Values(
        EventCase{"quoted value",
                  {"<td class=\"small_item_td2\">3</td>"},
                  {"<td class=small_item_td2>", "text[3]", "</td>"}},
        EventCase{"unquoted value ends the tag at >",
                  {"<td class=small_item_td2>3</td>"},
                  {"<td class=small_item_td2>", "text[3]", "</td>"}},
        EventCase{"a tag without attributes gathers the text up to the next <",
                  {"<br>", "after the break<p>"},
                  {"<br>", "text[after the break]", "<p>"}},
        EventCase{
            "empty-element tag with four pairs",
            {R"(<input type="hidden" id="SESSION_ID" name="SESSION_ID" value="abc"/>x<b>)"},
            {"<input type=hidden id=SESSION_ID name=SESSION_ID value=abc>", "</input>", "<b>"}},
        EventCase{"empty-element tag after a blank",
                  {R"(<img src="a.gif" /><b>)"},
                  {"<img src=a.gif>", "</img>", "<b>"}},
        EventCase{
            "unquoted value ended by /", {"<hr size=2/><b>"}, {"<hr size=2>", "</hr>", "<b>"}},
        EventCase{"/ as the last character of the line",
                  {"<hr size=2/", "<b>"},
                  {"<hr size=2>", "</hr>", "<b>"}},
        EventCase{
            "comment over four lines hides tags",
            {"<p>a</p><!-- old", "<td class=\"small_item_td2\">9</td>", "-- still", "--><b>t</b>"},
            {"<p>", "text[a]", "</p>", "<b>", "text[t]", "</b>"}},
        EventCase{"comment on one line", {"<!-- x <i> --><b>t</b>"}, {"<b>", "text[t]", "</b>"}},
        EventCase{"declaration over two lines",
                  {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"", " \"loose.dtd\"><html>"},
                  {"<html>"}},
        EventCase{"processing instruction", {"<?xml version=\"1.0\"?><a>"}, {"<a>"}},
        EventCase{"text over several lines, leading blanks of each line passed over",
                  {"<td>\n", "one\n", "  two  \n", "</td>"},
                  {"<td>", "text[one\ntwo  \n]", "</td>"}},
        EventCase{"Japanese text lines are gathered like ASCII",
                  {"<h2>\n", "装置情報\n", "</h2>"},
                  {"<h2>", "text[装置情報\n]", "</h2>"}},
        EventCase{"text after an end tag or a comment is not reported",
                  {"<b>x</b>tail<!-- c -->more<i>"},
                  {"<b>", "text[x]", "</b>", "<i>"}},
        EventCase{"a start tag right after another gives empty text",
                  {"<tr><td>"},
                  {"<tr>", "text[]", "<td>"}},
        EventCase{"text before a comment is reported when the comment starts",
                  {"<td>v<!-- c -->w</td>"},
                  {"<td>", "text[v]", "</td>"}},
        EventCase{"attribute without = is dropped",
                  {"<option selected value=\"1\">"},
                  {"<option value=1>"}},
        EventCase{"single quotes, other quotes inside, no blank after the value",
                  {"<a href='x\"y'id=\"2\" title=\"it's\">"},
                  {"<a href=x\"y id=2 title=it's>"}},
        EventCase{"values keep case and character references",
                  {"<a Title=\"A&amp;B\">"},
                  {"<a Title=A&amp;B>"}},
        EventCase{"a tag broken by a blank run ending in >",
                  {"<td   class=\"a\"   >v</td>"},
                  {"<td class=a>", "text[v]", "</td>"}},
        EventCase{"text at the end of the page is never reported", {"<p>tail"}, {"<p>"}},
        EventCase{"end tag name is everything up to >", {"</td >"}, {"</td >"}}));

// The result belongs to the first line that fails; lines after it are listed to show that they
// cannot repair the tag.
struct ErrorCase {
  std::vector<std::string> lines;
  int result;
  std::vector<std::string> eventsBefore;  // events raised before the error
};

class TokenizerErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(TokenizerErrors, GivesTheCode) {
  const ErrorCase& c = GetParam();
  PageTokenizer tokenizer;
  Recorder recorder;
  tokenizer.Reset(&recorder);
  EXPECT_EQ(Feed(tokenizer, c.lines), c.result);
  // Events raised before the error stay delivered, so a handler must cope with a page that breaks
  // off.
  EXPECT_EQ(recorder.events, c.eventsBefore);
}

// Tags have to be complete on one line, unlike comments, declarations and instructions. The code
// tells how far the tag got when the line ended: "<td" in the name, "<td class" among the
// attributes, "<td class=" or "<td class=abc" in a value, and an open quote has its own code. An
// unclosed quote swallows the rest of the line, so not even the start tag is raised.
INSTANTIATE_TEST_SUITE_P(
    Lines, TokenizerErrors,
    testing::Values(ErrorCase{{"<!-x>"}, kTokenizeBadCommentOpen, {}},
                    ErrorCase{{"<!-"}, kTokenizeBadCommentOpen, {}},
                    ErrorCase{{"<b>x</b"}, kTokenizeUnclosedEndTag, {"<b>", "text[x]"}},
                    ErrorCase{{"<td"}, kTokenizeUnfinishedTagName, {}},
                    ErrorCase{{"a <"}, kTokenizeUnfinishedTagName, {}},
                    ErrorCase{{"<input", " type=\"hidden\">"}, kTokenizeUnfinishedTagName, {}},
                    ErrorCase{{"<td class=\"a\"\n", ">"}, kTokenizeUnfinishedAttributes, {}},
                    ErrorCase{{"<td class"}, kTokenizeUnfinishedAttributes, {}},
                    ErrorCase{{"<td class=\"small_item_td>3</td>"}, kTokenizeUnclosedQuote, {}},
                    ErrorCase{{"<td class='a>"}, kTokenizeUnclosedQuote, {}},
                    ErrorCase{{"<td class=\"a", "\">"}, kTokenizeUnclosedQuote, {}},
                    ErrorCase{{"<td class=abc"}, kTokenizeUnfinishedValue, {}},
                    ErrorCase{{"<td class="}, kTokenizeUnfinishedValue, {}}));

// Each step starts in the mode the step before it left, so the order of the table matters. The
// third line both closes the comment and opens a declaration, which "x>" then ends.
TEST(PageTokenizer, ModesCarryOverLinesAndResetClearsThem) {
  PageTokenizer tokenizer;
  Recorder recorder;
  tokenizer.Reset(&recorder);
  const struct {
    const char* line;
    ScanMode after;
  } steps[] = {
      {"<!-- open", ScanMode::InComment},
      {"<p>hidden</p>", ScanMode::InComment},
      {"--> <!DOCTYPE", ScanMode::InDeclaration},
      {"x>", ScanMode::Normal},
      {"<?php", ScanMode::InInstruction},
      {"?><td>", ScanMode::InContent},
      {"v", ScanMode::InContent},
      {"</td>", ScanMode::Normal},
  };
  for (const auto& step : steps) {
    ASSERT_EQ(tokenizer.TokenizeLine(step.line, std::strlen(step.line)), kTokenizeOk) << step.line;
    EXPECT_EQ(tokenizer.scanMode(), step.after) << step.line;
  }
  // The "<p>hidden</p>" inside the comment left no trace, and the "v" waited until the end tag of
  // the next line.
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"<td>", "text[v]", "</td>"}));

  // 14 is the full length of the literal. The open comment would hide the "<b>" below if Reset did
  // not clear the mode.
  ASSERT_EQ(tokenizer.TokenizeLine("<!-- left open", 14), kTokenizeOk);
  tokenizer.Reset(&recorder);
  EXPECT_EQ(tokenizer.scanMode(), ScanMode::Normal);
  recorder.events.clear();
  ASSERT_EQ(tokenizer.TokenizeLine("<b>", 3), kTokenizeOk);
  EXPECT_EQ(recorder.events, std::vector<std::string>{"<b>"});
}

// Input past a limit is cut without an error: names and text keep their beginning, and attributes
// after the fifteenth are dropped.
TEST(PageTokenizer, CutsNamesTextAndAttributesAtTheirLimits) {
  PageTokenizer tokenizer;
  Recorder recorder;
  tokenizer.Reset(&recorder);

  // The same overlong name is used in the start and the end tag, so both events must show the same
  // cut.
  const std::string longName(300, 'n');
  std::string attributes;
  for (int i = 0; i < 20; ++i)
    attributes += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  std::vector<std::string> lines{"<" + longName + ">", "</" + longName + ">",
                                 "<p" + attributes + ">"};
  // 3 x 4000 bytes of text, more than the gathered text can hold.
  for (int i = 0; i < 3; ++i) lines.push_back(std::string(3999, 'a' + i) + "\n");
  lines.push_back("</p>");
  ASSERT_EQ(Feed(tokenizer, lines), kTokenizeOk);

  // Six events: start tag, the empty text before its end tag, end tag, the tag with attributes,
  // the long text and the last end tag. The size is asserted first because the checks below use
  // indexes.
  ASSERT_EQ(recorder.events.size(), 6u);
  const std::string cutName(PageTokenizer::kNameSize - 1, 'n');
  EXPECT_EQ(recorder.events[0], "<" + cutName + ">");
  EXPECT_EQ(recorder.events[2], "</" + cutName + ">");
  std::string first15 = "<p";
  for (int i = 0; i < 15; ++i) first15 += " a" + std::to_string(i) + "=" + std::to_string(i);
  EXPECT_EQ(recorder.events[3], first15 + ">");
  // Strips the 5 characters of "text[" and the closing "]", 6 in all, to get back the bare text.
  const std::string text = recorder.events[4].substr(5, recorder.events[4].size() - 6);
  ASSERT_EQ(text.size(), PageTokenizer::kTextSize - 1);
  EXPECT_EQ(text.substr(0, 4000), std::string(3999, 'a') + "\n");
  // The first two lines fill 8000 bytes, so a last character of 'c' shows that the limit falls
  // inside the third line and that the excess was cut from the end.
  EXPECT_EQ(text.back(), 'c');
}

TEST(PageTokenizer, LineEndsAtItsLengthOrItsFirstNul) {
  PageTokenizer tokenizer;
  Recorder recorder;
  tokenizer.Reset(&recorder);
  // The array holds 11 characters plus the terminator added by the compiler, which sizeof counts
  // too, hence the minus one. The NUL sits at index 7, right after "<b>".
  const char line[] = "<a>x<b>\0<c>";
  // Only the part before the NUL counts, and nothing past `length` is read.
  ASSERT_EQ(tokenizer.TokenizeLine(line, sizeof line - 1), kTokenizeOk);
  // A length of 4 covers "<d>y". The y is gathered but no "<" follows it, so it is not reported.
  // The "<b>" of the line before is still open for text, which gives the empty text in front of
  // "<d>".
  ASSERT_EQ(tokenizer.TokenizeLine("<d>y<e>", 4), kTokenizeOk);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"<a>", "text[x]", "<b>", "text[]", "<d>"}));
}

// Lines made of markup pieces in random order: every result is a defined code, and every
// name, value and text handed out lies inside the line or the tokenizer's own buffers.
class BoundsChecker final : public PageHandlers {
 public:
  void OnStartTag(std::string_view name, std::span<const TagAttribute> attributes) override {
    // The name may lie in a buffer of the tokenizer, so its size is checked and not its address.
    EXPECT_LT(name.size(), PageTokenizer::kNameSize);
    EXPECT_LE(attributes.size(), PageTokenizer::kMaxAttributes);
    for (const TagAttribute& attribute : attributes) {
      EXPECT_TRUE(Inside(attribute.name));
      EXPECT_TRUE(Inside(attribute.value));
    }
  }
  void OnEndTag(std::string_view name) override {
    EXPECT_LT(name.size(), PageTokenizer::kNameSize);
  }
  void OnText(std::string_view text) override { EXPECT_LT(text.size(), PageTokenizer::kTextSize); }

  // An empty part at the very end of the line counts as inside. The comparison holds only while
  // `line` is the string being tokenized and is not changed during the call.
  bool Inside(std::string_view part) const {
    return part.data() >= line.data() && part.data() + part.size() <= line.data() + line.size();
  }
  std::string line;
};

TEST(PageTokenizer, RandomMarkupStaysInBounds) {
  // Besides whole tags there are halves of them, multi-byte characters and single bytes that are
  // not valid UTF-8, so broken pieces meet in many orders.
  const std::vector<std::string> pieces{"<",  ">",  "/",  "=",     "\"",   "'",       " ",
                                        "\t", "!",  "-",  "?",     "<!--", "-->",     "<!",
                                        "?>", "</", "td", "class", "a=b",  "x=\"y\"", "\r\n",
                                        "\n", "電", "■",  "\xC3",  "\x80", "<td ",    "/>"};
  // The fixed seed makes a failure repeatable with the same standard library.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
  // Zero is included, so empty lines are tried as well.
  std::uniform_int_distribution<int> count(0, 40);
  PageTokenizer tokenizer;
  BoundsChecker checker;
  for (int page = 0; page < 300; ++page) {
    // Modes and gathered text carry over the lines of one page, and the next page starts clean
    // whether the last one ended in an error or not.
    tokenizer.Reset(&checker);
    for (int lineNo = 0; lineNo < 20; ++lineNo) {
      checker.line.clear();
      for (int i = count(random); i > 0; --i) checker.line += pieces[pick(random)];
      const int result = tokenizer.TokenizeLine(checker.line.c_str(), checker.line.size());
      ASSERT_GE(result, kTokenizeOk);
      // Takes kTokenizeUnfinishedValue as the highest code; a code added above it needs a new
      // bound here.
      ASSERT_LE(result, kTokenizeUnfinishedValue);
      ASSERT_LT(tokenizer.pendingText().size(), PageTokenizer::kTextSize);
      if (result != kTokenizeOk) break;
    }
  }
}

}  // namespace
}  // namespace korvo
