#include "tools/router-sim/euc_jp_encoder.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <stdexcept>

namespace korvo::sim {
namespace {

// Length of the UTF-8 sequence that starts with `lead`, 1 for a stray byte.
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

class Converter {
 public:
  Converter() : cd_(iconv_open("EUC-JP", "UTF-8")) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error("iconv cannot convert UTF-8 to EUC-JP");
    }
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

}  // namespace

std::string EncodeEucJp(std::string_view utf8) {
  Converter converter;
  std::string out;
  out.reserve(utf8.size());
  char buffer[4096];
  char* in = const_cast<char*>(utf8.data());  // iconv's interface is not const-correct
  size_t inLeft = utf8.size();
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t rc = iconv(converter.get(), &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    if (rc != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL: replace one character and go on.
    size_t skip = SequenceLength(static_cast<unsigned char>(*in));
    if (skip > inLeft) skip = inLeft;
    out.push_back('?');
    in += skip;
    inLeft -= skip;
  }
  return out;
}

}  // namespace korvo::sim
