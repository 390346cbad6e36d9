// The shared libraries the desktop program loads: no Qt Network, and none of what it would
// bring along (Kerberos, GSSAPI, libproxy), which cost start-up time and memory for nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace korvo {
namespace {

const std::string kProgram = KORVO_BINARY_DIR "/app/KorvoWiMaxTool";

std::string Output(const std::string& command) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return text;
  std::array<char, 4096> buffer{};
  size_t got = 0;
  while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) text.append(buffer.data(), got);
  pclose(pipe);
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The names of readelf's "(NEEDED) Shared library: [NAME]" lines.
std::vector<std::string> Needed(const std::string& program) {
  std::vector<std::string> names;
  for (const std::string& line : Lines(Output("readelf -d '" + program + "' 2>/dev/null"))) {
    const size_t open = line.find("Shared library: [");
    const size_t close = line.rfind(']');
    if (line.find("(NEEDED)") == std::string::npos || open == std::string::npos ||
        close == std::string::npos || close < open) {
      continue;
    }
    names.push_back(line.substr(open + 17, close - open - 17));
  }
  return names;
}

class LinkedLibrariesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << "the desktop program is not built";
  }
};

TEST_F(LinkedLibrariesTest, TheDesktopProgramNeedsNoQtNetwork) {
  const std::vector<std::string> needed = Needed(kProgram);
  // The check reads what it should: the program's own Qt libraries are there.
  ASSERT_NE(std::find(needed.begin(), needed.end(), "libQt6Widgets.so.6"), needed.end())
      << ::testing::PrintToString(needed);
  for (const std::string& name : needed) {
    EXPECT_NE(name.rfind("libQt6Network", 0), 0u) << name;
  }
}

TEST_F(LinkedLibrariesTest, NothingQtNetworkBringsIsLoaded) {
  // Everything the dynamic loader loads for the program, the libraries' own needs included.
  const std::string loaded = Output("ldd '" + kProgram + "' 2>/dev/null");
  ASSERT_NE(loaded.find("libQt6Core.so.6"), std::string::npos) << loaded;
  for (const char* library : {"libQt6Network", "libgssapi_krb5", "libkrb5", "libproxy"}) {
    EXPECT_EQ(loaded.find(library), std::string::npos) << library << " in\n" << loaded;
  }
}

}  // namespace
}  // namespace korvo
