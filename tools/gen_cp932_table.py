#!/usr/bin/env python3
"""Writes base/cp932_table.cpp, the code page 932 to Unicode table.

Code page 932 is Shift_JIS with the NEC special characters (lead byte 0x87), the
NEC-selected IBM extensions (0xED, 0xEE), the IBM extensions (0xFA..0xFC) and the
user-defined area (0xF0..0xF9, private use). The cells come from Python's own cp932 codec,
which follows the Windows table, so the program needs no converter at run time.
Which bytes a character is written as, where several decode to it, is decided by the
program (base/windows_text.cpp), as Windows does.

Usage: python3 tools/gen_cp932_table.py > base/cp932_table.cpp
"""

import sys

LEADS = list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))
TRAILS = list(range(0x40, 0x7F)) + list(range(0x80, 0xFD))

# Mappings Windows is known to give; the table is refused when the codec differs.
REQUIRED = {
    b"\x83\x5c": 0x30BD, b"\x81\x60": 0xFF5E, b"\x81\x61": 0x2225, b"\x81\x7c": 0xFF0D,
    b"\x87\x40": 0x2460, b"\xed\x40": 0x7E8A, b"\xfa\x5c": 0x7E8A, b"\xf0\x40": 0xE000,
    b"\x80": 0x0080, b"\xa0": 0xF8F0, b"\xa1": 0xFF61, b"\xdf": 0xFF9F, b"\xff": 0xF8F3,
}


def decode(data):
    try:
        text = data.decode("cp932")
    except UnicodeDecodeError:
        return 0
    if len(text) != 1 or ord(text) > 0xFFFF:
        sys.exit(f"{data.hex()} does not decode to one 16-bit code point")
    return ord(text)


def build():
    single = [decode(bytes([b])) if b not in LEADS else 0 for b in range(0x80, 0x100)]
    rows = {lead: [decode(bytes([lead, t])) for t in TRAILS] for lead in LEADS}
    for data, want in REQUIRED.items():
        got = single[data[0] - 0x80] if len(data) == 1 else rows[data[0]][TRAILS.index(data[1])]
        if got != want:
            sys.exit(f"cp932 maps {data.hex()} to U+{got:04X}, Windows gives U+{want:04X}")
    return single, rows


def write(single, rows, out):
    out.write("// Code page 932 to Unicode. Generated from Python's cp932 codec;\n"
              "// regenerate with: python3 tools/gen_cp932_table.py > base/cp932_table.cpp\n"
              '#include "base/cp932_table.h"\n\n'
              "namespace korvo::cp932 {\n"
              "namespace {\n\n"
              "// clang-format off\n")
    for lead, cells in rows.items():
        if not any(cells):
            continue
        out.write(f"constexpr uint16_t kLead{lead:02X}[kTrails] = {{\n")
        for start in range(0, len(cells), 12):
            chunk = cells[start:start + 12]
            out.write("  " + ", ".join(f"0x{cp:04X}" for cp in chunk) + ",\n")
        out.write("};\n")
    out.write("\n}  // namespace\n\n")
    out.write("const uint16_t kSingle[128] = {\n")
    for start in range(0, 128, 12):
        chunk = single[start:start + 12]
        out.write("  " + ", ".join(f"0x{cp:04X}" for cp in chunk) + ",\n")
    out.write("};\n\n")
    out.write("const uint16_t* const kDouble[kLeads] = {\n")
    for lead, cells in rows.items():
        entry = f"kLead{lead:02X}" if any(cells) else "nullptr"
        out.write(f"    {entry},  // 0x{lead:02X}\n")
    out.write("};\n\n"
              "// clang-format on\n\n"
              "}  // namespace korvo::cp932\n")


if __name__ == "__main__":
    write(*build(), sys.stdout)
