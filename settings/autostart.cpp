/*
 * Builds the desktop entry that starts the program with the session and writes it to, or removes
 * it from, the user's autostart folder. The location comes from the Environment and the text from
 * AutostartEntry, which has ExecValue quote the program path; a path that cannot be quoted ends
 * the update before any file is touched.
 */
#include "settings/autostart.h"

#include <unistd.h>

#include <cerrno>

#include "settings/atomic_file.h"

namespace korvo {

std::string AutostartEntryPath(const Environment& env) {
  std::string config = env.ConfigHome();
  if (config.empty()) return {};
  return config + "/autostart/" + std::string(kProgramBaseName) + ".desktop";
}

std::optional<std::string> ExecValue(std::string_view programPath) {
  if (programPath.empty() || programPath.front() != '/') return std::nullopt;
  std::string value = "\"";
  for (char c : programPath) {
    // Without the cast, UTF-8 bytes above 0x7F could be negative where char is signed and would be
    // refused as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
    switch (c) {
      // Inside a quoted argument these take a backslash; the backslash itself is then
      // escaped again by the string-value rule, so one literal backslash becomes four.
      case '"':
      case '`':
      case '$':
        // Adds two backslashes, one for each escaping level: a$b is written as a\\$b.
        value += "\\\\";
        value += c;
        break;
      case '\\':
        value += "\\\\\\\\";
        break;
      case '%':  // field codes
        value += "%%";
        break;
      default:
        value += c;
    }
  }
  value += '"';
  return value;
}

std::optional<std::string> AutostartEntry(std::string_view programPath) {
  auto exec = ExecValue(programPath);
  if (!exec) return std::nullopt;
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Korvo WiMAX Tool\n"
         "Exec=" +
         *exec +
         "\n"
         "Icon=" +
         std::string(kDesktopAppId) +
         "\n"
         "X-GNOME-Autostart-enabled=true\n"
         "X-LXQt-Need-Tray=true\n";
}

bool UpdateStartupShortcut(bool create, const std::string& programPath, const Environment& env) {
  std::string path = AutostartEntryPath(env);
  if (path.empty()) return false;
  // An entry that is already absent counts as removed.
  if (!create) return unlink(path.c_str()) == 0 || errno == ENOENT;
  auto entry = AutostartEntry(programPath);
  return entry && WriteFileAtomically(path, *entry, 0644);
}

void UpdateStartupShortcut(bool create) {
  UpdateStartupShortcut(create, ProgramPath(), Environment::FromProcess());
}

}  // namespace korvo
