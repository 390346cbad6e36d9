#!/usr/bin/env python3
"""Writes base/eucjp_table.cpp, the EUC-JP to Unicode table in the style of code page 932.

The cells come from glibc's iconv converters, called through iconv(3):
- JIS X 0208 plane: CP932, each row and cell taken through its Shift_JIS bytes, so row 13
  holds the NEC special characters and rows 89..92 the IBM extension kanji under the lead
  bytes 0xED and 0xEE; cells CP932 leaves empty are taken from EUC-JP-MS where it holds a
  real character (its user-defined private-use cells are left out);
- JIS X 0212 plane (single shift 0x8F): EUC-JP-MS, rows 83 and 84 with the IBM extension.
Only the rows the router's encoding has are written; the others stay absent.

Usage: python3 tools/gen_eucjp_table.py > base/eucjp_table.cpp
"""

import ctypes
import ctypes.util
import sys

ROWS_0208 = list(range(1, 86)) + list(range(89, 93))
ROWS_0212 = [2, 6, 7, 9, 10, 11] + list(range(16, 78)) + [83, 84]

# Mappings the router's pages are known to need; the table is refused when iconv differs.
REQUIRED = {
    (0, 0xA1C1): 0xFF5E, (0, 0xA1C2): 0x2225, (0, 0xA1BD): 0x2015, (0, 0xA1DD): 0xFF0D,
    (0, 0xA1EF): 0xFFE5, (0, 0xA1F1): 0xFFE0, (0, 0xA1F2): 0xFFE1, (0, 0xA2CC): 0xFFE2,
    (0, 0xADA1): 0x2460, (1, 0xA2AF): 0x02D8,
}

_libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
_libc.iconv_open.restype = ctypes.c_void_p
_libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
_libc.iconv_close.argtypes = [ctypes.c_void_p]
_libc.iconv.restype = ctypes.c_size_t
_libc.iconv.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_void_p),
                                           ctypes.POINTER(ctypes.c_size_t)] * 2
_ICONV_FAILED = ctypes.c_size_t(-1).value


class Converter:
    def __init__(self, charset):
        self.cd = _libc.iconv_open(b"UTF-32BE", charset.encode())
        if self.cd is None or self.cd == _ICONV_FAILED:
            sys.exit(f"iconv does not know {charset}")

    def decode(self, data):
        """The single code point `data` converts to, or None."""
        _libc.iconv(self.cd, None, None, None, None)  # reset the shift state
        src = ctypes.create_string_buffer(data, len(data))
        dst = ctypes.create_string_buffer(32)
        srcPtr = ctypes.c_void_p(ctypes.addressof(src))
        dstPtr = ctypes.c_void_p(ctypes.addressof(dst))
        srcLeft = ctypes.c_size_t(len(data))
        dstLeft = ctypes.c_size_t(len(dst))
        result = _libc.iconv(self.cd, ctypes.byref(srcPtr), ctypes.byref(srcLeft),
                             ctypes.byref(dstPtr), ctypes.byref(dstLeft))
        if result == _ICONV_FAILED or srcLeft.value != 0:
            return None
        out = dst.raw[:len(dst) - dstLeft.value]
        if len(out) != 4:
            return None
        return int.from_bytes(out, "big")


def shift_jis(row, cell):
    """Shift_JIS bytes of a JIS row and cell (both from 1)."""
    j1, j2 = row + 0x20, cell + 0x20
    s1 = ((j1 + 1) >> 1) + (0x70 if j1 <= 0x5E else 0xB0)
    if j1 & 1:
        s2 = j2 + (0x20 if j2 >= 0x60 else 0x1F)
    else:
        s2 = j2 + 0x7E
    return bytes([s1, s2])


def is_private_use(cp):
    return 0xE000 <= cp <= 0xF8FF


def build():
    cp932 = Converter("CP932")
    eucms = Converter("EUC-JP-MS")
    planes = [{}, {}]
    for row in ROWS_0208:
        cells = []
        for cell in range(1, 95):
            cp = cp932.decode(shift_jis(row, cell))
            if cp is None:
                cp = eucms.decode(bytes([0xA0 + row, 0xA0 + cell]))
                if cp is not None and is_private_use(cp):
                    cp = None
            cells.append(cp or 0)
        planes[0][row] = cells
    for row in ROWS_0212:
        cells = []
        for cell in range(1, 95):
            cp = eucms.decode(bytes([0x8F, 0xA0 + row, 0xA0 + cell]))
            cells.append(cp or 0)
        planes[1][row] = cells
    for plane in planes:
        for cells in plane.values():
            for cp in cells:
                if cp > 0xFFFF:
                    sys.exit(f"code point U+{cp:X} does not fit the table")
    for (plane, code), want in REQUIRED.items():
        got = planes[plane][((code >> 8) & 0x7F) - 0x20][(code & 0x7F) - 0x21]
        if got != want:
            sys.exit(f"iconv maps {code:X} to U+{got:04X}, the router needs U+{want:04X}")
    return planes


def write(planes, out):
    out.write("// EUC-JP to Unicode in the style of code page 932. Generated from glibc's iconv;\n"
              "// regenerate with: python3 tools/gen_eucjp_table.py > base/eucjp_table.cpp\n"
              '#include "base/eucjp_table.h"\n\n'
              "namespace korvo::eucjp {\n"
              "namespace {\n\n"
              "// clang-format off\n"
              "// Rows the encoding reserves without characters in them.\n"
              "constexpr uint16_t kEmptyRow[kCells] = {};\n\n")
    for name, plane in zip(("k0208", "k0212"), planes):
        for row, cells in sorted(plane.items()):
            if not any(cells):
                continue
            out.write(f"constexpr uint16_t {name}Row{row}[kCells] = {{\n")
            for start in range(0, 94, 12):
                chunk = cells[start:start + 12]
                out.write("  " + ", ".join(f"0x{cp:04X}" for cp in chunk) + ",\n")
            out.write("};\n")
        out.write("\n")
    out.write("}  // namespace\n\n")
    for name, title, plane in zip(("k0208", "k0212"), ("kJisX0208", "kJisX0212"), planes):
        out.write(f"const uint16_t* const {title}[kRows] = {{\n")
        for row in range(1, 95):
            if row not in plane:
                entry = "nullptr"
            elif not any(plane[row]):
                entry = "kEmptyRow"
            else:
                entry = f"{name}Row{row}"
            out.write(f"    {entry},  // row {row}\n")
        out.write("};\n\n")
    out.write("// clang-format on\n\n"
              "}  // namespace korvo::eucjp\n")


if __name__ == "__main__":
    write(build(), sys.stdout)
