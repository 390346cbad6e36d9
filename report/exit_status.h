// The exit statuses of korvo-wimax besides the LinkResult codes 0..7 of the router link.
#pragma once

namespace korvo {

inline constexpr int kExitSwitchNotOffered = 10;  // switch: not offered for the connection in use
inline constexpr int kExitNotLocal = 11;     // the router's name resolved outside the local network
inline constexpr int kExitOtherRouter = 12;  // another device than the routers remembered answers
inline constexpr int kExitUsage = 64;        // EX_USAGE
inline constexpr int kExitCancelled = 65;    // the user said no at the question
inline constexpr int kExitNoInput = 66;      // EX_NOINPUT: the settings file cannot be read
inline constexpr int kExitUnavailable = 69;  // EX_UNAVAILABLE: serve cannot start
inline constexpr int kExitIoError = 74;      // EX_IOERR: the output could not be written

}  // namespace korvo
