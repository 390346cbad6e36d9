// The settings store under abuse: saves killed half-way, files damaged or made by hand, key
// files left open to others, and passwords that must never show in the clear.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "settings/app_settings.h"
#include "settings/password_protection.h"
#include "settings/profile.h"
#include "settings/support/temp_home.h"

namespace korvo {
namespace {

using test::Exists;
using test::ModeOf;
using test::ReadFile;
using test::TempHome;
using test::WriteFile;

using namespace std::string_literals;

// LoadSettings gets this desktop size. A window position missing from the file falls back to half
// of it, 960 and 540, which the damaged-file cases rely on.
constexpr int32_t kDesktopWidth = 1920;
constexpr int32_t kDesktopHeight = 1080;

// Fills exactly the eight fields that SameSavedValues compares; `startup` goes into both
// app_startup and app_keep_task. The other fields keep the defaults of AppSettings.
AppSettings Values(int32_t cycle, int32_t x, int32_t y, int32_t startup, const std::string& domain,
                   const std::string& password) {
  AppSettings s;
  s.app_version = "2.1.2";
  s.reload_cycle = cycle;
  s.window_pos_x = x;
  s.window_pos_y = y;
  s.app_startup = startup;
  s.app_keep_task = startup;
  s.connect_domain = domain;
  s.connect_rt_pw = password;
  return s;
}

// Compares only what Values sets. A field added to one of the two functions belongs in the other
// as well, or a wrong value in it goes unnoticed by the tests below.
bool SameSavedValues(const AppSettings& a, const AppSettings& b) {
  return a.app_version == b.app_version && a.reload_cycle == b.reload_cycle &&
         a.window_pos_x == b.window_pos_x && a.window_pos_y == b.window_pos_y &&
         a.app_startup == b.app_startup && a.app_keep_task == b.app_keep_task &&
         a.connect_domain == b.connect_domain && a.connect_rt_pw == b.connect_rt_pw;
}

// Text for failure messages. It shows the password as it is, so it is meant for the made-up values
// of these tests only.
std::string Describe(const AppSettings& s) {
  return "reload_cycle=" + std::to_string(s.reload_cycle) +
         " window=" + std::to_string(s.window_pos_x) + "," + std::to_string(s.window_pos_y) +
         " startup=" + std::to_string(s.app_startup) + " domain=" + s.connect_domain +
         " password=" + std::string(s.connect_rt_pw.view());
}

// Every file below `dir` (none when it does not exist).
std::vector<std::filesystem::path> FilesBelow(const std::string& dir) {
  std::vector<std::filesystem::path> files;
  // With an error code the iterator does not throw: a folder that does not exist gives the end
  // iterator at once, so the loop is skipped and the list is empty.
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec)) files.push_back(it->path());
  }
  return files;
}

// Starts a child that runs `work` until it is killed, kills it with SIGKILL after `delayUs`
// and reaps it.
void KillWhileRunning(const std::function<void()>& work, useconds_t delayUs) {
  // The assertions here end only this helper, not the test that called it. A caller that goes on
  // to use the result therefore checks HasFatalFailure() first.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    work();
    // _exit leaves out the exit handlers and the flushing of stdio buffers copied from the parent,
    // which would otherwise run or print twice.
    _exit(0);
  }
  if (delayUs > 0) usleep(delayUs);
  // Work that finished early is no problem: until waitpid the dead child keeps its process number,
  // so the signal cannot hit another process. The status is not looked at, so finished and killed
  // children count alike.
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
}

class SettingsRobustnessTest : public testing::Test {
 protected:
  TempHome home_;  // before files_, which is made from it
  SettingsFiles files_ = SettingsFiles::ForUser(kProgramBaseName, home_.env());

  // Reads from disk on each call and keeps nothing between calls, so a test sees what the last
  // save, or a killed one, really left there.
  AppSettings Load() { return LoadSettings(files_, kDesktopWidth, kDesktopHeight); }
  std::string KeyDir() const { return std::filesystem::path(files_.keyPath).parent_path(); }
  std::string ProfileDir() const { return std::filesystem::path(files_.profilePath).parent_path(); }
};

