// korvo-wimax serve runs as a program of its own, korvo-wimax-serve: the metrics and MQTT
// libraries it links then never load for the companion's other commands.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "report/exit_status.h"

namespace korvo {

inline constexpr const char* kServeProgramName = "korvo-wimax-serve";

// korvo-wimax-serve for the program file `self`: beside it (a build folder), else where
// the install puts it relative to the program folder. Empty when neither exists.
std::string FindServeProgram(const std::string& self);

// Runs korvo-wimax-serve with `args` (the command line without the program name) in this
// process's place, so signals and the exit status are its own. Returns kExitUnavailable,
// with a message on `err`, only when it cannot.
int ExecServeProgram(const std::vector<std::string>& args, std::ostream& err);

}  // namespace korvo
