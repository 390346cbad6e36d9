// One JSON object on one line, built field by field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvo {

class JsonWriter {
 public:
  JsonWriter& Field(std::string_view name, std::string_view text);
  JsonWriter& Field(std::string_view name, int64_t number);
  // A nested object.
  JsonWriter& Field(std::string_view name, const JsonWriter& object);
  // The object, without a line break.
  std::string Finish() const;

 private:
  void Name(std::string_view name);
  std::string body_;
};

// `text` as a JSON string with its quotes. Invalid UTF-8 (a router text cut inside a
// character) becomes U+FFFD, so the output always parses.
std::string JsonString(std::string_view text);

}  // namespace korvo
