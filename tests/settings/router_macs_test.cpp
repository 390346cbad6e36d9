// The routers a settings file remembers (router_macs): written alone, with every other byte of
// the file as it was, kept by the window's save, and read again once another writer changed
// the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "settings/app_settings.h"
#include "settings/support/temp_home.h"

namespace korvo {
namespace {

using test::ReadFile;
using test::TempHome;
using test::WriteFile;

class RouterMacsTest : public testing::Test {
 protected:
  TempHome home_;
  SettingsFiles files_ = SettingsFiles::ForUser(kProgramBaseName, home_.env());
};

TEST_F(RouterMacsTest, WrittenAloneEverythingElseAsItWas) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;  // with router_macs=02:00:5e:00:00:0a
  };
  const Case cases[] = {
      {"a file of the window's",
       "; by hand\n[application_info]\nreload_cycle=20000\n\n[router_info]\n"
       "connect_domain=192.168.0.1\nconnect_rt_pw=enc1:AAAA\n\n[other]\nx = y\n",
       "; by hand\n[application_info]\nreload_cycle=20000\n\n[router_info]\n"
       "connect_domain=192.168.0.1\nconnect_rt_pw=enc1:AAAA\nrouter_macs=02:00:5e:00:00:0a\n\n"
       "[other]\nx = y\n"},
      {"one remembered before",
       "[router_info]\nrouter_macs=02:00:5e:00:00:0b\nrouter_host=korvo.setup\n",
       "[router_info]\nrouter_macs=02:00:5e:00:00:0a\nrouter_host=korvo.setup\n"},
      {"no file yet", "", "[router_info]\nrouter_macs=02:00:5e:00:00:0a\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(files_.profilePath.c_str());
    if (!c.before.empty()) WriteFile(files_.profilePath, c.before);
    StoredRouterMacs stored(files_.profilePath);
    ASSERT_TRUE(stored.Write("02:00:5e:00:00:0a"));
    EXPECT_EQ(ReadFile(files_.profilePath), c.after);
    EXPECT_EQ(stored.Read(), "02:00:5e:00:00:0a");
    struct stat info {};
    ASSERT_EQ(stat(files_.profilePath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
  }
}

TEST_F(RouterMacsTest, TheWindowsSaveKeepsThemAndAnotherWriterIsSeen) {
  StoredRouterMacs link(files_.profilePath);
  EXPECT_EQ(link.Read(), "");
  ASSERT_TRUE(link.Write("02:00:5e:00:00:0a"));

  // The window saves what it holds, which knows nothing of them.
  AppSettings settings = LoadSettings(files_, 0, 0);
  settings.connect_domain = "192.168.0.1";
  ASSERT_TRUE(SaveSettings(files_, settings));
  EXPECT_EQ(link.Read(), "02:00:5e:00:00:0a");

  // korvo-wimax --accept-new-router, or another start of the program, writes the file.
  StoredRouterMacs other(files_.profilePath);
  ASSERT_TRUE(other.Write("02:00:5e:00:00:0b,02:00:5e:00:00:0a"));
  EXPECT_EQ(link.Read(), "02:00:5e:00:00:0b,02:00:5e:00:00:0a");
  std::remove(files_.profilePath.c_str());
  EXPECT_EQ(link.Read(), "");
}

TEST_F(RouterMacsTest, AFileThatCannotBeReadIsNotReplaced) {
  // A folder where the file should be cannot be read.
  ASSERT_TRUE(std::filesystem::create_directories(files_.profilePath));
  StoredRouterMacs stored(files_.profilePath);
  EXPECT_FALSE(stored.Write("02:00:5e:00:00:0a"));
  EXPECT_EQ(stored.Read(), "");
  struct stat info {};
  ASSERT_EQ(stat(files_.profilePath.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_FALSE(StoredRouterMacs("").Write("02:00:5e:00:00:0a"));
  EXPECT_FALSE(StoredRouterMacs(home_.Path("x.ini")).Write("a\nb"));
}

}  // namespace
}  // namespace korvo
