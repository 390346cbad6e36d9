#include "cli/serve_launch.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>

#include "settings/environment.h"

namespace korvo {

std::string FindServeProgram(const std::string& self) {
  namespace fs = std::filesystem;
  fs::path folder = fs::path(self).parent_path();
  for (const fs::path& candidate :
       {folder / kServeProgramName, folder / KORVO_SERVE_PROGRAM_FROM_BINDIR}) {
    if (access(candidate.c_str(), X_OK) == 0) return candidate.lexically_normal().string();
  }
  return std::string();
}

int ExecServeProgram(const std::vector<std::string>& args, std::ostream& err) {
  std::string self = ProgramPath();
  std::string program = self.empty() ? std::string() : FindServeProgram(self);
  if (program.empty()) {
    err << "korvo-wimax: serve: " << kServeProgramName << " was not found beside " << self
        << " nor in " KORVO_SERVE_PROGRAM_FROM_BINDIR " relative to it\n";
    return kExitUnavailable;
  }
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  err.flush();
  execv(program.c_str(), argv.data());
  err << "korvo-wimax: serve: cannot run " << program << ": " << std::strerror(errno) << '\n';
  return kExitUnavailable;
}

}  // namespace korvo