TEST_F(SettingsRobustnessTest, SaveKilledAtAnyMomentLeavesOldOrNewValues) {
  // The two sets differ in every compared field except app_version, so a file holding some values
  // of one and some of the other matches neither.
  const AppSettings oldValues = Values(20000, -100, 40, 0, "korvo.setup", "Old-Secret-1");
  const AppSettings newValues = Values(35000, 800, -7, 1, "192.168.0.1:8080", "New-Secret-22");
  ASSERT_TRUE(SaveSettings(files_, oldValues));

  // The child keeps replacing one set by the other, so it dies in every phase of a save:
  // reading the old file, sealing the password, writing, flushing, renaming.
  const auto saveForever = [&] {
    for (;;) {
      SaveSettings(files_, newValues);
      SaveSettings(files_, oldValues);
    }
  };
  for (useconds_t round = 0; round < 200; ++round) {
    // Spreads the kills over 0 to 5999 microseconds: round 15 waits 5955, round 16 waits 6352 %
    // 6000 = 352. As 397 and 6000 share no factor, the 200 rounds have 200 different delays.
    KillWhileRunning(saveForever, (round * 397) % 6000);
    if (HasFatalFailure()) return;
    const AppSettings loaded = Load();
    // Nothing is reset between rounds, so each child starts from what the killed one before it
    // left, including any leftover files.
    ASSERT_TRUE(SameSavedValues(loaded, oldValues) || SameSavedValues(loaded, newValues))
        << "round " << round << ": " << Describe(loaded);
    ASSERT_EQ(ModeOf(files_.profilePath), 0600) << "round " << round;
  }
  // Whatever a killed save left behind, the next one works and reads back.
  ASSERT_TRUE(SaveSettings(files_, newValues));
  EXPECT_TRUE(SameSavedValues(Load(), newValues));
}

TEST_F(SettingsRobustnessTest, KeyCreationKilledAtAnyMomentLeavesNoUnusableKey) {
  const AppSettings values = Values(20000, 1, 2, 0, "korvo.setup", "First-Secret");
  for (useconds_t round = 0; round < 100; ++round) {
    // Without a key file the save in the child has to create one, which is the step to be
    // interrupted. The settings file goes too, since its password was sealed with the key just
    // removed.
    std::filesystem::remove_all(KeyDir());
    std::filesystem::remove(files_.profilePath);
    // One save rather than a loop, because only the first save creates the key. The delays run
    // below 3000 microseconds: round 56 waits 2968, round 57 waits 3021 % 3000 = 21.
    KillWhileRunning([&] { SaveSettings(files_, values); }, (round * 53) % 3000);
    if (HasFatalFailure()) return;
    // Either there is no key yet, or a whole one: a later save may make or use it.
    ASSERT_TRUE(SaveSettings(files_, values)) << "round " << round;
    // Reading the password back shows that the key on disk is the one it was sealed with; a
    // successful save alone would not show that.
    ASSERT_EQ(Load().connect_rt_pw, "First-Secret") << "round " << round;
  }
}

