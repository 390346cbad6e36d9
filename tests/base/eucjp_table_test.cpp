// Every cell of both planes against glibc's iconv, a reference written elsewhere: the
// JIS X 0208 plane as code page 932 places it (through the Shift_JIS bytes of each row and
// cell), the JIS X 0212 plane as EUC-JP-MS. Where iconv has characters the router's encoding
// lacks (rows given to user-defined characters), the rows are pinned as undecodable.
#include <errno.h>
#include <gtest/gtest.h>
#include <iconv.h>

#include <set>
#include <string>
#include <vector>

#include "base/encodings.h"

namespace korvo {
namespace {

class Iconv {
 public:
  explicit Iconv(const char* charset) : cd_(iconv_open("UTF-8", charset)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // The UTF-8 of the one character `bytes` stand for; empty when iconv has none.
  std::string Convert(const std::string& bytes) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string in = bytes;
    char out[16];
    char* inPtr = in.data();
    char* outPtr = out;
    size_t inLeft = in.size();
    size_t outLeft = sizeof out;
    if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft) {
      return {};
    }
    return std::string(out, sizeof out - outLeft);
  }

 private:
  iconv_t cd_;
};

// Private-use characters are how iconv shows user-defined cells; the router has none.
bool IsPrivateUse(const std::string& utf8) {
  if (utf8.size() != 3) return false;
  const auto b0 = static_cast<unsigned char>(utf8[0]);
  const auto b1 = static_cast<unsigned char>(utf8[1]);
  const unsigned cp = (b0 & 0x0Fu) << 12 | (b1 & 0x3Fu) << 6 | (utf8[2] & 0x3Fu);
  return cp >= 0xE000 && cp <= 0xF8FF;
}

std::string ShiftJis(int row, int cell) {  // both from 1
  const int j1 = row + 0x20;
  const int j2 = cell + 0x20;
  const int s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
  const int s2 = j2 + (j1 & 1 ? (j2 >= 0x60 ? 0x20 : 0x1F) : 0x7E);
  return {static_cast<char>(s1), static_cast<char>(s2)};
}

std::set<int> Rows(std::initializer_list<std::pair<int, int>> ranges) {
  std::set<int> rows;
  for (auto [first, last] : ranges) {
    for (int r = first; r <= last; ++r) rows.insert(r);
  }
  return rows;
}

struct Outcome {
  int result;
  std::string text;
};
Outcome Decode(const std::string& bytes) {
  std::vector<char> out(kDecodedLineSize);
  const int result = DecodeEucJp(bytes.c_str(), out.data());
  return {result, result >= 0 ? std::string(out.data(), static_cast<size_t>(result)) : ""};
}

const std::string kReplacement = "\uFFFD";

TEST(EucJpTable, JisX0208PlaneIsCodePage932) {
  Iconv cp932("CP932");
  Iconv eucMs("EUC-JP-MS");
  ASSERT_TRUE(cp932.ok() && eucMs.ok()) << "glibc's CP932 and EUC-JP-MS converters needed";
  const std::set<int> present = Rows({{1, 85}, {89, 92}});
  int characters = 0;
  for (int row = 1; row <= 94; ++row) {
    for (int cell = 1; cell <= 94; ++cell) {
      const std::string euc = {static_cast<char>(0xA0 + row), static_cast<char>(0xA0 + cell)};
      const Outcome got = Decode(euc);
      SCOPED_TRACE("row " + std::to_string(row) + " cell " + std::to_string(cell));
      if (!present.contains(row)) {
        EXPECT_EQ(got.result, -1);
        continue;
      }
      std::string want = cp932.Convert(ShiftJis(row, cell));
      if (want.empty()) want = eucMs.Convert(euc);  // symbols code page 932 lacks
      if (want.empty() || IsPrivateUse(want)) want = kReplacement;
      EXPECT_EQ(got.text, want);
      characters += got.text != kReplacement;
    }
  }
  // JIS X 0208 (6879), the special characters of row 13 (83) and the IBM kanji (374).
  EXPECT_EQ(characters, 6879 + 83 + 374);
}

TEST(EucJpTable, JisX0212PlaneIsEucJpMs) {
  Iconv eucMs("EUC-JP-MS");
  ASSERT_TRUE(eucMs.ok()) << "glibc's EUC-JP-MS converter needed";
  const std::set<int> present = Rows({{2, 2}, {6, 7}, {9, 11}, {16, 77}, {83, 84}});
  int characters = 0;
  for (int row = 1; row <= 94; ++row) {
    for (int cell = 1; cell <= 94; ++cell) {
      const std::string euc = {'\x8F', static_cast<char>(0xA0 + row),
                               static_cast<char>(0xA0 + cell)};
      const Outcome got = Decode(euc);
      SCOPED_TRACE("row " + std::to_string(row) + " cell " + std::to_string(cell));
      if (!present.contains(row)) {
        EXPECT_EQ(got.result, -1);
        continue;
      }
      std::string want = eucMs.Convert(euc);
      ASSERT_FALSE(IsPrivateUse(want));
      if (want.empty()) want = kReplacement;
      EXPECT_EQ(got.text, want);
      characters += got.text != kReplacement;
    }
  }
  // JIS X 0212 (6067) and the IBM extension of rows 83 and 84 (12 + 94).
  EXPECT_EQ(characters, 6067 + 12 + 94);
}

}  // namespace
}  // namespace korvo
