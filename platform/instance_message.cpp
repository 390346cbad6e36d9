/*
 * Writes and reads the short text request one instance of the program sends another: a "show"
 * line, up to two key lines with launch tokens, and an empty line as the end. IsValidLaunchToken
 * is the common gate: the encoder and the environment reader drop a token that fails it, while the
 * parser refuses the whole request. The parser keeps nothing between calls, so after Incomplete it
 * needs all bytes again from the start, with the new ones added.
 */
#include "platform/instance_message.h"

#include <cstdlib>

#include "base/encodings.h"

namespace korvo {
namespace {

constexpr std::string_view kShowLine = "show";
constexpr std::string_view kStartupIdKey = "startup-id=";
constexpr std::string_view kActivationTokenKey = "activation-token=";

bool HasControl(std::string_view text) {
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and count as controls, so UTF-8
    // text would be refused.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

// A line not yet ended that may still become one of the key lines.
bool CanBecomeKeyLine(std::string_view partial) {
  if (HasControl(partial)) return false;
  for (std::string_view key : {kStartupIdKey, kActivationTokenKey}) {
    if (key.starts_with(partial)) return true;
    // A value of exactly the longest length may still be ended by the next byte. UTF-8 is not
    // checked here, since the bytes so far may stop inside a character.
    if (partial.starts_with(key)) return partial.size() - key.size() <= kMaxLaunchTokenBytes;
  }
  return false;
}

}  // namespace

bool IsValidLaunchToken(std::string_view value) {
  return !value.empty() && value.size() <= kMaxLaunchTokenBytes && !HasControl(value) &&
         IsValidUtf8(value);
}

// A startup id "abc" alone gives "show\nstartup-id=abc\n\n". Tokens hold no control characters, so
// none can end its line early or add another.
std::string EncodeInstanceRequest(const InstanceRequest& request) {
  std::string text(kShowLine);
  text += '\n';
  if (IsValidLaunchToken(request.startupId)) {
    text += kStartupIdKey;
    text += request.startupId;
    text += '\n';
  }
  if (IsValidLaunchToken(request.activationToken)) {
    text += kActivationTokenKey;
    text += request.activationToken;
    text += '\n';
  }
  text += '\n';
  return text;
}

ParsedRequest ParseInstanceRequest(std::string_view bytes) {
  ParsedRequest parsed;
  const auto malformed = [&parsed] {
    // Replaces the whole result, so tokens taken from earlier lines do not leave with a refused
    // request.
    parsed = ParsedRequest{ParseStatus::Malformed, {}};
    return parsed;
  };
  if (bytes.size() > kMaxInstanceRequestBytes) return malformed();

  bool seenStartupId = false;
  bool seenActivationToken = false;
  size_t pos = 0;
  for (size_t index = 0;; ++index) {
    const size_t end = bytes.find('\n', pos);
    const std::string_view line =
        bytes.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    if (end == std::string_view::npos) {
      // No bytes at all, or "sho", may still become "show"; "shx" is refused without waiting for
      // the line to end.
      const bool mayGoOn = index == 0 ? kShowLine.starts_with(line) : CanBecomeKeyLine(line);
      if (!mayGoOn) return malformed();
      parsed.status = ParseStatus::Incomplete;
      parsed.request = {};
      return parsed;
    }
    pos = end + 1;
    if (index == 0) {
      if (line != kShowLine) return malformed();
      continue;
    }
    if (line.empty()) {
      // The request ends here; a client that goes on is not one of ours.
      if (pos != bytes.size()) return malformed();
      parsed.status = ParseStatus::Complete;
      return parsed;
    }
    // The two keys may come in either order. A repeated key matches neither branch and ends as
    // malformed.
    if (line.starts_with(kStartupIdKey) && !seenStartupId) {
      seenStartupId = true;
      parsed.request.startupId = line.substr(kStartupIdKey.size());
      if (!IsValidLaunchToken(parsed.request.startupId)) return malformed();
    } else if (line.starts_with(kActivationTokenKey) && !seenActivationToken) {
      seenActivationToken = true;
      parsed.request.activationToken = line.substr(kActivationTokenKey.size());
      if (!IsValidLaunchToken(parsed.request.activationToken)) return malformed();
    } else {
      return malformed();
    }
  }
}

InstanceRequest LaunchTokensFromEnvironment() {
  InstanceRequest tokens;
  const auto take = [](const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and an unusable value both become an empty string, which
    // EncodeInstanceRequest leaves out.
    return value != nullptr && IsValidLaunchToken(value) ? std::string(value) : std::string();
  };
  tokens.startupId = take("DESKTOP_STARTUP_ID");
  tokens.activationToken = take("XDG_ACTIVATION_TOKEN");
  return tokens;
}

}  // namespace korvo
