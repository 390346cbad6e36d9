#!/usr/bin/env python3
"""Turns the English catalogue into C++ for the build.

  make_catalogue.py table korvo_en.ts OUT.cpp
      The catalogue as a table (res/catalogue.h) for the programs without Qt. Fails, naming
      the entry, when the catalogue is not one the program can use: an entry unfinished or
      without a translation, without its string's name, named twice, or whose translation
      drops or adds a %s or %d of its source. The names are the string table's own
      (res/string_ids.h), so the compiler refuses a name the table does not have.
  make_catalogue.py embed FILE SYMBOL OUT.cpp
      FILE's bytes (the catalogue compiled by lrelease) as `SYMBOL`, a std::span of bytes.
"""

import re
import sys
import xml.etree.ElementTree as ElementTree

CONTEXT = "Korvo"


def fail(where, what):
    sys.exit("%s: %s" % (where, what))


def placeholders(text):
    return sorted(re.findall(r"%[0-9]*[sd]", text.replace("%%", "")))


def cpp_string(text):
    out = []
    for byte in text.encode("utf-8"):
        char = chr(byte)
        if char == "\\" or char == '"':
            out.append("\\" + char)
        elif char == "\n":
            out.append("\\n")
        elif 0x20 <= byte < 0x7F:
            out.append(char)
        else:
            out.append("\\%03o" % byte)
    return '"' + "".join(out) + '"'


def read_catalogue(path):
    try:
        root = ElementTree.parse(path).getroot()
    except ElementTree.ParseError as error:
        fail(path, "not a catalogue: %s" % error)
    contexts = root.findall("context")
    if len(contexts) != 1 or contexts[0].findtext("name") != CONTEXT:
        fail(path, "needs exactly one context, named %s" % CONTEXT)
    entries = []
    names = set()
    for number, message in enumerate(contexts[0].findall("message"), 1):
        name = message.findtext("comment") or ""
        where = "%s: entry %d%s" % (path, number, " (%s)" % name if name else "")
        if not re.fullmatch(r"k[A-Za-z0-9]+", name):
            fail(where, "its comment must be the string's name (res/string_ids.h)")
        if name in names:
            fail(where, "a second entry for the same string")
        names.add(name)
        source = message.findtext("source")
        translation = message.find("translation")
        if not source:
            fail(where, "no source text")
        if translation is None or translation.get("type") in ("unfinished", "vanished",
                                                              "obsolete"):
            fail(where, "the translation is unfinished")
        english = translation.text or ""
        if not english.strip():
            fail(where, "the translation is empty")
        if placeholders(source) != placeholders(english):
            fail(where, "the translation's %s and %d differ from its source's")
        entries.append((name, source, english))
    return entries


def write_table(catalogue, out):
    lines = [
        "// Made by translations/make_catalogue.py from translations/korvo_en.ts; not edited.",
        '#include "res/catalogue.h"',
        '#include "res/string_ids.h"',
        "",
        "namespace korvo {",
        "namespace {",
        "",
        "constexpr CatalogueEntry kEntries[] = {",
    ]
    for name, source, english in read_catalogue(catalogue):
        lines.append("    {%s, %s, %s, %s}," % (name, cpp_string(name), cpp_string(source),
                                                 cpp_string(english)))
    lines += [
        "};",
        "",
        "}  // namespace",
        "",
        "std::span<const CatalogueEntry> EnglishCatalogue() {",
        "  return kEntries;",
        "}",
        "",
        "}  // namespace korvo",
        "",
    ]
    with open(out, "w", encoding="utf-8") as file:
        file.write("\n".join(lines))


def write_embedded(path, symbol, out):
    with open(path, "rb") as file:
        data = file.read()
    rows = [", ".join("0x%02x" % b for b in data[i:i + 16]) for i in range(0, len(data), 16)]
    text = ("// Made by translations/make_catalogue.py; not edited.\n"
            "#include <cstddef>\n#include <span>\n\n"
            "namespace korvo {\n\n"
            "alignas(8) constexpr unsigned char kBytes[] = {\n    %s,\n};\n"
            "extern const std::span<const unsigned char> %s;\n"
            "const std::span<const unsigned char> %s(kBytes);\n\n"
            "}  // namespace korvo\n") % (",\n    ".join(rows), symbol, symbol)
    with open(out, "w", encoding="utf-8") as file:
        file.write(text)


def main(args):
    if len(args) == 3 and args[0] == "table":
        write_table(args[1], args[2])
    elif len(args) == 4 and args[0] == "embed":
        write_embedded(args[1], args[2], args[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
