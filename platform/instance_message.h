// What a later start sends the running instance, and its answer. Qt-free, so the parser can be
// fuzzed on its own.
//
// A request is text lines, each ended by "\n": "show", then at most one line of each kind
//   startup-id=VALUE         the X11 launch's DESKTOP_STARTUP_ID
//   activation-token=VALUE   the Wayland launch's XDG_ACTIVATION_TOKEN
// in any order, then an empty line. The running instance answers "ok\n" when it shows its
// window (and completes the launch with the value); anything else, or nothing, means it will
// not, for example because it is ending.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvo {

struct InstanceRequest {
  std::string startupId;        // empty: none
  std::string activationToken;  // empty: none

  bool operator==(const InstanceRequest&) const = default;
};

// Longest request accepted; a client that sends more is dropped.
inline constexpr size_t kMaxInstanceRequestBytes = 4096;
// Longest launch value accepted. Desktops use a few dozen characters.
inline constexpr size_t kMaxLaunchTokenBytes = 1024;
inline constexpr std::string_view kInstanceAnswerShown = "ok\n";

// A value that may travel in a request: 1..kMaxLaunchTokenBytes bytes of UTF-8 text without
// control characters (a line break would end the line, NUL the X message it goes into).
bool IsValidLaunchToken(std::string_view value);

// The request for `request`; a value that IsValidLaunchToken refuses is left out.
std::string EncodeInstanceRequest(const InstanceRequest& request);

enum class ParseStatus {
  Incomplete,  // a well-formed beginning: wait for more
  Complete,    // a whole request and nothing after it
  Malformed,   // never a request, whatever follows
};

struct ParsedRequest {
  ParseStatus status = ParseStatus::Incomplete;
  InstanceRequest request;  // set when Complete
};

// Reads what a client sent so far.
ParsedRequest ParseInstanceRequest(std::string_view bytes);

// The launch values this process was started with (DESKTOP_STARTUP_ID, XDG_ACTIVATION_TOKEN);
// a value that IsValidLaunchToken refuses counts as none.
InstanceRequest LaunchTokensFromEnvironment();

}  // namespace korvo
