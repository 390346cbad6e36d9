// The per-user folders the program keeps its files in, following the XDG base directories.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "res/language.h"

namespace korvo {

// The desktop program's file base name; its settings, key and autostart entry follow it.
inline constexpr std::string_view kProgramBaseName = "KorvoWiMaxTool";

struct Environment {
  std::string home;           // $HOME, else the home folder of the user's passwd entry
  std::string xdgConfigHome;  // $XDG_CONFIG_HOME as set (may be empty)
  std::string xdgDataHome;    // $XDG_DATA_HOME as set (may be empty)
  LocaleVariables locale{};   // what decides the language of the texts

  static Environment FromProcess();

  // $XDG_CONFIG_HOME, or ~/.config when it is unset, empty or relative. Empty when there is
  // no home folder either.
  std::string ConfigHome() const;
  // $XDG_DATA_HOME, or ~/.local/share, by the same rule.
  std::string DataHome() const;
};

// "<config home>/<base>/<base>.ini", or `overridePath` (from --settings) when given.
// Empty when no folder can be found.
std::string SettingsFilePath(std::string_view baseName, const Environment& env,
                             const std::optional<std::string>& overridePath = std::nullopt);

// "<data home>/KorvoWiMaxTool/secret.key": the per-user key of the stored passwords.
std::string KeyFilePath(const Environment& env);

// The running program's absolute path (/proc/self/exe), empty when unknown.
std::string ProgramPath();
// `link` as /proc/self/exe reads it. A program file replaced while it runs (a package
// upgrade) reads as "PATH (deleted)"; when a file is at PATH again, PATH is meant.
std::string ProgramPathFromLink(std::string link);

// The file name of `path` without folder and without its last extension.
std::string ProgramBaseName(std::string_view path);

}  // namespace korvo
