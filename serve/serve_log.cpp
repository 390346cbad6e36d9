#include "serve/serve_log.h"

#include <ostream>

namespace korvo {

ServeLog::ServeLog(std::ostream& out)
    : sink_([&out](const std::string& line) { out << line << std::flush; }) {}

void ServeLog::Line(std::string_view line) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text = "korvo-wimax serve: ";
  for (unsigned char c : line) {
    // Router texts and file names reach the log; none may move the cursor of a terminal.
    if (c < 0x20 || c == 0x7f) {
      text += "\\x";
      text += kHex[c >> 4];
      text += kHex[c & 15];
    } else {
      text += static_cast<char>(c);
    }
  }
  text += '\n';
  std::lock_guard<std::mutex> hold(mutex_);
  sink_(text);
}

}  // namespace korvo
