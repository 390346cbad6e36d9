/*
 * Checks the reading, changing and saving of a settings file made of sections and key=value lines,
 * with lookups that follow the Windows profile functions. Parse or Load fills a Profile, GetString
 * and SetString work on it in memory, and only Save touches the disk. The first tests compare
 * lookups and the serialized text. The later ones also examine the folder, because a failed save
 * must leave the old file as it was and no temporary file behind.
 */
#include "settings/profile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "settings/support/temp_home.h"

namespace korvo {
namespace {

using test::Exists;
using test::ReadFile;
using test::TempHome;
using test::WriteFile;

// As the Windows program leaves it: BOM, CRLF, a comment, a foreign section, a duplicate
// key and a duplicate section, odd spacing and case.
constexpr char kWindowsFile[] =
    "\xEF\xBB\xBF; Korvo WiMAX Tool\r\n"
    "[Application_Info]\r\n"
    "app_version = 2.1.2 \r\n"
    "RELOAD_CYCLE=30000\r\n"
    "reload_cycle=40000\r\n"
    "\r\n"
    "[other]\r\n"
    "keep=me\r\n"
    "[router_info]\r\n"
    "  connect_domain =\t192.168.0.1  \r\n"
    ";connect_user=comment\r\n"
    "noequals\r\n"
    "[application_info]\r\n"
    "window_pos_x=5\r\n";

// Lists folders as well as files, one level deep. The order is unspecified, so callers compare a
// count or a single name.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(ProfileTest, LooksUpAsTheWindowsProfileFunctionsDo) {
  Profile profile;
  profile.Parse(kWindowsFile);
  struct Case {
    const char* section;
    const char* key;
    // nullopt means there is no such entry. A key that is present without a value gives an empty
    // string instead.
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"application_info", "app_version", "2.1.2"},        // trimmed
      {"application_info", "reload_cycle", "30000"},       // first of two wins
      {"APPLICATION_INFO", "Reload_Cycle", "30000"},       // case-insensitive
      {"application_info", "window_pos_x", std::nullopt},  // only the first section counts
      {"router_info", "connect_domain", "192.168.0.1"},    // tabs and blanks trimmed
      {"router_info", "connect_user", std::nullopt},       // a comment is no entry
      {"router_info", "noequals", std::nullopt},
      {"other", "keep", "me"},
      {"missing", "keep", std::nullopt},
      {"other", "reload_cycle", std::nullopt},  // keys belong to their section
  };
  for (const auto& c : cases) {
    EXPECT_EQ(profile.GetString(c.section, c.key), c.value) << c.section << "/" << c.key;
  }
}

TEST(ProfileTest, ReadsLineEndingsAndMarks) {
  struct Case {
    const char* text;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"[s]\nk=v\n", "v"},
      {"[s]\r\nk=v\r\n", "v"},
      {"\xEF\xBB\xBF[s]\nk=v", "v"},  // BOM, no final line break
      {"[s]\nk=\n", ""},              // present but empty
      {"[s]\nk = a = b\n", "a = b"},  // the first "=" splits
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    // A new profile for each row, so that the empty text at the end cannot find an entry from an
    // earlier row.
    Profile profile;
    profile.Parse(c.text);
    EXPECT_EQ(profile.GetString("s", "k"), c.value) << c.text;
  }
}

TEST(ProfileTest, WritesKeepEverythingElse) {
  Profile profile;
  profile.Parse(kWindowsFile);
  // Changes the first matching line and keeps its key as spelled in the file, so
  // RELOAD_CYCLE=30000 becomes RELOAD_CYCLE=1 while the duplicate below it stays at 40000.
  EXPECT_TRUE(profile.SetString("application_info", "reload_cycle", "1"));
  // A key the section lacks goes after the section's last entry and before the blank line that
  // ends it.
  EXPECT_TRUE(profile.SetString("application_info", "app_keep_task", "0"));
  EXPECT_TRUE(profile.SetString("router_info", "connect_rt_pw", "enc1:x"));
  // A section that does not exist is added at the end, set off by a blank line.
  EXPECT_TRUE(profile.SetString("new_section", "k", "v"));
  // Apart from these edits, only the byte order mark and the CRLF line ends are gone. Comments,
  // odd spacing and the line without "=" come out as they went in.
  EXPECT_EQ(profile.Serialize(),
            "; Korvo WiMAX Tool\n"
            "[Application_Info]\n"
            "app_version = 2.1.2 \n"
            "RELOAD_CYCLE=1\n"
            "reload_cycle=40000\n"
            "app_keep_task=0\n"
            "\n"
            "[other]\n"
            "keep=me\n"
            "[router_info]\n"
            "  connect_domain =\t192.168.0.1  \n"
            ";connect_user=comment\n"
            "noequals\n"
            "connect_rt_pw=enc1:x\n"
            "[application_info]\n"
            "window_pos_x=5\n"
            "\n"
            "[new_section]\n"
            "k=v\n");
}

TEST(ProfileTest, RefusesTextThatWouldBreakTheFile) {
  // The first row shows the danger: written as it is, the value would end at the line break and
  // the rest would become a connect_rt_pw entry of its own.
  const std::pair<const char*, std::string> cases[] = {
      {"value", "a\nconnect_rt_pw=x"},
      {"value", "a\rb"},
      {"value", std::string("a\0b", 3)},
      {"key", "k\nx"},
      {"section", "s]\n[t"},
  };
  for (const auto& [where, text] : cases) {
    Profile profile;
    profile.Parse("[s]\nk=old\n");
    // Only the part named by `where` gets the bad text. The std::string makes this a comparison of
    // contents and not of pointers.
    std::string section = where == std::string("section") ? text : "s";
    std::string key = where == std::string("key") ? text : "k";
    std::string value = where == std::string("value") ? text : "v";
    EXPECT_FALSE(profile.SetString(section, key, value)) << where;
    EXPECT_EQ(profile.Serialize(), "[s]\nk=old\n") << where;
  }
}

