/*
 * Checks how settings files in the INI format are read, changed and written back. Bytes enter a
 * Profile through Parse or Load, GetString and SetString work on it in memory, and Serialize or
 * Save turns it into bytes again. The first tests cover lookup, encodings and quotes, the middle
 * ones what a change does to the rest of the text, and the last ones use a temporary home to check
 * file modes, failed saves and leftover temporaries. Several writing tests parse their own output
 * again, because the encoding is worked out from the bytes and has to come out right the next
 * time.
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

#include "base/windows_text.h"
#include "settings/support/temp_home.h"

namespace korvo {
namespace {

using test::Exists;
using test::ReadFile;
using test::TempHome;
using test::WriteFile;

using namespace std::string_literals;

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

// Names of the entries directly in `dir`, folders included. The order is unspecified, so the tests
// compare a count or a folder with a single entry.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// One parsed profile serves all rows. The file has [Application_Info] and later
// [application_info], which are one name when case is ignored, so a lookup stops at the first and
// does not see window_pos_x in the second.
TEST(ProfileTest, LooksUpAsTheWindowsProfileFunctionsDo) {
  Profile profile;
  profile.Parse(kWindowsFile);
  struct Case {
    const char* section;
    const char* key;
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
    // nullopt is an entry that does not exist, "" one that exists with nothing after the "=";
    // GetString has to keep them apart.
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
    Profile profile;
    profile.Parse(c.text);
    EXPECT_EQ(profile.GetString("s", "k"), c.value) << c.text;
  }
}

// Code page 932 bytes of the texts the tests use.
constexpr char kUserCp932[] = "\x83\x86\x81\x5B\x83\x55";  // ユーザ
// The byte 0x5B in these texts is the second half of a two-byte character, although alone it would
// be "[". Code that looks for brackets byte by byte before decoding would trip over it.
constexpr char kCommentCp932[] =
    "; \x83\x8B\x81\x5B\x83\x5E\x82\xCC\x90\xDD\x92\xE8";  // ; ルータの設定

// Puts the byte order mark in front of the encoded text: FE FF for big endian, FF FE for little
// endian. The text must be encodable, as value() throws on an empty optional.
std::string Utf16(std::string_view text, bool bigEndian) {
  return (bigEndian ? "\xFE\xFF" : "\xFF\xFE") + EncodeUtf16(text, bigEndian).value();
}

TEST(ProfileTest, ReadsFilesAsWindowsDoes) {
  using Encoding = Profile::Encoding;
  // The source of the UTF-8 and both UTF-16 rows, so the same text has to give the same values
  // whichever way it is stored.
  const std::string windowsText =
      "; ルータの設定\r\n[router_info]\r\nconnect_user=ユーザ\r\nconnect_domain = 10.0.0.1 \r\n";
  struct Case {
    const char* name;
    std::string bytes;
    Encoding encoding;
    std::optional<std::string> user;
    std::optional<std::string> domain;
  };
  // In the last row 0x81 announces a two-byte character but a line break follows. Only the 0x81
  // becomes U+FFFD; were the line break swallowed with it, connect_domain would vanish into the
  // line before. In the value after that, 0x85 0x40 is a pair without a character and gives one
  // U+FFFD, then 0x81 gives another and the "=" behind it stays. With a UTF-8 mark the mark
  // decides, and bytes that are not UTF-8 come through unchanged.
  const Case cases[] = {
      {"UTF-8", windowsText, Encoding::Utf8, "ユーザ", "10.0.0.1"},
      {"code page 932",
       std::string(kCommentCp932) + "\r\n[router_info]\r\nconnect_user=" + kUserCp932 +
           "\r\nconnect_domain = 10.0.0.1 \r\n",
       Encoding::Cp932, "ユーザ", "10.0.0.1"},
      {"UTF-16LE", Utf16(windowsText, false), Encoding::Utf16Le, "ユーザ", "10.0.0.1"},
      {"UTF-16BE", Utf16(windowsText, true), Encoding::Utf16Be, "ユーザ", "10.0.0.1"},
      {"UTF-16LE, LF only, no last line break",
       Utf16("[router_info]\nconnect_user=a\nconnect_domain=b", false), Encoding::Utf16Le, "a",
       "b"},
      {"UTF-16LE mark only", "\xFF\xFE", Encoding::Utf16Le, std::nullopt, std::nullopt},
      {"UTF-8 mark before bytes that are not UTF-8",
       "\xEF\xBB\xBF[router_info]\nconnect_user=\x83\x86\nconnect_domain=d\n", Encoding::Utf8,
       "\x83\x86", "d"},
      {"code page 932 with broken sequences",
       "[router_info]\nconnect_user=a\x81\nconnect_domain=\x85\x40\x81=\n", Encoding::Cp932,
       "a\uFFFD", "\uFFFD\uFFFD="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Profile profile;
    profile.Parse(c.bytes);
    EXPECT_EQ(profile.encoding(), c.encoding);
    EXPECT_EQ(profile.GetString("router_info", "connect_user"), c.user);
    EXPECT_EQ(profile.GetString("router_info", "connect_domain"), c.domain);
  }
}

TEST(ProfileTest, QuotesComeOffAsWindowsTakesThemOff) {
  // Blanks are trimmed first, then one matching pair of quotes is taken off. Four quotes therefore
  // leave two, and a lone quote stays because it cannot be both ends of a pair.
  const std::pair<const char*, std::string> cases[] = {
      {"k=\"127.0.0.1:8080\"", "127.0.0.1:8080"},
      {"k='127.0.0.1:8080'", "127.0.0.1:8080"},
      {"k =  \" spaced \"  ", " spaced "},  // trimmed first, the inside stays
      {"k=\"\"", ""},
      {"k=\"\"\"\"", "\"\""},  // one pair only
      {"k=\"a'", "\"a'"},      // quotes that do not match
      {"k=\"", "\""},          // one quote alone
      {"k=a\"b\"", "a\"b\""},
  };
  for (const auto& [line, value] : cases) {
    Profile profile;
    profile.Parse(std::string("[s]\n") + line + "\n");
    EXPECT_EQ(profile.GetString("s", "k"), value) << line;
  }
}

TEST(ProfileTest, WrittenValuesReadBackDespiteQuotes) {
  struct Case {
    std::string value;
    std::string line;  // as written
    std::string read;
  };
  // A value that itself starts and ends with matching quotes would lose them on reading, so it is
  // written inside another pair: 'single' becomes "'single'", and reading takes off only the outer
  // quotes. The value with blanks around "a" shows that they do not hide the quotes from this
  // check. A value with a quote at one end only needs no extra pair.
  const Case cases[] = {
      {"plain", "k=plain", "plain"},
      {"\"quoted\"", "k=\"\"quoted\"\"", "\"quoted\""},
      {"'single'", "k=\"'single'\"", "'single'"},
      {" \"a\" ", "k=\"\"a\"\"", "\"a\""},  // read back trimmed, as every value
      {"\"half", "k=\"half", "\"half"},
      {" 10.0.0.1 ", "k= 10.0.0.1 ", "10.0.0.1"},
  };
  for (const Case& c : cases) {
    Profile profile;
    profile.Parse("[s]\nk=old\n");
    ASSERT_TRUE(profile.SetString("s", "k", c.value));
    EXPECT_EQ(profile.Serialize(), "[s]\n" + c.line + "\n") << c.value;
    Profile reread;
    reread.Parse(profile.Serialize());
    EXPECT_EQ(reread.GetString("s", "k"), c.read) << c.value;
  }
  // A line that already holds the value is left as it stands, quotes and spacing included.
  Profile profile;
  profile.Parse("[s]\nk = \" spaced \" \n");
  ASSERT_TRUE(profile.SetString("s", "k", " spaced "));
  EXPECT_EQ(profile.Serialize(), "[s]\nk = \" spaced \" \n");
}

// Changes one value and compares the whole output. Line breaks become LF, while the encoding, the
// byte order mark of the UTF-16 files and the text of other sections stay.
TEST(ProfileTest, WritesAFileInTheEncodingItWasReadIn) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
  };
  const std::string otherSection = "[vendor]\r\nname=ユーザ\r\n";
  // Damaged text elsewhere must survive a change to connect_domain: the lone 0x81 is written back
  // as that byte and not as U+FFFD, and the unpaired surrogate D800 keeps its two bytes. The `s`
  // suffix on that literal matters, because without it the string would end at the first zero
  // byte.
  const Case cases[] = {
      {"code page 932",
       std::string(kCommentCp932) + "\r\n[router_info]\r\nconnect_user=" + kUserCp932 +
           "\r\nconnect_domain=old\r\n[vendor]\r\nbroken=\x81\r\n",
       std::string(kCommentCp932) + "\n[router_info]\nconnect_user=" + kUserCp932 +
           "\nconnect_domain=\x83\x8B\x81\x5B\x83\x5E\n[vendor]\nbroken=\x81\n"},
      {"UTF-16LE",
       Utf16("; ルータの設定\r\n[router_info]\r\nconnect_domain=old\r\n" + otherSection, false),
       Utf16("; ルータの設定\n[router_info]\nconnect_domain=ルータ\n[vendor]\nname=ユーザ\n",
             false)},
      {"UTF-16BE", Utf16("[router_info]\r\nconnect_domain=old\r\n" + otherSection, true),
       Utf16("[router_info]\nconnect_domain=ルータ\n[vendor]\nname=ユーザ\n", true)},
      {"UTF-16LE, unpaired surrogate kept",
       "\xFF\xFE" + EncodeUtf16("[router_info]\nconnect_domain=old\n;", false).value() +
           "\x00\xD8\n\x00"s,
       Utf16("[router_info]\nconnect_domain=ルータ\n;", false) + "\x00\xD8\n\x00"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Profile profile;
    profile.Parse(c.bytes);
    ASSERT_TRUE(profile.SetString("router_info", "connect_domain", "ルータ"));
    const std::string saved = profile.Serialize();
    EXPECT_EQ(saved, c.expected);
    Profile reread;
    reread.Parse(saved);
    EXPECT_EQ(reread.encoding(), profile.encoding());
    EXPECT_EQ(reread.GetString("router_info", "connect_domain"), "ルータ");
  }
}

// When the new value does not fit code page 932, or would be misread in it, the whole file changes
// to UTF-8 and SetString still succeeds.
TEST(ProfileTest, WritesUtf8WhereTheEncodingCannotHoldTheText) {
  struct Case {
    const char* name;
    std::string rest;  // what follows the value in the file, and as UTF-8
    std::string restAfter;
    std::string value;
  };
  // Changing the encoding costs the damaged bytes: a lone 0x81 is not valid UTF-8, so it is
  // written as U+FFFD. Kept as it was, it would stop the file from being read as UTF-8 next time.
  const Case cases[] = {
      {"a character code page 932 lacks", "[vendor]\r\nbroken=\x81\r\n",
       "[vendor]\nbroken=\uFFFD\n", "€uro"},
      // Its code page 932 bytes (0xC3 0xBD) would read as UTF-8 "ý" in a file that holds
      // nothing else beyond ASCII.
      {"bytes that would read as UTF-8", "[vendor]\r\nname=x\r\n", "[vendor]\nname=x\n", "ﾃｽ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Profile profile;
    // The old value is what makes the file code page 932. SetString replaces it, so in the second
    // row the new value is the only text left beyond ASCII.
    profile.Parse(std::string("[router_info]\r\nconnect_domain=") + kUserCp932 + "\r\n" + c.rest);
    ASSERT_EQ(profile.encoding(), Profile::Encoding::Cp932);
    ASSERT_TRUE(profile.SetString("router_info", "connect_domain", c.value));
    const std::string saved = profile.Serialize();
    EXPECT_EQ(saved, "[router_info]\nconnect_domain=" + c.value + "\n" + c.restAfter);
    Profile reread;
    reread.Parse(saved);
    EXPECT_EQ(reread.encoding(), Profile::Encoding::Utf8);
    EXPECT_EQ(reread.GetString("router_info", "connect_domain"), c.value);
  }
}

TEST(ProfileTest, WritesKeepEverythingElse) {
  Profile profile;
  profile.Parse(kWindowsFile);
  EXPECT_TRUE(profile.SetString("application_info", "reload_cycle", "1"));
  EXPECT_TRUE(profile.SetString("application_info", "app_keep_task", "0"));
  EXPECT_TRUE(profile.SetString("router_info", "connect_rt_pw", "enc1:x"));
  EXPECT_TRUE(profile.SetString("new_section", "k", "v"));
  // The changed line keeps its own spelling, RELOAD_CYCLE, and the duplicate below it keeps 40000.
  // app_keep_task goes after the last entry of the first matching section, before the blank line
  // that ends it, and not into the later duplicate, where a lookup would not find it. A new
  // section is added at the end after a blank line. The byte order mark is dropped and CRLF
  // becomes LF.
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
  // Each text would be read back as something else: the first value would add a connect_rt_pw line
  // of its own, and the section would close its bracket early and open [t]. The value with a NUL
  // is given its length because a plain literal would stop after "a".
  const std::pair<const char*, std::string> cases[] = {
      {"value", "a\nconnect_rt_pw=x"},
      {"value", "a\rb"},
      {"value", std::string("a\0b", 3)},
      {"key", "k\nx"},
      {"section", "s]\n[t"},
  };
  // Puts the bad text in one of the three places and harmless text in the other two, so a refusal
  // can have only one cause.
  for (const auto& [where, text] : cases) {
    Profile profile;
    profile.Parse("[s]\nk=old\n");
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
  // A missing file is a result of its own and not a failure: the profile can be filled and saved,
  // and Save makes the folders that are not there yet.
  ASSERT_EQ(profile.Load(path), Profile::LoadResult::Missing);
  profile.SetString("s", "k", "v");
  ASSERT_TRUE(profile.Save(path));
  EXPECT_EQ(ReadFile(path), "[s]\nk=v\n");
  EXPECT_EQ(test::ModeOf(path), 0600);
  EXPECT_EQ(test::ModeOf(home.Path("config/KorvoWiMaxTool")), 0700);
  // Just the one name, so no temporary file is left next to the settings.
  EXPECT_EQ(FilesIn(home.Path("config/KorvoWiMaxTool")),
            std::vector<std::string>{"KorvoWiMaxTool.ini"});

  Profile again;
  ASSERT_EQ(again.Load(path), Profile::LoadResult::Loaded);
  EXPECT_EQ(again.GetString("S", "K"), "v");
}

TEST(ProfileTest, UnreadableFileIsAFailureNotAnEmptyProfile) {
  TempHome home;
  // A folder under the file's name cannot be read as a file even by root, whom permission bits
  // would not stop.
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
  // A fourth entry would be the temporary of a failed save.
  EXPECT_EQ(FilesIn(home.root()).size(), 3u);  // home, blocker, target.ini: no temporaries
}

TEST(ProfileTest, FullDiskLeavesTheOldFile) {
  TempHome home;
  std::string path = home.Path("settings.ini");
  WriteFile(path, "[s]\nk=old\n");
  Profile profile;
  // Far more than the limit of 4096 bytes below, so the save cannot complete before it is reached.
  profile.Parse("[s]\nk=" + std::string(64 * 1024, 'x') + "\n");

  // The file size limit makes write() fail as a full disk does; in a child, so the limit
  // does not reach the test's own output.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default SIGXFSZ kills the process. Ignored, it lets write() return an error (EFBIG),
    // which Save then has to handle.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    // _exit skips the destructors of the parent's objects, the rest of the test run and the
    // flushing of copied output buffers. The exit status carries the result of Save.
    _exit(profile.Save(path) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Fails if a signal ended the child, which would say nothing about what Save returned.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadFile(path), "[s]\nk=old\n");
  EXPECT_EQ(FilesIn(home.root()).size(), 2u);  // home and settings.ini
}

TEST(ProfileTest, SaveRemovesTemporariesThatKilledSavesLeftBehind) {
  TempHome home;
  const std::string path = home.Path("settings.ini");
  // A temporary is named after its file: a dot, the file name, another dot and six characters.
  const std::string stale = home.Path(".settings.ini.AbC123");   // an old killed save
  const std::string recent = home.Path(".settings.ini.XyZ789");  // maybe a save running now
  const std::string other = home.Path(".other.ini.AbC123");      // another file's
  for (const std::string& file : {stale, recent, other}) WriteFile(file, "k=sealed\n");
  // An hour is old enough to count as abandoned. The test fixes no exact limit, only that a file
  // just written is spared.
  const time_t old = time(nullptr) - 3600;
  // `other` is made as old as `stale`, so only its name can save it.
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
  // Mode 0500 allows the folder to be read and entered but no file to be created in it. The
  // settings file itself could still be opened for writing, so Save must report failure and not
  // fall back to overwriting it in place.
  chmod(dir.c_str(), 0500);
  Profile profile;
  profile.Parse("[s]\nk=new\n");
  EXPECT_FALSE(profile.Save(dir + "/settings.ini"));
  EXPECT_EQ(ReadFile(dir + "/settings.ini"), "[s]\nk=old\n");
}

}  // namespace
}  // namespace korvo
