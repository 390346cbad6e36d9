/*
 * Checks that EscapeMarkup replaces ampersands and angle brackets in both modes, but quotes only
 * under MarkupQuotes::Escaped, by running each text through both.
 */
#include "base/markup_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace korvo {
namespace {

// Escaping twice is not the same as escaping once, because an ampersand that already begins an
// entity is replaced too; callers must escape a text exactly once.
TEST(EscapeMarkupTest, EntitiesForMarkupAndQuotesOnlyWhenAsked) {
  const struct {
    std::string text;
    std::string between;    // MarkupQuotes::Kept
    std::string attribute;  // MarkupQuotes::Escaped
  } cases[] = {
      {"", "", ""},
      {"AT&T <b>x</b> > 3", "AT&amp;T &lt;b&gt;x&lt;/b&gt; &gt; 3",
       "AT&amp;T &lt;b&gt;x&lt;/b&gt; &gt; 3"},
      {"&amp;", "&amp;amp;", "&amp;amp;"},  // escaped once more: shown as written
      {"a\"b'c", "a\"b'c", "a&quot;b&#39;c"},
      {"\" onclick=\"x", "\" onclick=\"x", "&quot; onclick=&quot;x"},
      {"接続状態：\t\x01\xFF", "接続状態：\t\x01\xFF", "接続状態：\t\x01\xFF"},  // bytes as given
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeMarkup(c.text, MarkupQuotes::Kept), c.between) << c.text;
    EXPECT_EQ(EscapeMarkup(c.text, MarkupQuotes::Escaped), c.attribute) << c.text;
  }
}

}  // namespace
}  // namespace korvo
