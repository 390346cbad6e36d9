// Start with the desktop session: the program's XDG autostart entry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings/environment.h"

namespace korvo {

// The program's id on the desktop: the name of its installed menu entry (without ".desktop")
// and of its icon in the icon theme.
inline constexpr std::string_view kDesktopAppId = "jp.pellmont.KorvoWiMaxTool";

// "<config home>/autostart/KorvoWiMaxTool.desktop", empty when there is no config folder.
std::string AutostartEntryPath(const Environment& env);

// The Exec value that runs `programPath` with no arguments, quoted and escaped as the
// Desktop Entry format wants; nullopt for a relative path or one with control characters.
std::optional<std::string> ExecValue(std::string_view programPath);

// The whole entry for `programPath`, nullopt when ExecValue refuses it.
std::optional<std::string> AutostartEntry(std::string_view programPath);

// create: writes the entry anew (atomically, creating the folder); otherwise removes it.
// Callers ignore the result; it is there for tests.
bool UpdateStartupShortcut(bool create, const std::string& programPath, const Environment& env);
// The same for the running program and the user's environment.
void UpdateStartupShortcut(bool create);

}  // namespace korvo
