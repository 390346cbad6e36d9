#include "base/windows_text.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/cp932_table.h"
#include "base/encodings.h"

namespace korvo {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, uint32_t codePoint) {
  char bytes[4];
  out.append(bytes, static_cast<size_t>(EncodeUtf8(codePoint, bytes)));
}

// The code point of the well-formed UTF-8 sequence at `at`, advancing `at` past it; nullopt
// (with `at` unchanged) when the sequence there is ill-formed.
std::optional<uint32_t> NextCodePoint(std::string_view text, size_t& at) {
  const Utf8Sequence sequence = ReadUtf8(text.substr(at));
  if (sequence.length == 0) return std::nullopt;
  at += sequence.length;
  return sequence.codePoint;
}

// Code point to code page 932 bytes (one byte below 0x100), sorted by code point.
using EncodeTable = std::vector<std::pair<uint16_t, uint16_t>>;

EncodeTable BuildEncodeTable() {
  std::vector<std::pair<uint16_t, uint16_t>> table;
  for (int b = 0x80; b < 0x100; ++b) {
    if (uint16_t cp = cp932::kSingle[b - 0x80]) table.emplace_back(cp, static_cast<uint16_t>(b));
  }
  for (int lead = 0; lead < cp932::kLeads; ++lead) {
    const uint16_t* row = cp932::kDouble[lead];
    if (!row) continue;
    for (int trail = 0; trail < cp932::kTrails; ++trail) {
      if (row[trail] == 0) continue;
      table.emplace_back(
          row[trail], static_cast<uint16_t>(cp932::LeadByte(lead) << 8 | cp932::TrailByte(trail)));
    }
  }
  // Where several byte sequences read as one character Windows writes the lowest, except
  // that the NEC-selected IBM extensions (lead bytes 0xED, 0xEE) are only ever read: the IBM
  // extensions (0xFA..0xFC) are written for them.
  const auto rank = [](uint16_t bytes) {
    const unsigned lead = bytes >> 8;
    return std::pair<bool, uint16_t>(lead == 0xED || lead == 0xEE, bytes);
  };
  std::sort(table.begin(), table.end(), [&](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : rank(a.second) < rank(b.second);
  });
  table.erase(std::unique(table.begin(), table.end(),
                          [](const auto& a, const auto& b) { return a.first == b.first; }),
              table.end());
  return table;
}

const EncodeTable& Cp932EncodeTable() {
  static const EncodeTable table = BuildEncodeTable();
  return table;
}

}  // namespace

std::string DecodeCp932(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    if (!cp932::IsLead(b)) {
      const uint16_t cp = cp932::kSingle[b - 0x80];
      AppendUtf8(out, cp ? cp : kReplacement);
      ++i;
      continue;
    }
    const auto trail = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    if (!cp932::IsTrail(trail)) {
      AppendUtf8(out, kReplacement);
      ++i;
      continue;
    }
    const uint16_t* row = cp932::kDouble[cp932::LeadIndex(b)];
    const uint16_t cp = row ? row[cp932::TrailIndex(trail)] : 0;
    AppendUtf8(out, cp ? cp : kReplacement);
    i += 2;
  }
  return out;
}

std::optional<std::string> EncodeCp932(std::string_view text) {
  const EncodeTable& table = Cp932EncodeTable();
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const std::optional<uint32_t> cp = NextCodePoint(text, at);
    if (!cp) return std::nullopt;
    if (*cp < 0x80) {
      out += static_cast<char>(*cp);
      continue;
    }
    if (*cp > 0xFFFF) return std::nullopt;
    const auto found =
        std::lower_bound(table.begin(), table.end(), std::pair<uint16_t, uint16_t>(*cp, 0));
    if (found == table.end() || found->first != *cp) return std::nullopt;
    if (found->second >= 0x100) out += static_cast<char>(found->second >> 8);
    out += static_cast<char>(found->second & 0xFF);
  }
  return out;
}

std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    units += static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
  }
  std::string out = Utf16ToUtf8(units);
  if (bytes.size() % 2 != 0) AppendUtf8(out, kReplacement);
  return out;
}

std::optional<std::string> EncodeUtf16(std::string_view text, bool bigEndian) {
  if (!IsValidUtf8(text)) return std::nullopt;
  const std::u16string units = Utf8ToUtf16(text);
  std::string out;
  out.reserve(units.size() * 2);
  for (char16_t unit : units) {
    const auto high = static_cast<char>(unit >> 8);
    const auto low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
  }
  return out;
}

}  // namespace korvo
