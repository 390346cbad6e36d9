// The requests the simulated router understands: a request line, headers and a body of
// Content-Length bytes, as browsers and the program send them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvo::sim {

struct HttpRequest {
  std::string method;
  std::string path;
  std::string version;
  std::vector<std::pair<std::string, std::string>> headers;  // in order, values trimmed
  std::string body;

  // First header of that name (compared without regard to case).
  std::optional<std::string> Header(std::string_view name) const;
  // User and password of a "Basic" Authorization header; none when absent or malformed.
  std::optional<std::pair<std::string, std::string>> BasicCredentials() const;
  // Value of a field of an application/x-www-form-urlencoded body, taken as sent.
  std::optional<std::string> FormField(std::string_view name) const;
};

// Limits that keep one connection's memory bounded.
constexpr size_t kMaxHeaderBytes = 16 * 1024;
constexpr size_t kMaxBodyBytes = 16 * 1024;

enum class RequestParse { Incomplete, Complete, Malformed, TooLarge };

// Looks at the bytes received so far. Complete once the header end and Content-Length
// bytes of body are there (bytes after that, such as the line end some clients send after
// a form body, are left out of `body`).
RequestParse ParseHttpRequest(std::string_view received, HttpRequest* request);

}  // namespace korvo::sim
