#include "app/first_paint_report.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace korvo {

double MillisecondsSinceProcessStart() {
  std::ifstream in("/proc/self/stat");
  const std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The command name may hold spaces and parentheses: fields are counted after the last ')'.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  // Field 22 (starttime, clock ticks since boot) is the 20th after the command name, which
  // ends field 2.
  for (int i = 0; i < 19 && fields >> field; ++i) {
  }
  unsigned long long startTicks = 0;
  if (!(fields >> startTicks)) return -1;
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  timespec now{};
  if (ticksPerSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
  const double nowMs =
      static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
  return nowMs - static_cast<double>(startTicks) * 1e3 / static_cast<double>(ticksPerSecond);
}

void NoteWindowPainted() {
  static bool noted = false;
  if (noted) return;
  noted = true;
  const char* path = std::getenv("KORVO_REPORT_FIRST_PAINT");
  if (path == nullptr || *path == '\0') return;
  const double elapsed = MillisecondsSinceProcessStart();
  if (FILE* out = std::fopen(path, "w")) {
    std::fprintf(out, "%.1f\n", elapsed);
    std::fclose(out);
  }
}

}  // namespace korvo
