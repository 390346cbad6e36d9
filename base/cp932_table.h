// The code page 932 (Windows Japanese) to Unicode table: single bytes from 0x80 and
// double-byte characters by lead and trail byte.
#pragma once

#include <cstdint>

namespace korvo::cp932 {

// Lead bytes 0x81..0x9F and 0xE0..0xFC; trail bytes 0x40..0x7E and 0x80..0xFC.
constexpr int kLeads = 60;
constexpr int kTrails = 188;

constexpr bool IsLead(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
constexpr bool IsTrail(unsigned char b) {
  return b >= 0x40 && b <= 0xFC && b != 0x7F;
}
constexpr int LeadIndex(unsigned char lead) {
  return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 31;
}
constexpr int TrailIndex(unsigned char trail) {
  return trail < 0x7F ? trail - 0x40 : trail - 0x41;
}
constexpr unsigned char LeadByte(int index) {
  return static_cast<unsigned char>(index < 31 ? index + 0x81 : index - 31 + 0xE0);
}
constexpr unsigned char TrailByte(int index) {
  return static_cast<unsigned char>(index < 63 ? index + 0x40 : index + 0x41);
}

// Bytes 0x80..0xFF that stand alone; 0 for the lead bytes.
extern const uint16_t kSingle[128];
// Indexed by LeadIndex, then TrailIndex; nullptr marks a lead byte without characters, and
// inside a row a cell of 0 holds none.
extern const uint16_t* const kDouble[kLeads];

}  // namespace korvo::cp932
