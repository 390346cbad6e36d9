// One received line through the EUC-JP decoder.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "base/encodings.h"
#include "base/eucjp_table.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reference_utf8.h"

namespace {

// The decoder written the plain way, one character at a time, to compare the router's fast
// decoder with: the same result and the same text before the NUL on every input.
int ReferenceDecode(const unsigned char* in, size_t length, std::string* out) {
  constexpr size_t kLimit = korvo::kDecodedLineSize - 1;
  out->clear();
  size_t at = 0;
  while (at < length && in[at] != 0) {
    if (in[at] < 0x80) {
      if (out->size() + 1 > kLimit) return korvo::kDecodeOverflow;
      out->push_back(static_cast<char>(in[at++]));
      continue;
    }
    const uint16_t* const* plane = korvo::eucjp::kJisX0208;
    size_t lead = at;
    if (in[at] == 0x8F) {
      plane = korvo::eucjp::kJisX0212;
      ++lead;
    }
    if (lead + 1 >= length) return korvo::kDecodeUndecodable;
    const unsigned row = (in[lead] & 0x7Fu) - 0x21u;
    const unsigned cell = (in[lead + 1] & 0x7Fu) - 0x21u;
    if (row >= korvo::eucjp::kRows || plane[row] == nullptr || cell >= korvo::eucjp::kCells)
      return korvo::kDecodeUndecodable;
    at = lead + 2;
    const uint32_t codePoint = plane[row][cell] == 0 ? 0xFFFD : plane[row][cell];
    char bytes[4];
    const auto n = static_cast<size_t>(korvo::EncodeUtf8(codePoint, bytes));
    if (out->size() + n > kLimit) return korvo::kDecodeOverflow;
    out->append(bytes, n);
  }
  return static_cast<int>(out->size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The line as the reader hands it over: NUL-terminated, so a NUL inside ends it early.
  const std::string line(reinterpret_cast<const char*>(data), size);
  // Exactly the documented size on the heap, so one byte too many shows as an overflow.
  const std::unique_ptr<char[]> out(new char[korvo::kDecodedLineSize]);
  const int n = korvo::DecodeEucJp(line.c_str(), out.get());
  FUZZ_CHECK(n >= 0 || n == korvo::kDecodeUndecodable || n == korvo::kDecodeOverflow);

  // Whatever the result, the output is a terminated, well-formed prefix of the decoded text.
  const void* nul = std::memchr(out.get(), '\0', korvo::kDecodedLineSize);
  FUZZ_CHECK(nul != nullptr);
  const size_t written = static_cast<size_t>(static_cast<const char*>(nul) - out.get());
  FUZZ_CHECK(korvo::fuzz::ReferenceIsValidUtf8(std::string_view(out.get(), written)));

  // The same as the plain decoder, for the line as a C string and for its bytes as received
  // (a NUL among them ends the line there too).
  std::string expected;
  const int expectedResult =
      ReferenceDecode(reinterpret_cast<const unsigned char*>(line.c_str()), line.size(), &expected);
  FUZZ_CHECK(n == expectedResult);
  FUZZ_CHECK(std::string_view(out.get(), written) == expected);
  const std::unique_ptr<char[]> sized(new char[korvo::kDecodedLineSize]);
  FUZZ_CHECK(korvo::DecodeEucJp(line.data(), line.size(), sized.get()) == expectedResult);
  FUZZ_CHECK(std::string_view(sized.get()) == expected);
  if (n < 0) return 0;

  FUZZ_CHECK(static_cast<size_t>(n) < korvo::kDecodedLineSize);
  FUZZ_CHECK(written == static_cast<size_t>(n));  // no decoded character is a NUL

  // ASCII passes through unchanged.
  const size_t inputLength = std::strlen(line.c_str());
  bool ascii = true;
  for (size_t i = 0; i < inputLength && ascii; ++i)
    ascii = static_cast<unsigned char>(line[i]) < 0x80;
  if (ascii)
    FUZZ_CHECK(std::memcmp(out.get(), line.data(), inputLength) == 0 &&
               n == static_cast<int>(inputLength));
  return 0;
}
