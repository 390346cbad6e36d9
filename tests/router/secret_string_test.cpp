// The memory of passwords and requests: wiped before it is freed, shared by copies.
#include "router/secret_string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "router/request_builder.h"

namespace korvo {
namespace {

// Every block freed while a Releases is alive: its size and whether it was all zeros.
struct Released {
  size_t size;
  bool zero;
};
std::vector<Released>* released = nullptr;

void Observe(const char* bytes, size_t size) {
  released->push_back({size, std::all_of(bytes, bytes + size, [](char c) { return c == 0; })});
}

class Releases {
 public:
  Releases() {
    released = &list_;
    secret_testing::SetReleaseObserver(&Observe);
  }
  ~Releases() {
    secret_testing::SetReleaseObserver(nullptr);
    released = nullptr;
  }
  size_t count() const { return list_.size(); }
  bool allZero() const {
    return std::all_of(list_.begin(), list_.end(), [](const Released& r) { return r.zero; });
  }
  const std::vector<Released>& list() const { return list_; }

 private:
  std::vector<Released> list_;
};

TEST(SecretString, EveryWayOfLettingGoWipesTheBlock) {
  struct Case {
    const char* name;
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
    Releases r;
    c.letGo();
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
  const SecretString word("word");
  Releases r;
  SecretBuffer b(32);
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
  EXPECT_TRUE(std::all_of(block + 4, block + 15, [](char c) { return c == 0; }));
  b.resize(6);  // grows with zeros, not with the old bytes
  EXPECT_EQ(b.view(), std::string_view("keep\0\0", 6));
}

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

// A request with credentials is built and dropped in wiped blocks only: the credentials, the
// whole request and whatever the building grew out of.
TEST(SecretString, RequestsAreBuiltAndDroppedInWipedBlocks) {
  Releases r;
  {
    auto get = BuildGetRequest(kPageStatus, "admin", "hunter2");
    auto post = BuildCommandRequest(kCommandReboot, "admin", "hunter2", std::string("1"), "h");
    auto setup = BuildPasswordSetupRequest("hunter2", "1", "h");
    ASSERT_TRUE(get && post && setup);
    EXPECT_NE(get->view().find("Authorization: Basic YWRtaW46aHVudGVyMg==\r\n"),
              std::string_view::npos);
  }
  EXPECT_GE(r.count(), 3u);
  EXPECT_TRUE(r.allZero());
}

}  // namespace
}  // namespace korvo
