// A small JSON reader for the tests: discovery configs, MQTT states and Prometheus's API.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvo::test {

struct Json {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;         // of an array; of an object, its values
  std::vector<std::string> names;  // of an object, its member names, in order

  // nullopt unless `text` is exactly one JSON value (surrounding space allowed).
  static std::optional<Json> Parse(std::string_view text);

  // The member `name` of an object, or nullptr.
  const Json* Get(const std::string& name) const;
  bool Has(const std::string& name) const { return Get(name) != nullptr; }
  // The member's text, or "" when it is missing or no string.
  std::string Text(const std::string& name) const;
};

}  // namespace korvo::test
