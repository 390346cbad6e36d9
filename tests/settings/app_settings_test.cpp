/*
 * Checks how settings are loaded from and saved to a real file in a temporary home. Tests put
 * bytes in the profile or save settings, then look at the result in two ways: Load() gives the
 * values after defaults, decoding and password opening, while Stored() gives the text under one
 * key. The profile and the password key file are the shared state; each test gets a fresh fixture,
 * but the cases of a loop inside one test share a home. A recurring rule is that a save which
 * refuses one value returns false and still writes the others. The last test exercises the number
 * parser alone, without files.
 */
#include "settings/app_settings.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <vector>

#include "base/windows_text.h"
#include "settings/password_protection.h"
#include "settings/profile.h"
#include "settings/support/temp_home.h"

namespace korvo {
namespace {

using test::ReadFile;
using test::TempHome;
using test::WriteFile;

// The default window position is half of this size, so the expected 960 and 540 change with these
// two numbers.
constexpr int32_t kDesktopWidth = 1920;
constexpr int32_t kDesktopHeight = 1080;

class AppSettingsTest : public testing::Test {
 protected:
  TempHome home_;  // before files_, which is made from it
  SettingsFiles files_ = SettingsFiles::ForUser(kProgramBaseName, home_.env());

  AppSettings Load() { return LoadSettings(files_, kDesktopWidth, kDesktopHeight); }
  // Reads the key through Profile, without the defaults and the password handling of LoadSettings.
  // "<missing>" tells an absent key from one stored with an empty text, a difference several tests
  // rest on.
  std::string Stored(std::string_view section, std::string_view key) {
    Profile profile;
    profile.Load(files_.profilePath);
    return profile.GetString(section, key).value_or("<missing>");
  }
};

TEST_F(AppSettingsTest, MissingFileGivesTheDefaults) {
  AppSettings s = Load();
  EXPECT_EQ(s.app_version, "");
  EXPECT_EQ(s.reload_cycle, 20000);
  // The middle of the desktop passed by Load(): 1920 / 2 and 1080 / 2.
  EXPECT_EQ(s.window_pos_x, 960);
  EXPECT_EQ(s.window_pos_y, 540);
  EXPECT_EQ(s.app_startup, 0);
  EXPECT_EQ(s.app_keep_task, 0);
  EXPECT_EQ(s.connect_domain, "korvo.setup");
  EXPECT_EQ(s.connect_user, "quiet-fawn");
  EXPECT_EQ(s.connect_pass, "quiet-fawn");
  EXPECT_EQ(s.connect_rt_pw, "");
  EXPECT_EQ(s.router_host, "korvo.setup");
  EXPECT_EQ(s.maker_host, "www.pellmont.jp");
  EXPECT_FALSE(test::Exists(files_.profilePath)) << "loading writes nothing";
}

TEST_F(AppSettingsTest, StoredTextsReadByTheirRules) {
  struct Case {
    // The whole text of the settings file; keys it leaves out take their defaults.
    std::string file;
    std::function<void(const AppSettings&)> check;
  };
  // Numbers come first. An absent or empty key gives the default 20000, while a text without
  // leading digits counts as 0. "12abc" gives the digits before the first letter, and a number too
  // large stops at INT32_MAX.
  const Case cases[] = {
      {"", [](const AppSettings& s) { EXPECT_EQ(s.reload_cycle, 20000); }},
      {"[application_info]\nreload_cycle=\n",
       [](const AppSettings& s) { EXPECT_EQ(s.reload_cycle, 20000); }},
      {"[application_info]\nreload_cycle=fast\n",
       [](const AppSettings& s) { EXPECT_EQ(s.reload_cycle, 0); }},
      {"[application_info]\nreload_cycle=12abc\n",
       [](const AppSettings& s) { EXPECT_EQ(s.reload_cycle, 12); }},
      {"[application_info]\nreload_cycle=99999999999\n",
       [](const AppSettings& s) { EXPECT_EQ(s.reload_cycle, INT32_MAX); }},
      {"[application_info]\nwindow_pos_x=-99999999999\nwindow_pos_y=+7\n",
       [](const AppSettings& s) {
         // Clamping works at the lower end too, and a plus sign is accepted.
         EXPECT_EQ(s.window_pos_x, INT32_MIN);
         EXPECT_EQ(s.window_pos_y, 7);
       }},
      {"[application_info]\nwindow_pos_x=-100\nwindow_pos_y=-\napp_startup=1\n",
       [](const AppSettings& s) {
         EXPECT_EQ(s.window_pos_x, -100);
         // A lone "-" is a text without digits, so it gives 0 and not the default of 540.
         EXPECT_EQ(s.window_pos_y, 0);
         EXPECT_EQ(s.app_startup, 1);
       }},
      {"[router_info]\nconnect_domain=\n",
       [](const AppSettings& s) {
         // An empty connect_domain is a value of its own and is not replaced by the default;
         // StatusHost turns it into "no host set".
         EXPECT_EQ(s.connect_domain, "");
         EXPECT_EQ(StatusHost(s), std::nullopt);
       }},
      {"[router_info]\nconnect_domain=192.168.0.1:8080\n",
       [](const AppSettings& s) { EXPECT_EQ(StatusHost(s), "192.168.0.1:8080"); }},
      {"[router_info]\nconnect_user=\nconnect_pass=\n",
       [](const AppSettings& s) {
         // Unlike the domain, an empty user or password falls back to the built-in one.
         EXPECT_EQ(s.connect_user, "quiet-fawn");
         EXPECT_EQ(s.connect_pass, "quiet-fawn");
       }},
      {"[router_info]\nconnect_user=alice\nconnect_pass=wjHG\n",
       [](const AppSettings& s) {
         EXPECT_EQ(s.connect_user, "alice");
         // A value without the "enc1:" prefix is taken as the legacy form and decoded, not used as
         // it stands.
         EXPECT_EQ(s.connect_pass, "abc");
       }},
      {"[router_info]\nconnect_pass=enc1:nonsense\nconnect_rt_pw=not base64\n",
       [](const AppSettings& s) {
         // A stored password that cannot be opened reads as empty. It does not fall back to the
         // built-in value, as an empty connect_pass does.
         EXPECT_EQ(s.connect_pass, "");
         EXPECT_EQ(s.connect_rt_pw, "");
       }},
      {"[router_info]\nrouter_host=127.0.0.1:4000\nmaker_host=127.0.0.1:4001\n",
       [](const AppSettings& s) {
         EXPECT_EQ(s.router_host, "127.0.0.1:4000");
         EXPECT_EQ(s.maker_host, "127.0.0.1:4001");
         // The three hosts are independent: setting the other two leaves connect_domain at its
         // default.
         EXPECT_EQ(s.connect_domain, "korvo.setup");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    WriteFile(files_.profilePath, c.file);
    c.check(Load());
  }
}

// Compares the short read with the full one instead of with fixed texts, so the two must agree on
// defaults as well. The last file covers an empty value and one of blanks only.
TEST_F(AppSettingsTest, RouterHostsAloneReadAsTheWholeLoadDoes) {
  for (const char* file :
       {"", "[router_info]\nrouter_host=127.0.0.1:4000\nmaker_host=127.0.0.1:4001\n",
        "[router_info]\nrouter_host=\nmaker_host=  \n"}) {
    SCOPED_TRACE(file);
    WriteFile(files_.profilePath, file);
    const RouterHosts hosts = LoadRouterHosts(files_);
    const AppSettings all = Load();
    EXPECT_EQ(hosts.router_host, all.router_host);
    EXPECT_EQ(hosts.maker_host, all.maker_host);
  }
}

// An empty app_language can mean "never picked" or "picked, then set back". Only the presence of
// the key in the file tells the two apart, so the test looks at Stored() as well as at the loaded
// value.
TEST_F(AppSettingsTest, TheLanguageIsWrittenOnlyOnceItWasPicked) {
  // Never picked: a save writes no key for it.
  AppSettings s = Load();
  EXPECT_EQ(s.app_language, "");
  ASSERT_TRUE(SaveSettings(files_, s));
  EXPECT_EQ(Stored("application_info", "app_language"), "<missing>");
  EXPECT_EQ(LoadLanguageSetting(files_), "");

  // Picked, then back to following the desktop: written, then kept empty.
  for (const char* picked : {"en", "ja", ""}) {
    SCOPED_TRACE(picked);
    // The empty text must come last: by then the key holds "ja", and the save has to overwrite it
    // instead of leaving it out.
    s.app_language = picked;
    ASSERT_TRUE(SaveSettings(files_, s));
    EXPECT_EQ(Stored("application_info", "app_language"), picked);
    EXPECT_EQ(Load().app_language, picked);
    EXPECT_EQ(LoadLanguageSetting(files_), picked);
  }
  // Read as written, whatever it says; the start decides what it means.
  WriteFile(files_.profilePath, "[application_info]\napp_language=fr\n");
  EXPECT_EQ(LoadLanguageSetting(files_), "fr");
  EXPECT_EQ(Load().app_language, "fr");
}

// Gives the fields values other than their defaults, so that a key the save forgot would show up
// as a default when read back.
TEST_F(AppSettingsTest, SavedValuesReadBack) {
  AppSettings s = Load();
  s.app_version = "2.1.2";
  s.reload_cycle = 5000;
  s.window_pos_x = -100;
  s.window_pos_y = -100;
  s.app_startup = 1;
  s.app_keep_task = 1;
  s.connect_domain = "";
  s.connect_rt_pw = "Secret-99";
  ASSERT_TRUE(SaveSettings(files_, s));

  EXPECT_EQ(Stored("application_info", "window_pos_x"), "-100");
  // The key must be present and empty. If it were left out, the next load would give "korvo.setup"
  // again.
  EXPECT_EQ(Stored("router_info", "connect_domain"), "");
  std::string text = ReadFile(files_.profilePath);
  // The plain password may appear nowhere in the file, not just be absent from its own key.
  EXPECT_EQ(text.find("Secret-99"), std::string::npos);
  EXPECT_TRUE(Stored("router_info", "connect_rt_pw").starts_with("enc1:"));
  // The save does not add these keys. A file without them goes on following the built-in values,
  // even if those change.
  for (const char* unwritten : {"connect_user", "connect_pass", "router_host", "maker_host"}) {
    EXPECT_EQ(Stored("router_info", unwritten), "<missing>") << unwritten;
  }
  // Only the owner may read or write the file.
  EXPECT_EQ(test::ModeOf(files_.profilePath), 0600);

  AppSettings back = Load();
  EXPECT_EQ(back.app_version, "2.1.2");
  EXPECT_EQ(back.reload_cycle, 5000);
  EXPECT_EQ(back.window_pos_x, -100);
  EXPECT_EQ(back.window_pos_y, -100);
  EXPECT_EQ(back.app_startup, 1);
  EXPECT_EQ(back.app_keep_task, 1);
  EXPECT_EQ(back.connect_domain, "");
  EXPECT_EQ(back.connect_rt_pw, "Secret-99");
}

TEST_F(AppSettingsTest, WindowsFileKeepsItsOtherContents) {
  // One file with many peculiarities: a UTF-8 mark, CRLF line ends, a comment, a key in other
  // capitals, a key given twice, a password in the legacy form and a section the program does not
  // know.
  WriteFile(files_.profilePath,
            "\xEF\xBB\xBF[application_info]\r\n"
            "; written by version 2.1.2\r\n"
            "App_Version=2.1.2\r\n"
            "reload_cycle=30000\r\n"
            "reload_cycle=40000\r\n"
            "\r\n"
            "[router_info]\r\n"
            "connect_domain=192.168.0.1\r\n"
            "connect_user=alice\r\n"
            "connect_rt_pw=prLGOco6Wpxy\r\n"
            "router_host=127.0.0.1:4000\r\n"
            "\r\n"
            "[vendor]\r\n"
            "anything=kept\r\n");
  AppSettings s = Load();
  // Stored as "App_Version", so key names match without regard to case.
  EXPECT_EQ(s.app_version, "2.1.2");
  // Of two lines with the same key the first one counts: 30000, not 40000.
  EXPECT_EQ(s.reload_cycle, 30000);
  EXPECT_EQ(s.connect_rt_pw, "Secret-99");  // legacy form

  ASSERT_TRUE(SaveSettings(files_, s));
  std::string text = ReadFile(files_.profilePath);
  // Saving turns the line ends into LF and drops the UTF-8 mark.
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_FALSE(text.starts_with("\xEF\xBB\xBF"));
  // The save edits the known lines in place. The second reload_cycle line stays although it is
  // never used, and App_Version keeps its capitals.
  for (const char* kept :
       {"; written by version 2.1.2\n", "App_Version=2.1.2\n", "reload_cycle=40000\n",
        "connect_user=alice\n", "router_host=127.0.0.1:4000\n", "[vendor]\nanything=kept\n"}) {
    EXPECT_NE(text.find(kept), std::string::npos) << kept;
  }
  EXPECT_EQ(text.find("prLGOco6Wpxy"), std::string::npos) << "the legacy form is replaced";
  // The password was not changed, yet saving it moves it to the new form. Reading it back below
  // shows that the text survived the change.
  EXPECT_TRUE(Stored("router_info", "connect_rt_pw").starts_with("enc1:"));
  EXPECT_EQ(Load().connect_rt_pw, "Secret-99");
}

// The Windows version writes its file in the ANSI code page (932), or in UTF-16LE when the
// file starts with its mark; its profile functions take one pair of quotes off a value.
constexpr char kUserCp932[] = "\x83\x86\x81\x5B\x83\x55";  // ユーザ
constexpr char kCommentCp932[] =
    "; \x83\x8B\x81\x5B\x83\x5E\x82\xCC\x90\xDD\x92\xE8";  // ; ルータの設定

// The mark holds no zero byte, so a plain literal can carry it. The encoded text does hold zero
// bytes and has to stay a std::string throughout.
std::string Utf16Le(std::string_view text) {
  return "\xFF\xFE" + EncodeUtf16(text, false).value();
}

// Each case holds the bytes of a file in one encoding or quoting style, and its check expects
// UTF-8 without the quotes, whatever the file used.
TEST_F(AppSettingsTest, FilesOfTheWindowsVersionReadAsWindowsReadsThem) {
  const std::string utf16Text =
      "[application_info]\r\nreload_cycle=5000\r\nwindow_pos_x=-100\r\n"
      "[router_info]\r\nconnect_domain='192.168.0.1'\r\nconnect_user=ユーザ\r\n"
      "connect_rt_pw=prLGOco6Wpxy\r\n";
  struct Case {
    // Shown in the trace instead of the file, whose bytes may not be printable.
    const char* name;
    std::string file;
    std::function<void(const AppSettings&)> check;
  };
  const Case cases[] = {
      {"code page 932",
       std::string(kCommentCp932) + "\r\n[router_info]\r\nconnect_user=" + kUserCp932 +
           "\r\nconnect_domain=\"127.0.0.1:8080\"\r\n",
       [](const AppSettings& s) {
         EXPECT_EQ(s.connect_user, "ユーザ") << "sent to the router as UTF-8";
         // The quotes are gone before the host is used; left on, they would become part of the
         // address.
         EXPECT_EQ(StatusHost(s), "127.0.0.1:8080");
       }},
      {"UTF-16LE with its mark", Utf16Le(utf16Text),
       [](const AppSettings& s) {
         EXPECT_EQ(s.reload_cycle, 5000);
         EXPECT_EQ(s.window_pos_x, -100);
         // Single quotes come off as well, here after the conversion from UTF-16.
         EXPECT_EQ(s.connect_domain, "192.168.0.1");
         EXPECT_EQ(s.connect_user, "ユーザ");
         EXPECT_EQ(s.connect_rt_pw, "Secret-99");
       }},
      {"quoted values, both kinds",
       "[application_info]\napp_version=\"2.1.2\"\nreload_cycle='30000'\n"
       "[router_info]\nconnect_user='alice'\nrouter_host=\"127.0.0.1:4000\"\n",
       [](const AppSettings& s) {
         EXPECT_EQ(s.app_version, "2.1.2");
         // The quotes must go before the number is parsed: "'30000'" does not start with a digit
         // and would otherwise give 0.
         EXPECT_EQ(s.reload_cycle, 30000);
         EXPECT_EQ(s.connect_user, "alice");
         EXPECT_EQ(s.router_host, "127.0.0.1:4000");
       }},
      {"quotes around nothing", "[router_info]\nconnect_user=\"\"\nconnect_domain=''\n",
       [](const AppSettings& s) {
         EXPECT_EQ(s.connect_user, "quiet-fawn") << "empty: the built-in value";
         EXPECT_EQ(StatusHost(s), std::nullopt) << "empty: the well-known host";
       }},
      {"code page 932 with sequences it does not hold",
       "[application_info]\nreload_cycle=7000\n[router_info]\nconnect_user=a\x81\n"
       "connect_domain=\x85\x40\n",
       [](const AppSettings& s) {
         EXPECT_EQ(s.reload_cycle, 7000);
         // The byte 81 begins a two-byte character, but the line end after it is not swallowed as
         // its second half; otherwise the connect_domain line would be lost.
         EXPECT_EQ(s.connect_user, "a\uFFFD");
         // 85 40 has the shape of a pair but stands for no character. The two bytes together give
         // one replacement character.
         EXPECT_EQ(s.connect_domain, "\uFFFD");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(files_.profilePath, c.file);
    c.check(Load());
  }
}

// Changes a few values in a file that is not UTF-8 and checks both sides: untouched lines keep
// their bytes apart from the line ends, and new text is written so that it reads back.
TEST_F(AppSettingsTest, SavingAWindowsFileKeepsItsEncodingAndEverythingElse) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> kept;  // byte for byte
    // What the saved file must begin with. The UTF-16 mark stays, since the text after it could
    // not be recognised without it, whereas a UTF-8 mark is dropped.
    std::string start;
  };
  const Case cases[] = {
      {"code page 932",
       std::string(kCommentCp932) + "\r\n[application_info]\r\nreload_cycle=30000\r\n" +
           "[router_info]\r\nconnect_user=" + kUserCp932 + "\r\n[vendor]\r\nbroken=\x81\r\n",
       {std::string(kCommentCp932) + "\n", std::string("connect_user=") + kUserCp932 + "\n",
        "[vendor]\nbroken=\x81\n"},
       kCommentCp932},
      {"UTF-16LE",
       Utf16Le("; ルータの設定\r\n[application_info]\r\nreload_cycle=30000\r\n"
               "[router_info]\r\nconnect_user=ユーザ\r\n[vendor]\r\nname=設定\r\n"),
       {EncodeUtf16("; ルータの設定\n", false).value(),
        EncodeUtf16("connect_user=ユーザ\n", false).value(),
        EncodeUtf16("[vendor]\nname=設定\n", false).value()},
       "\xFF\xFE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(files_.profilePath, c.file);
    AppSettings s = Load();
    EXPECT_EQ(s.connect_user, "ユーザ");
    s.reload_cycle = 5000;
    // Japanese text under a key the file does not have yet, so the save must encode a new line in
    // the file's own encoding.
    s.connect_domain = "ルータ";
    s.connect_rt_pw = "Secret-99";
    ASSERT_TRUE(SaveSettings(files_, s));

    const std::string saved = ReadFile(files_.profilePath);
    EXPECT_TRUE(saved.starts_with(c.start));
    for (const std::string& kept : c.kept) {
      EXPECT_NE(saved.find(kept), std::string::npos) << kept;
    }
    AppSettings back = Load();
    EXPECT_EQ(back.reload_cycle, 5000);
    EXPECT_EQ(back.connect_domain, "ルータ");
    EXPECT_EQ(back.connect_user, "ユーザ");
    EXPECT_EQ(back.connect_rt_pw, "Secret-99");
  }
}

// The limit is 64 UTF-16 units, neither bytes nor characters. The 64 kana take 192 bytes in UTF-8
// and pass. The 33 emoji take only 132 bytes, but they are 33 * 2 = 66 units and are refused.
TEST_F(AppSettingsTest, OverlongPasswordKeepsTheOldValue) {
  struct Case {
    std::string password;
    bool saved;
  };
  std::string kana;
  for (int i = 0; i < 64; ++i) kana += "あ";
  std::string emoji;
  for (int i = 0; i < 33; ++i) emoji += "\U0001F600";  // two UTF-16 units each
  const Case cases[] = {
      {std::string(64, 'a'), true},
      {std::string(65, 'a'), false},
      {kana, true},
      {emoji, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password.size());
    AppSettings s = Load();
    // Every case first stores a password that is known to fit, so that a refusal has an old value
    // to keep.
    s.connect_rt_pw = "old-password";
    ASSERT_TRUE(SaveSettings(files_, s));
    std::string oldStored = Stored("router_info", "connect_rt_pw");

    s.connect_rt_pw = c.password;
    s.reload_cycle = 1234;
    // A refused password makes the save report failure, but it does not stop the other keys, as
    // the next check shows.
    EXPECT_EQ(static_cast<bool>(SaveSettings(files_, s)), c.saved);
    EXPECT_EQ(Stored("application_info", "reload_cycle"), "1234") << "other keys are written";
    EXPECT_EQ(Load().connect_rt_pw, c.saved ? c.password : "old-password");
    if (!c.saved) {
      // Compares the stored text itself: the old entry must be left alone, not merely still open
      // to the same password.
      EXPECT_EQ(Stored("router_info", "connect_rt_pw"), oldStored);
    }
  }
}

TEST_F(AppSettingsTest, RefusedKeyLeavesThePasswordUnwritten) {
  AppSettings s = Load();
  s.connect_rt_pw = "first";
  ASSERT_TRUE(SaveSettings(files_, s));
  std::string oldStored = Stored("router_info", "connect_rt_pw");
  // A key file that others can read is refused, both for opening and for storing passwords.
  ASSERT_EQ(chmod(files_.keyPath.c_str(), 0644), 0);
  std::string key = ReadFile(files_.keyPath);

  EXPECT_EQ(Load().connect_rt_pw, "");
  s.connect_rt_pw = "second";
  s.window_pos_x = 42;
  // There is a new password and no key to store it with, so the save fails; window_pos_x is
  // written all the same.
  EXPECT_FALSE(SaveSettings(files_, s));
  EXPECT_EQ(Stored("router_info", "connect_rt_pw"), oldStored);
  EXPECT_EQ(Stored("application_info", "window_pos_x"), "42");
  // The refused key must not be replaced by a new one, which could not open the password already
  // stored.
  EXPECT_EQ(ReadFile(files_.keyPath), key);
}

TEST_F(AppSettingsTest, MissingKeyLeavesThePasswordEmpty) {
  AppSettings s = Load();
  s.connect_rt_pw = "Secret-99";
  ASSERT_TRUE(SaveSettings(files_, s));
  ASSERT_EQ(unlink(files_.keyPath.c_str()), 0);
  EXPECT_EQ(Load().connect_rt_pw, "");
  // Loading must not create a key; a fresh one could not open the stored password anyway.
  EXPECT_FALSE(test::Exists(files_.keyPath));
}

// The program saves at its end even when it could not open the stored password; the empty
// text that reading gave must not replace it, or a key that is back next time opens nothing.
TEST_F(AppSettingsTest, PasswordThatCannotBeOpenedSurvivesASave) {
  const std::string aside = home_.Path("key-aside");
  const struct {
    const char* what;
    // `disable` makes the key unusable and `restore` brings back the same key, so the stored text
    // must open again afterwards.
    std::function<void()> disable;
    std::function<void()> restore;
  } cases[] = {
      {"key open to others", [&] { chmod(files_.keyPath.c_str(), 0644); },
       [&] { chmod(files_.keyPath.c_str(), 0600); }},
      {"key file gone", [&] { rename(files_.keyPath.c_str(), aside.c_str()); },
       [&] { rename(aside.c_str(), files_.keyPath.c_str()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AppSettings s = Load();
    // Set anew in each case, because the previous one ends with an empty password in the same
    // home.
    s.connect_rt_pw = "Kept-Secret";
    ASSERT_TRUE(SaveSettings(files_, s));
    const std::string stored = Stored("router_info", "connect_rt_pw");

    c.disable();
    AppSettings unopened = Load();
    EXPECT_EQ(unopened.connect_rt_pw, "");
    unopened.window_pos_x = 7;
    // This save succeeds, unlike the one with a refused key and a new password: an empty password
    // after a failed opening asks for nothing to be stored.
    EXPECT_TRUE(SaveSettings(files_, unopened));
    EXPECT_EQ(Stored("router_info", "connect_rt_pw"), stored);
    EXPECT_EQ(Stored("application_info", "window_pos_x"), "7");
    c.restore();
    EXPECT_EQ(Load().connect_rt_pw, "Kept-Secret");

    // Once another password has replaced it, an empty one is saved as usual.
    unopened.connect_rt_pw = "Other-Secret";
    // The key is back by now, so this password can be stored. The settings object is still the one
    // from the failed load, and that must no longer shield the stored text when the password is
    // cleared next.
    ASSERT_TRUE(SaveSettings(files_, unopened));
    unopened.connect_rt_pw.clear();
    ASSERT_TRUE(SaveSettings(files_, unopened));
    EXPECT_EQ(Stored("router_info", "connect_rt_pw"), "");
  }
}

TEST_F(AppSettingsTest, ValueThatWouldBreakTheFileIsNotWritten) {
  AppSettings s = Load();
  s.connect_domain = "192.168.0.1";
  ASSERT_TRUE(SaveSettings(files_, s));
  // Written as it is, the line break would end the value and put a second line into the file,
  // which would then read as a connect_rt_pw key.
  s.connect_domain = "evil\nconnect_rt_pw=x";
  s.reload_cycle = 777;
  // The value is refused, not shortened or cleaned: the old domain stays, and reload_cycle is
  // still saved.
  EXPECT_FALSE(SaveSettings(files_, s));
  EXPECT_EQ(Stored("router_info", "connect_domain"), "192.168.0.1");
  EXPECT_EQ(Stored("application_info", "reload_cycle"), "777");
}

TEST_F(AppSettingsTest, SaveReplacesTheFileOnce) {
  AppSettings s = Load();
  s.connect_rt_pw = "Secret-99";
  ASSERT_TRUE(SaveSettings(files_, s));  // folder and key exist from here on

  // IN_NONBLOCK ends the read loop below: once the queued events are used up, read returns -1
  // instead of waiting for more.
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::string dir = files_.profilePath.substr(0, files_.profilePath.rfind('/'));
  // A rename onto the settings file appears as IN_MOVED_TO with the final name. The folder has to
  // exist already, which is why a first save comes before the watch.
  ASSERT_GE(inotify_add_watch(fd, dir.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
  ASSERT_TRUE(SaveSettings(files_, s));

  int replacements = 0;
  // The buffer is read through inotify_event pointers, so it needs the alignment of that type.
  alignas(inotify_event) char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) {
    for (char* p = buffer; p < buffer + n;) {
      auto* event = reinterpret_cast<inotify_event*>(p);
      // An event with len 0 carries no name, so len is tested before the name is read.
      if ((event->mask & IN_MOVED_TO) && event->len &&
          std::string(event->name) == "KorvoWiMaxTool.ini") {
        ++replacements;
      }
      // Events vary in length: the fixed part is followed by len bytes of padded name. With 16
      // fixed bytes and a len of 32 the next event starts 48 bytes on.
      p += sizeof(inotify_event) + event->len;
    }
  }
  close(fd);
  // The password and the other keys must arrive in a single replacement, so that no reader finds a
  // file with only some of them.
  EXPECT_EQ(replacements, 1);
}

TEST_F(AppSettingsTest, UnreadableFileIsNotOverwritten) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  WriteFile(files_.profilePath, "[vendor]\nanything=kept\n");
  // Write permission without read permission. The save cannot learn what else the file holds, so
  // it must fail instead of replacing the [vendor] section with its own keys.
  chmod(files_.profilePath.c_str(), 0200);
  EXPECT_FALSE(SaveSettings(files_, Load()));
  // Readable again, so that the test itself can compare the contents.
  chmod(files_.profilePath.c_str(), 0600);
  EXPECT_EQ(ReadFile(files_.profilePath), "[vendor]\nanything=kept\n");
}

// The rule is leading blanks, one optional sign, then digits up to the first other character, with
// the result held within int32_t. "--1" gives 0 because the second sign is no digit. The 23-digit
// number would not fit 64 bits either, so clamping after a plain 64-bit sum would not be enough.
// An empty text gives 0 here; the default for an empty key comes from the loader.
TEST(ParseStoredNumberTest, FollowsTheDecimalRule) {
  const std::pair<const char*, int32_t> cases[] = {
      {"0", 0},
      {"20000", 20000},
      {"-100", -100},
      {"+5", 5},
      {"007", 7},
      {"12abc", 12},
      {"abc", 0},
      {"-", 0},
      {"", 0},
      {" 42", 42},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN},
      {"99999999999999999999999", INT32_MAX},
      {"--1", 0},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseStoredNumber(text), value) << text;
}

}  // namespace
}  // namespace korvo