TEST_F(SettingsRobustnessTest, DamagedFilesLoadWithoutHarm) {
  // All digits, so as a number it is well formed and merely far out of range, and as a password it
  // is only far too long.
  const std::string tenMegabytes(10 * 1024 * 1024, '7');
  struct Case {
    const char* name;
    std::string file;
    std::function<void(const AppSettings&)> check;
  };
  // Some literals are split after an escape, because the next character would join it: \0 before
  // 34 would become \034, and \x28 before 5 would become \x285. The s suffix keeps the NUL bytes,
  // where a plain char pointer would end the string at the first one.
  const Case cases[] = {
      {"garbage", "\x01\x02 no sections here\n==\n[\n]]]\n;;\n=x\nreload_cycle=5\n",
       [](const AppSettings& s) {
         // The file's reload_cycle=5 stands under no valid section header, so it is not found and
         // the default stays.
         EXPECT_EQ(s.reload_cycle, 20000);
         EXPECT_EQ(s.window_pos_x, kDesktopWidth / 2);
         EXPECT_EQ(s.connect_domain, "korvo.setup");
         EXPECT_EQ(s.connect_rt_pw, "");
       }},
      {"huge number",
       "[application_info]\nreload_cycle=" + tenMegabytes + "\nwindow_pos_x=-" + tenMegabytes +
           "\napp_startup=1\n",
       [](const AppSettings& s) {
         // A number out of range is held at the nearest limit; it neither wraps round nor falls
         // back to the default.
         EXPECT_EQ(s.reload_cycle, INT32_MAX);
         EXPECT_EQ(s.window_pos_x, INT32_MIN);
         EXPECT_EQ(s.app_startup, 1) << "keys after the long lines still read";
       }},
      {"huge password",
       "[router_info]\nconnect_rt_pw=enc1:" + tenMegabytes + "\nconnect_pass=" + tenMegabytes +
           "\nconnect_domain=10.0.0.1\n",
       [](const AppSettings& s) {
         EXPECT_EQ(s.connect_rt_pw, "");
         EXPECT_EQ(s.connect_pass, "");
         EXPECT_EQ(s.connect_domain, "10.0.0.1");
       }},
      {"huge line without a key", "[application_info]\n" + tenMegabytes + "\nreload_cycle=9\n",
       [](const AppSettings& s) { EXPECT_EQ(s.reload_cycle, 9); }},
      {"duplicate keys and sections",
       "[application_info]\nreload_cycle=1000\nRELOAD_CYCLE=2000\nreload_cycle=3000\n"
       "[Application_Info]\nreload_cycle=4000\nwindow_pos_y=5\n",
       [](const AppSettings& s) {
         // 1000 wins over 2000, 3000 and 4000. window_pos_y=5 stands only in the second section,
         // so it is not found and the default 540 is used.
         EXPECT_EQ(s.reload_cycle, 1000) << "the first key of the first section";
         EXPECT_EQ(s.window_pos_y, kDesktopHeight / 2) << "a later section with the name is unseen";
       }},
      {"NUL bytes",
       "[application_info]\nreload_cycle=12\0"s + "34\napp_startup=\0"s +
           "1\n"
           "[router_info]\nconnect_rt_pw=enc1:\0"s +
           "AAAA\n",
       [](const AppSettings& s) {
         // The value ends at the NUL: 12, NUL, 34 reads as 12, and a value that begins with the
         // NUL reads as 0.
         EXPECT_EQ(s.reload_cycle, 12);
         EXPECT_EQ(s.app_startup, 0);
         EXPECT_EQ(s.connect_rt_pw, "");
       }},
      {"marked twice", "\xEF\xBB\xBF\xEF\xBB\xBF[router_info]\nconnect_user=someone\n",
       [](const AppSettings& s) {
         // One byte order mark may lead the file, but the second stays in front of the bracket.
         // connect_user then belongs to no section and keeps its default.
         EXPECT_EQ(s.connect_user, "quiet-fawn") << "the first line is no section header";
       }},
      {"neither UTF-8 nor code page 932",
       "\xFF\xFD[application_info]\nreload_cycle=\xC3\x28"
       "5\n"
       "[router_info]\nconnect_rt_pw=\xE2\x82\n[application_info]\n"
       "window_pos_x=\xF0\x9F\x98\n",
       [](const AppSettings& s) {
         EXPECT_EQ(s.reload_cycle, 20000) << "the section header is not one";
         EXPECT_EQ(s.connect_rt_pw, "");
         // This section header is intact, so the key is found. A value without digits gives 0,
         // whereas a missing key would give 960.
         EXPECT_EQ(s.window_pos_x, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(files_.profilePath, c.file);
    c.check(Load());
    // A save over the damaged file succeeds and its values read back.
    const AppSettings values = Values(42000, 3, 4, 1, "korvo.setup", "After-Damage");
    // The key file stays from case to case: the first save here creates it and the later ones use
    // it again.
    EXPECT_TRUE(SaveSettings(files_, values));
    EXPECT_TRUE(SameSavedValues(Load(), values)) << Describe(Load());
  }
}

TEST_F(SettingsRobustnessTest, SavesKeepTheFilesPrivate) {
  const mode_t savedMask = umask(0);  // nothing may depend on the user's mask
  const AppSettings values = Values(20000, 5, 6, 0, "korvo.setup", "Private-1");
  // The first pass creates the folders, the key and the settings file; the later ones replace a
  // settings file and use a key that already exist. Both ways must give the same modes.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(SaveSettings(files_, values));
    EXPECT_EQ(ModeOf(files_.profilePath), 0600);
    EXPECT_EQ(ModeOf(ProfileDir()), 0700);
    EXPECT_EQ(ModeOf(files_.keyPath), 0600);
    EXPECT_EQ(ModeOf(KeyDir()), 0700);
  }
  // A settings file someone opened up is private again after the next save.
  chmod(files_.profilePath.c_str(), 0644);
  ASSERT_TRUE(SaveSettings(files_, values));
  EXPECT_EQ(ModeOf(files_.profilePath), 0600);
  umask(savedMask);
}

TEST_F(SettingsRobustnessTest, KeyOpenToOthersIsRefusedAndNoNewKeyIsMade) {
  const AppSettings first = Values(20000, 0, 0, 0, "korvo.setup", "Kept-Secret");
  ASSERT_TRUE(SaveSettings(files_, first));
  // Reads the sealed text itself through Profile. Load could not serve for the comparison, as it
  // gives an empty password once the key is refused.
  const std::string storedBefore = [&] {
    Profile profile;
    profile.Load(files_.profilePath);
    return profile.GetString("router_info", "connect_rt_pw").value_or("");
  }();
  const std::string keyBefore = ReadFile(files_.keyPath);

  // Read access for group and others, for the group alone, for others alone, and read and write
  // for the group: each is enough for a refusal. The trace prints the mode in decimal, so 0644
  // appears as 420.
  for (mode_t mode : {0644, 0640, 0604, 0660}) {
    SCOPED_TRACE(mode);
    chmod(files_.keyPath.c_str(), mode);
    EXPECT_EQ(Load().connect_rt_pw, "") << "a password sealed with an exposed key is not used";

    AppSettings changed = first;
    changed.connect_rt_pw = "New-Secret";
    changed.reload_cycle = 30000;
    // False does not mean that nothing was written: only the password is held back. A new key in
    // place of the refused one would make the password already stored impossible to open.
    EXPECT_FALSE(SaveSettings(files_, changed));
    Profile profile;
    profile.Load(files_.profilePath);
    EXPECT_EQ(profile.GetString("router_info", "connect_rt_pw"), storedBefore);
    EXPECT_EQ(profile.GetString("application_info", "reload_cycle"), "30000")
        << "the other values are still saved";
    EXPECT_EQ(ReadFile(files_.keyPath), keyBefore);
    EXPECT_EQ(ModeOf(files_.keyPath), static_cast<int>(mode)) << "the user's file is left alone";
    EXPECT_EQ(FilesBelow(KeyDir()).size(), 1u) << "no new key beside it";
  }
  chmod(files_.keyPath.c_str(), 0600);
  // With the mode put right the old password opens again, so neither the key nor the sealed text
  // was changed by the four failed saves.
  EXPECT_EQ(Load().connect_rt_pw, "Kept-Secret");
}

TEST_F(SettingsRobustnessTest, PasswordsNeverAppearInTheClear) {
  const std::string password = "Clear-Text-Secret-77";
  const std::string legacyOnly = "Legacy-Pass-5";
  WriteFile(files_.profilePath,
            "[router_info]\nconnect_rt_pw=" + *ScramblePassword(legacyOnly) + "\n");

  // The capture spans every load and save below, and the child forked later inherits the
  // redirected output. The values are compared only after the capture has ended, so that failure
  // messages are not swallowed by it.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const AppSettings loaded = Load();
  ASSERT_TRUE(SaveSettings(files_, loaded));  // the legacy form is replaced by the sealed one
  ASSERT_TRUE(SaveSettings(files_, Values(20000, 0, 0, 0, "korvo.setup", password)));
  const AppSettings reloaded = Load();
  // A killed save leaves its temporary file behind; that must not hold the password either.
  KillWhileRunning(
      [&] {
        for (;;) SaveSettings(files_, Values(20000, 0, 0, 0, "korvo.setup", password));
      },
      2000);
  const std::string output =
      testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_EQ(loaded.connect_rt_pw, legacyOnly);
  EXPECT_EQ(reloaded.connect_rt_pw, password);

  EXPECT_EQ(output.find(password), std::string::npos);
  EXPECT_EQ(output.find(legacyOnly), std::string::npos);
  std::vector<std::filesystem::path> files = FilesBelow(ProfileDir());
  for (const auto& f : FilesBelow(KeyDir())) files.push_back(f);
  // With no files the loop below would pass without having searched anything.
  ASSERT_FALSE(files.empty());
  for (const auto& f : files) {
    const std::string content = ReadFile(f);
    EXPECT_EQ(content.find(password), std::string::npos) << f;
    EXPECT_EQ(content.find(legacyOnly), std::string::npos) << f;
  }
  EXPECT_EQ(ReadFile(files_.profilePath).find(*ScramblePassword(password)), std::string::npos)
      << "not in the legacy form either";
}

}  // namespace
}  // namespace korvo
