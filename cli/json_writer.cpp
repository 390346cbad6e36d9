/*
 * Builds one JSON object as text and escapes the strings that go into it. Field appends a name and
 * a value to body_, and Finish wraps a copy in braces, so it leaves the writer usable. Names and
 * text values both pass through JsonString, which asks Utf8SequenceLength how many bytes to copy.
 */
#include "cli/json_writer.h"

#include <cstdio>

namespace korvo {

namespace {

// Length of the valid UTF-8 sequence at the start of `text`, 0 when there is none.
size_t Utf8SequenceLength(std::string_view text) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  // Needs at least one byte; the loop in JsonString sees to that.
  unsigned char lead = byte(0);
  size_t length;
  uint32_t codePoint;
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    // E2 82 AC goes 0x2, 0x82, 0x20AC.
    codePoint = (codePoint << 6) | (byte(i) & 0x3F);
  }
  // Overlong forms, surrogates and code points above U+10FFFF are not UTF-8.
  static constexpr uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (codePoint < kMinimum[length] || codePoint > 0x10FFFF ||
      (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return 0;
  }
  return length;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    size_t length = Utf8SequenceLength(text);
    if (length == 0) {
      // One byte is dropped per replacement, so E3 81 without its third byte gives two U+FFFD.
      out += "\xEF\xBF\xBD";
      text.remove_prefix(1);
      continue;
    }
    char c = text[0];
    if (length > 1) {
      out.append(text.substr(0, length));
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
      out += escaped;
    } else {
      out += c;
    }
    text.remove_prefix(length);
  }
  out += '"';
  return out;
}

void JsonWriter::Name(std::string_view name) {
  // An empty body_ means this is the first field, which takes no comma.
  if (!body_.empty()) body_ += ',';
  body_ += JsonString(name);
  body_ += ':';
}

JsonWriter& JsonWriter::Field(std::string_view name, std::string_view text) {
  Name(name);
  body_ += JsonString(text);
  return *this;
}

JsonWriter& JsonWriter::Field(std::string_view name, int64_t number) {
  Name(name);
  body_ += std::to_string(number);
  return *this;
}

std::string JsonWriter::Finish() const {
  return "{" + body_ + "}";
}

}  // namespace korvo
