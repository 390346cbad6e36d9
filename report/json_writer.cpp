/*
 * Builds a JSON object as text in one string that starts empty. Each Field call appends a name and
 * a value, and Finish puts braces around a copy, so a writer can still grow afterwards. Names and
 * text values go through JsonString.
 */
#include "report/json_writer.h"

#include <cstdio>

#include "base/encodings.h"

namespace korvo {

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    size_t length = Utf8SequenceLength(text);
    if (length == 0) {
      // Only one byte is dropped, so a valid character right after it is still read.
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
  // An empty body means this is the first field, which takes no comma.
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

JsonWriter& JsonWriter::Field(std::string_view name, const JsonWriter& object) {
  Name(name);
  body_ += object.Finish();
  return *this;
}

std::string JsonWriter::Finish() const {
  return "{" + body_ + "}";
}

}  // namespace korvo
