// One received line through the EUC-JP decoder.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/fuzz_check.h"
#include "router/encodings.h"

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
  FUZZ_CHECK(korvo::fuzz::IsValidUtf8(std::string_view(out.get(), written)));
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
