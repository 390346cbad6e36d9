#include "tools/router-sim/http_request.h"

#include <cctype>
#include <charconv>

#include "base/encodings.h"

namespace korvo::sim {
namespace {

// The casts matter: std::tolower is undefined for negative values, which a plain char above 0x7F
// can be.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // CR is cut at the back only, so a CR in front stays part of the text.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// Splits "METHOD PATH VERSION".
bool ParseRequestLine(std::string_view line, HttpRequest* request) {
  const size_t first = line.find(' ');
  if (first == std::string_view::npos || first == 0) return false;
  const size_t second = line.find(' ', first + 1);
  if (second == std::string_view::npos || second == first + 1) return false;
  request->method = std::string(line.substr(0, first));
  // For "GET / HTTP/1.1", first is 3 and second is 5, so the path is the one character at 4. The
  // check above rules out an empty path, which front() below depends on.
  request->path = std::string(line.substr(first + 1, second - first - 1));
  request->version = std::string(line.substr(second + 1));
  return request->path.front() == '/' && request->version.rfind("HTTP/", 0) == 0;
}

}  // namespace

std::optional<std::string> HttpRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (EqualsNoCase(key, name)) return value;
  }
  return std::nullopt;
}

std::optional<std::pair<std::string, std::string>> HttpRequest::BasicCredentials() const {
  const std::optional<std::string> value = Header("Authorization");
  if (!value || value->size() < 6 ||
      !EqualsNoCase(std::string_view(*value).substr(0, 6), "Basic ")) {
    return std::nullopt;
  }
  const std::string_view encoded = Trim(std::string_view(*value).substr(6));
  for (char c : encoded) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/' && c != '=') {
      return std::nullopt;
    }
  }
  // "dXNlcjphOmI=" decodes to "user:a:b". Splitting at the first colon gives "user" and "a:b", so
  // a password may hold colons but a user name may not.
  const std::string joined = Base64Decode(encoded.data(), encoded.size());
  const size_t colon = joined.find(':');
  if (colon == std::string::npos) return std::nullopt;
  return std::make_pair(joined.substr(0, colon), joined.substr(colon + 1));
}

std::optional<std::string> HttpRequest::FormField(std::string_view name) const {
  std::string_view rest = body;
  while (!rest.empty()) {
    const size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    const size_t eq = pair.find('=');
    // With no '=' the position is npos and the whole pair is the name, so a bare "b" in "a=1&b"
    // yields an empty string, not nullopt. The first match wins.
    if (pair.substr(0, eq) == name) {
      return eq == std::string_view::npos ? std::string() : std::string(pair.substr(eq + 1));
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

RequestParse ParseHttpRequest(std::string_view received, HttpRequest* request) {
  size_t headerEnd = received.find("\r\n\r\n");
  // When nothing was found this wraps to 3, but then either the LF form below replaces it or the
  // function returns before using it.
  size_t bodyStart = headerEnd + 4;
  const size_t bareEnd = received.find("\n\n");  // clients that end lines with LF only
  if (bareEnd != std::string_view::npos &&
      (headerEnd == std::string_view::npos || bareEnd < headerEnd)) {
    // The earlier of the two ends wins. "GET / HTTP/1.1\nHost: x\n\n" ends its headers at 22 and
    // starts its body at 24.
    headerEnd = bareEnd;
    bodyStart = bareEnd + 2;
  }
  if (headerEnd == std::string_view::npos) {
    return received.size() > kMaxHeaderBytes ? RequestParse::TooLarge : RequestParse::Incomplete;
  }
  if (headerEnd > kMaxHeaderBytes) return RequestParse::TooLarge;

  *request = HttpRequest{};
  std::string_view head = received.substr(0, headerEnd);
  bool firstLine = true;
  // The firstLine test makes an empty head run once, so ParseRequestLine rejects it as Malformed.
  while (!head.empty() || firstLine) {
    const size_t lf = head.find('\n');
    std::string_view line = head.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (firstLine) {
      if (!ParseRequestLine(line, request)) return RequestParse::Malformed;
      firstLine = false;
    } else {
      const size_t colon = line.find(':');
      if (colon == std::string_view::npos || colon == 0) return RequestParse::Malformed;
      request->headers.emplace_back(std::string(Trim(line.substr(0, colon))),
                                    std::string(Trim(line.substr(colon + 1))));
    }
    if (lf == std::string_view::npos) break;
    head.remove_prefix(lf + 1);
  }

  size_t length = 0;
  if (const std::optional<std::string> text = request->Header("Content-Length")) {
    const char* end = text->data() + text->size();
    // from_chars takes no sign or leading space, and ptr must reach the end, so "-1", "12x" and an
    // empty value are Malformed. A number too big for size_t counts as TooLarge.
    const auto [ptr, ec] = std::from_chars(text->data(), end, length);
    if (ec == std::errc::result_out_of_range) return RequestParse::TooLarge;
    if (ec != std::errc() || ptr != end) return RequestParse::Malformed;
    if (length > kMaxBodyBytes) return RequestParse::TooLarge;
  }
  // bodyStart never exceeds the received size, because the blank line was found in it, so this
  // unsigned subtraction cannot wrap.
  if (received.size() - bodyStart < length) return RequestParse::Incomplete;
  request->body = std::string(received.substr(bodyStart, length));
  return RequestParse::Complete;
}

}  // namespace korvo::sim