TEST(ProfileTest, SaveCreatesAPrivateFileInAPrivateFolder) {
  TempHome home;
  std::string path = home.Path("config/KorvoWiMaxTool/KorvoWiMaxTool.ini");
  Profile profile;
  ASSERT_EQ(profile.Load(path), Profile::LoadResult::Missing);
  profile.SetString("s", "k", "v");
  // The folders on the path do not exist yet, so Save has to create them.
  ASSERT_TRUE(profile.Save(path));
  EXPECT_EQ(ReadFile(path), "[s]\nk=v\n");
  EXPECT_EQ(test::ModeOf(path), 0600);
  EXPECT_EQ(test::ModeOf(home.Path("config/KorvoWiMaxTool")), 0700);
  // A single name in the folder also shows that no temporary file remains.
  EXPECT_EQ(FilesIn(home.Path("config/KorvoWiMaxTool")),
            std::vector<std::string>{"KorvoWiMaxTool.ini"});

  Profile again;
  ASSERT_EQ(again.Load(path), Profile::LoadResult::Loaded);
  EXPECT_EQ(again.GetString("S", "K"), "v");
}

TEST(ProfileTest, UnreadableFileIsAFailureNotAnEmptyProfile) {
  TempHome home;
  // A folder in the file's place exists but cannot be read, which must not be reported as Missing.
  std::filesystem::create_directories(home.Path("dir.ini"));
  Profile profile;
  EXPECT_EQ(profile.Load(home.Path("dir.ini")), Profile::LoadResult::Failed);
}

TEST(ProfileTest, FailedSaveLeavesTheOldFile) {
  TempHome home;
  WriteFile(home.Path("blocker"), "not a folder");
  std::filesystem::create_directories(home.Path("target.ini"));
  EXPECT_FALSE(Profile().Save(home.Path("blocker/settings.ini")));  // parent is a file
  EXPECT_FALSE(Profile().Save(home.Path("target.ini")));            // target is a folder
  EXPECT_EQ(FilesIn(home.root()).size(), 3u);  // home, blocker, target.ini: no temporaries
}

TEST(ProfileTest, FullDiskLeavesTheOldFile) {
  TempHome home;
  std::string path = home.Path("settings.ini");
  WriteFile(path, "[s]\nk=old\n");
  Profile profile;
  // Far larger than the 4096 bytes the child may write, so the save has to fail part of the way
  // through.
  profile.Parse("[s]\nk=" + std::string(64 * 1024, 'x') + "\n");

  // The file size limit makes write() fail as a full disk does; in a child, so the limit
  // does not reach the test's own output.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Going over the limit raises SIGXFSZ, which ends the process by default. Once it is ignored,
    // write() returns an error that Save can handle.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    // _exit skips the exit handlers and the output buffers copied from the parent. Status 1 stands
    // for a save that reported failure.
    _exit(profile.Save(path) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child ended by a signal stops the test here and is not taken for a failed save.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadFile(path), "[s]\nk=old\n");
  EXPECT_EQ(FilesIn(home.root()).size(), 2u);  // home and settings.ini
}

TEST(ProfileTest, SaveRemovesTemporariesThatKilledSavesLeftBehind) {
  TempHome home;
  const std::string path = home.Path("settings.ini");
  const std::string stale = home.Path(".settings.ini.AbC123");   // an old killed save
  const std::string recent = home.Path(".settings.ini.XyZ789");  // maybe a save running now
  const std::string other = home.Path(".other.ini.AbC123");      // another file's
  for (const std::string& file : {stale, recent, other}) WriteFile(file, "k=sealed\n");
  const time_t old = time(nullptr) - 3600;
  // `recent` keeps its current time. Name and age both matter: `other` is just as old as `stale`
  // but must survive, because it belongs to a different settings file.
  for (const std::string& file : {stale, other}) {
    struct timeval times[2] = {{old, 0}, {old, 0}};
    ASSERT_EQ(utimes(file.c_str(), times), 0);
  }

  Profile profile;
  profile.Parse("[s]\nk=v\n");
  ASSERT_TRUE(profile.Save(path));
  EXPECT_FALSE(Exists(stale));
  EXPECT_TRUE(Exists(recent));
  EXPECT_TRUE(Exists(other));
  EXPECT_EQ(ReadFile(path), "[s]\nk=v\n");
}

TEST(ProfileTest, ReadOnlyFolderLeavesTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  TempHome home;
  std::string dir = home.Path("ro");
  WriteFile(dir + "/settings.ini", "[s]\nk=old\n");
  // Closes the folder and not the file: without write permission no entry can be created or
  // renamed in it.
  chmod(dir.c_str(), 0500);
  Profile profile;
  profile.Parse("[s]\nk=new\n");
  EXPECT_FALSE(profile.Save(dir + "/settings.ini"));
  EXPECT_EQ(ReadFile(dir + "/settings.ini"), "[s]\nk=old\n");
}

}  // namespace
}  // namespace korvo
