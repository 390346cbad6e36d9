// Loads of fewer than sixteen bytes into one SSE register, for the ends of lines: nothing
// past the bytes is read, and the rest of the register is zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace korvo {

inline uint64_t LoadBytes(const void* p, size_t n) {
  uint64_t v = 0;
  std::memcpy(&v, p, n);
  return v;
}

// p[0, n) for n < 16, in the low bytes. Two overlapping loads cover every length, as small
// copies do.
inline __m128i LoadShort(const char* p, size_t n) {
  uint64_t lo = 0;
  uint64_t hi = 0;
  if (n >= 8) {
    lo = LoadBytes(p, 8);
    if (n > 8) hi = LoadBytes(p + n - 8, 8) >> (8 * (16 - n));
  } else if (n >= 4) {
    lo = LoadBytes(p, 4) | LoadBytes(p + n - 4, 4) << (8 * (n - 4));
  } else if (n > 0) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    lo = uint64_t{b[0]} | uint64_t{b[n / 2]} << (8 * (n / 2)) | uint64_t{b[n - 1]} << (8 * (n - 1));
  }
  return _mm_set_epi64x(static_cast<long long>(hi), static_cast<long long>(lo));
}

}  // namespace korvo

#endif
