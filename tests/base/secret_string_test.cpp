// The memory of passwords: wiped before it is freed, shared by copies.
#include "base/secret_string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/secret_releases.h"

namespace korvo {
namespace {

using test::released;
using test::Releases;

TEST(SecretString, EveryWayOfLettingGoWipesTheBlock) {
  struct Case {
    const char* name;
    // A plain function pointer, to which only a lambda without captures converts; the rows
    // therefore read the record through `released` and not through the local r.
    void (*letGo)();
  };
  const Case cases[] = {
      {"out of scope", [] { SecretString s("hunter2-hunter2-hunter2"); }},
      {"assigned another",
       [] {
         SecretString s("hunter2-hunter2-hunter2");
         s = SecretString("other");
         EXPECT_EQ(s, "other");
         EXPECT_EQ(released->size(), 1u);  // the first block went at the assignment
       }},
      {"cleared",
       [] {
         SecretString s("hunter2");
         s.clear();
         EXPECT_TRUE(s.empty());
         EXPECT_EQ(released->size(), 1u);
       }},
      {"moved from, then the target goes",
       [] {
         SecretString s("hunter2");
         SecretString t = std::move(s);
         EXPECT_EQ(t, "hunter2");
       }},
      {"a buffer that grew",
       [] {
         SecretBuffer b(8);
         b.append("hunter2-");
         b.append("more than the block held");
         EXPECT_EQ(released->size(), 1u);  // the first block, moved from
         EXPECT_EQ(b.view(), "hunter2-more than the block held");
       }},
      {"a buffer moved onto another",
       [] {
         SecretBuffer a(8);
         a.append("hunter2");
         SecretBuffer b(8);
         b.append("x");
         b = std::move(a);
         EXPECT_EQ(b.view(), "hunter2");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must exist before letGo() runs, and is read after it returns, so that blocks freed by the
    // lambda's own locals on leaving are recorded too.
    Releases r;
    c.letGo();
    // At least one, not exactly one: the row that assigns another text frees a second block when
    // its variable goes out of scope.
    EXPECT_GE(r.count(), 1u);
    EXPECT_TRUE(r.allZero());
  }
}

TEST(SecretString, CopiesShareOneBlockThatGoesWithTheLast) {
  Releases r;
  {
    SecretString first("hunter2");
    SecretString copy = first;
    SecretString assigned;
    assigned = copy;
    // Equal addresses show that copying duplicated no password bytes.
    EXPECT_EQ(copy.data(), first.data());
    EXPECT_EQ(assigned.data(), first.data());
    first.clear();
    copy = SecretString();
    EXPECT_EQ(r.count(), 0u);  // `assigned` still holds it
    EXPECT_EQ(assigned, "hunter2");
  }
  ASSERT_EQ(r.count(), 1u);
  EXPECT_TRUE(r.list()[0].zero);
}

TEST(SecretString, FinishKeepsTheBufferBlockAndItsBytes) {
  // Declared before r and so destroyed after it, which keeps the release of this block out of the
  // counts below.
  const SecretString word("word");
  Releases r;
  SecretBuffer b(32);
  // The three pieces come to 5 + 4 + 4 = 13 bytes, within the 32 reserved, so the buffer has no
  // reason to grow and `block` stays its address.
  b.append("user:").append(std::string("pass")).append(word);
  const char* block = b.data();
  SecretString s = std::move(b).Finish();
  EXPECT_EQ(s.data(), block);
  EXPECT_EQ(s, "user:password");
  // NOLINTNEXTLINE(bugprone-use-after-move): what Finish() leaves behind
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(r.count(), 0u);  // nothing copied, nothing freed
  s.clear();
  ASSERT_EQ(r.count(), 1u);
  EXPECT_EQ(r.list()[0].size, 32u);  // the whole block, not only the text
  EXPECT_TRUE(r.allZero());
}

TEST(SecretString, ShorteningWipesTheCutBytes) {
  SecretBuffer b(16);
  b.append("keep:drop-these");
  const char* block = b.data();
  b.resize(4);
  EXPECT_EQ(b.view(), "keep");
  EXPECT_EQ(b.data(), block);
  // The text is 15 bytes long, so offsets 4 to 14 held the part cut off. Reading them through
  // `block` is valid because the buffer kept its block.
  EXPECT_TRUE(std::all_of(block + 4, block + 15, [](char c) { return c == 0; }));
  b.resize(6);  // grows with zeros, not with the old bytes
  EXPECT_EQ(b.view(), std::string_view("keep\0\0", 6));
}

// The inner scope ends before the count is read: zero releases after all four objects are gone
// means that none of them had allocated a block.
TEST(SecretString, EmptyTextsHoldNoBlock) {
  Releases r;
  {
    SecretString none;
    SecretString fromEmpty("");
    SecretBuffer unused;
    SecretString finished = std::move(unused).Finish();
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(fromEmpty, "");
    EXPECT_EQ(finished, none);
    EXPECT_NE(none.data(), nullptr);  // a real, empty C string
  }
  EXPECT_EQ(r.count(), 0u);
}

// The unequal texts include a longer one, a shorter one and the empty one, so comparing just a
// common prefix would fail here.
TEST(SecretString, ComparesWithEveryKindOfText) {
  const SecretString s("pw");
  EXPECT_TRUE(s == "pw");
  EXPECT_TRUE(s == std::string("pw"));
  EXPECT_TRUE(s == std::string_view("pw"));
  EXPECT_TRUE(s == SecretString("pw"));
  EXPECT_FALSE(s == "pw2");
  EXPECT_TRUE(s != "p");
  EXPECT_FALSE(s == SecretString());
}

}  // namespace
}  // namespace korvo
