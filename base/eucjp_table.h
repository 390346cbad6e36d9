// The EUC-JP conversion table: two planes of 94 rows by 94 cells of UTF-16 code points.
#pragma once

#include <cstdint>

namespace korvo::eucjp {

constexpr int kRows = 94;
constexpr int kCells = 94;

// Indexed by row (row 1 is index 0); nullptr marks a row the router's encoding lacks.
// Inside a present row a cell of 0 holds no character.
extern const uint16_t* const kJisX0208[kRows];  // lead byte 0xA1..0xFE, then the cell
extern const uint16_t* const kJisX0212[kRows];  // single shift 0x8F, then row and cell

}  // namespace korvo::eucjp
