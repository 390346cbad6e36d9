// Core dumps of a program that holds opened passwords would carry them in the clear. The
// programs switch dumps off at start-up, as password managers do, unless a developer asks for
// them.
#pragma once

namespace korvo {

// The environment variable that keeps core dumps possible when set to "1" (for debugging).
inline constexpr const char* kAllowCoreDumpsVariable = "KORVO_ALLOW_CORE_DUMPS";

// Makes the process non-dumpable (no core file, no ptrace attach by other processes of the
// user, /proc/PID/mem closed to them) and sets the core file limit to 0, unless
// $KORVO_ALLOW_CORE_DUMPS is "1". True when dumps are off afterwards.
bool DisableCoreDumps();

}  // namespace korvo
