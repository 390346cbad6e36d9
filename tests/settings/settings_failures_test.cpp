// What the settings layer tells when it cannot do its work: why a stored password cannot be
// opened and where its key was looked for, why a save failed, and the key temporaries a
// killed key creation leaves behind.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "settings/app_settings.h"
#include "settings/atomic_file.h"
#include "settings/key_store.h"
#include "settings/profile.h"
#include "settings/support/temp_home.h"

namespace korvo {
namespace {

using test::Exists;
using test::ReadFile;
using test::TempHome;
using test::WriteFile;

constexpr uid_t kNobody = 65534;

class SettingsFailuresTest : public testing::Test {
 protected:
  void TearDown() override { SetWriteFaultForTesting(nullptr); }

  AppSettings Load() { return LoadSettings(files_, 1920, 1080); }
  std::string KeyDir() const { return DirectoryOf(files_.keyPath); }
  std::string ProfileDir() const { return DirectoryOf(files_.profilePath); }
  // A saved administrator password, so that the key file exists.
  void SavePassword(const std::string& password) {
    AppSettings s = Load();
    s.connect_rt_pw = password;
    ASSERT_TRUE(SaveSettings(files_, s));
    ASSERT_TRUE(Exists(files_.keyPath));
  }
  std::string Stored(std::string_view key) {
    Profile profile;
    profile.Load(files_.profilePath);
    return profile.GetString("router_info", key).value_or("<missing>");
  }

  TempHome home_;  // before files_, which is made from it
  SettingsFiles files_ = SettingsFiles::ForUser(kProgramBaseName, home_.env());
};

void MakeOld(const std::string& path) {
  const time_t old = time(nullptr) - 3600;
  struct timeval times[2] = {{old, 0}, {old, 0}};
  ASSERT_EQ(lutimes(path.c_str(), times), 0) << path;
}

TEST_F(SettingsFailuresTest, KeyThatCannotBeOpenedIsNamedWithItsPlace) {
  struct Case {
    const char* name;
    std::function<void(const std::string& key)> damage;
    KeyFault fault;
    KeyProblem problem;
  };
  const std::string aside = home_.Path("key-aside");
  const Case cases[] = {
      {"missing", [](const std::string& key) { std::filesystem::remove(key); }, KeyFault::Missing,
       KeyProblem::KeyMissing},
      {"empty", [](const std::string& key) { truncate(key.c_str(), 0); }, KeyFault::Empty,
       KeyProblem::KeyDamaged},
      {"truncated", [](const std::string& key) { truncate(key.c_str(), 31); }, KeyFault::WrongSize,
       KeyProblem::KeyDamaged},
      {"one bit flipped",
       [](const std::string& key) {
         std::string bytes = ReadFile(key);
         bytes[7] = static_cast<char>(bytes[7] ^ 0x10);
         WriteFile(key, bytes);
         chmod(key.c_str(), 0600);
       },
       KeyFault::WrongKey, KeyProblem::WrongKey},
      {"open to others", [](const std::string& key) { chmod(key.c_str(), 0644); },
       KeyFault::OpenToOthers, KeyProblem::KeyRefused},
      {"a symbolic link",
       [&](const std::string& key) {
         std::filesystem::rename(key, aside);
         std::filesystem::create_symlink(aside, key);
       },
       KeyFault::Link, KeyProblem::KeyRefused},
      {"a FIFO",
       [](const std::string& key) {
         std::filesystem::remove(key);
         mkfifo(key.c_str(), 0600);
       },
       KeyFault::NotRegular, KeyProblem::KeyRefused},
      {"a folder",
       [](const std::string& key) {
         std::filesystem::remove(key);
         std::filesystem::create_directory(key);
       },
       KeyFault::Folder, KeyProblem::KeyRefused},
      {"another user's", [](const std::string& key) { chown(key.c_str(), kNobody, kNobody); },
       KeyFault::NotOwned, KeyProblem::KeyRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fault == KeyFault::NotOwned && geteuid() != 0) continue;  // only root can give it away
    std::filesystem::remove_all(KeyDir());
    std::filesystem::remove(aside);
    SavePassword("Kept-Secret");
    if (HasFatalFailure()) return;
    const std::string stored = Stored("connect_rt_pw");
    c.damage(files_.keyPath);

    const AppSettings s = Load();
    EXPECT_EQ(s.connect_rt_pw, "");
    EXPECT_EQ(s.unopenedRtPw, stored) << "kept, for when the key is back";
    EXPECT_EQ(s.rtPwKeyProblem, c.problem);
    EXPECT_EQ(s.rtPwKeyPlace, files_.keyPath);
    const std::string text = DescribeKeyProblem(s.rtPwKeyProblem, s.rtPwKeyPlace);
    EXPECT_NE(text.find(files_.keyPath), std::string::npos) << text;

    // The key store's own finer reason.
    SecretKey key;
    KeyReport report;
    const KeyStatus status = FileKeyStore(files_.keyPath).Load(&key, &report);
    if (c.fault == KeyFault::WrongKey) {
      EXPECT_EQ(status, KeyStatus::Ok);
    } else {
      EXPECT_EQ(report.fault, c.fault);
      EXPECT_EQ(report.place, files_.keyPath);
      EXPECT_EQ(status, c.fault == KeyFault::Missing ? KeyStatus::Missing : KeyStatus::Refused);
    }
  }
}

TEST_F(SettingsFailuresTest, PasswordsThatOpenOrAreDamagedTellSo) {
  SavePassword("Opens-Fine");
  EXPECT_EQ(Load().rtPwKeyProblem, KeyProblem::None);
  EXPECT_EQ(Load().rtPwKeyPlace, "");

  // A value in neither stored form names no key: none was looked at.
  for (const char* damaged : {"not base64!", "enc1:%%%%", "enc1:AAAA"}) {
    SCOPED_TRACE(damaged);
    WriteFile(files_.profilePath, std::string("[router_info]\nconnect_rt_pw=") + damaged + "\n");
    const AppSettings s = Load();
    EXPECT_EQ(s.rtPwKeyProblem, KeyProblem::WrongKey);
    EXPECT_EQ(s.rtPwKeyPlace, "");
    EXPECT_NE(DescribeKeyProblem(s.rtPwKeyProblem, s.rtPwKeyPlace).find("damaged"),
              std::string::npos);
  }
}

TEST_F(SettingsFailuresTest, StaleKeyTemporariesAreSweptWhenAPasswordIsWritten) {
  SavePassword("First");
  const std::string key = ReadFile(files_.keyPath);
  const std::string dir = KeyDir();
  const std::string stale = dir + "/secret.key.AbC123";   // half a never-used key
  const std::string whole = dir + "/secret.key.Qw3rty";   // a whole never-used key
  const std::string linked = dir + "/secret.key.Lnk456";  // the key's own name, left over
  const std::string recent = dir + "/secret.key.XyZ789";  // a creation running now
  const std::string copy = dir + "/secret.key.backup";    // a copy someone made
  const std::string large = dir + "/secret.key.notes1";   // too large for a key
  const std::string other = dir + "/other.key.AbC123";    // not the key's
  WriteFile(stale, key.substr(0, 16));
  WriteFile(whole, std::string(32, 'k'));
  ASSERT_EQ(link(files_.keyPath.c_str(), linked.c_str()), 0);
  WriteFile(recent, key.substr(0, 16));
  WriteFile(copy, key);
  WriteFile(large, std::string(100, 'n'));
  WriteFile(other, key.substr(0, 16));
  for (const std::string& file : {stale, whole, linked, copy, large, other}) MakeOld(file);

  // Reading changes nothing.
  EXPECT_EQ(Load().connect_rt_pw, "First");
  EXPECT_TRUE(Exists(stale));

  SavePassword("Second");
  EXPECT_FALSE(Exists(stale));
  EXPECT_FALSE(Exists(whole));
  EXPECT_FALSE(Exists(linked));
  for (const std::string& kept : {recent, copy, large, other}) EXPECT_TRUE(Exists(kept)) << kept;
  EXPECT_EQ(ReadFile(files_.keyPath), key);
  EXPECT_EQ(Load().connect_rt_pw, "Second");
}

// Faults of one write step at a time, as a full disk, a read-only file system or a refused
// permission give them: the real conditions cannot be made everywhere (root, containers).
int faultError = 0;
WriteStep faultStep = WriteStep::Write;
int Fault(WriteStep step) {
  return step == faultStep ? faultError : 0;
}

TEST_F(SettingsFailuresTest, FailedWriteSaysWhyAndLeavesTheFile) {
  struct Case {
    WriteStep step;
    int error;
    SaveProblem problem;
  };
  const Case cases[] = {
      {WriteStep::Write, ENOSPC, SaveProblem::DiskFull},
      {WriteStep::Write, EDQUOT, SaveProblem::DiskFull},
      {WriteStep::Sync, ENOSPC, SaveProblem::DiskFull},
      {WriteStep::CreateFile, EROFS, SaveProblem::ReadOnly},
      {WriteStep::CreateFile, EACCES, SaveProblem::Permission},
      {WriteStep::Rename, EPERM, SaveProblem::Permission},
      {WriteStep::Sync, EIO, SaveProblem::Other},
  };
  SavePassword("Kept-Secret");
  const std::string before = ReadFile(files_.profilePath);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    faultStep = c.step;
    faultError = c.error;
    SetWriteFaultForTesting(&Fault);
    AppSettings s = Load();
    s.connect_rt_pw = "New-Secret";
    s.reload_cycle = 1234;
    const SaveResult result = SaveSettings(files_, s);
    SetWriteFaultForTesting(nullptr);

    EXPECT_FALSE(result);
    EXPECT_EQ(result.problem, c.problem);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.path, files_.profilePath);
    EXPECT_NE(DescribeSaveResult(result).find(files_.profilePath), std::string::npos);
    EXPECT_EQ(ReadFile(files_.profilePath), before) << "the file is as it was";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ProfileDir()), {}), 1)
        << "no temporary file left";
  }
}

TEST_F(SettingsFailuresTest, ValuesThatCannotBeWrittenAreNamedAndTheRestIsSaved) {
  struct Case {
    const char* name;
    std::function<void(AppSettings&)> change;
    SaveProblem problem;
    KeyProblem keyProblem;
  };
  const Case cases[] = {
      {"password too long", [](AppSettings& s) { s.connect_rt_pw = std::string(65, 'p'); },
       SaveProblem::PasswordTooLong, KeyProblem::None},
      {"a line break in the address",
       [](AppSettings& s) { s.connect_domain = "10.0.0.1\nconnect_rt_pw=x"; },
       SaveProblem::ValueRefused, KeyProblem::None},
      {"key open to others",
       [&](AppSettings& s) {
         chmod(files_.keyPath.c_str(), 0644);
         s.connect_rt_pw = "New-Secret";
       },
       SaveProblem::PasswordNotProtected, KeyProblem::KeyRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(KeyDir());
    SavePassword("Old-Secret");
    if (HasFatalFailure()) return;
    const std::string oldStored = Stored("connect_rt_pw");
    AppSettings s = Load();
    s.window_pos_x = 77;
    c.change(s);
    const SaveResult result = SaveSettings(files_, s);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.problem, c.problem);
    EXPECT_EQ(result.keyProblem, c.keyProblem);
    if (c.keyProblem != KeyProblem::None) {
      EXPECT_EQ(result.keyPlace, files_.keyPath);
    }
    EXPECT_FALSE(DescribeSaveResult(result).empty());
    if (c.problem == SaveProblem::ValueRefused) {
      EXPECT_EQ(Stored("connect_domain"), "korvo.setup");
    } else {
      EXPECT_EQ(Stored("connect_rt_pw"), oldStored) << "the previous stored password stays";
    }
    EXPECT_EQ(Load().window_pos_x, 77) << "the other values are saved";
    chmod(files_.keyPath.c_str(), 0600);
  }
}

TEST_F(SettingsFailuresTest, RealConditionsThatCanBeMadeAnywhere) {
  // The settings path is a folder: it cannot be read, so it is not replaced.
  std::filesystem::create_directories(files_.profilePath);
  SaveResult result = SaveSettings(files_, Load());
  EXPECT_EQ(result.problem, SaveProblem::Unreadable);
  EXPECT_EQ(result.error, EISDIR);
  EXPECT_EQ(result.path, files_.profilePath);
  std::filesystem::remove(files_.profilePath);

  // The key's folder cannot be made (a file is in its place): the password is not saved,
  // the rest is.
  WriteFile(KeyDir(), "in the way");
  AppSettings s = Load();
  s.connect_rt_pw = "Secret";
  s.reload_cycle = 4321;
  result = SaveSettings(files_, s);
  EXPECT_EQ(result.problem, SaveProblem::PasswordNotProtected);
  EXPECT_EQ(result.error, ENOTDIR);
  EXPECT_EQ(result.keyPlace, files_.keyPath);
  EXPECT_EQ(Load().reload_cycle, 4321);
  EXPECT_EQ(Stored("connect_rt_pw"), "<missing>");
}

// Runs `work` in a child and gives its exit status; 125 when the child could not set up.
int InChild(const std::function<int()>& work) {
  const pid_t child = fork();
  if (child == 0) _exit(work());
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

constexpr int kCannotSetUp = 125;

TEST_F(SettingsFailuresTest, RealPermissionRefusal) {
  // The folder and file are readable but not writable by the one who saves.
  SavePassword("Kept");
  const std::string before = ReadFile(files_.profilePath);
  const bool root = geteuid() == 0;
  if (root) {
    // Nobody may read along the way, but not write into the settings folder.
    for (const std::string& dir : {home_.root(), home_.Path("config"), ProfileDir()}) {
      chmod(dir.c_str(), 0755);
    }
    chmod(files_.profilePath.c_str(), 0644);
  } else {
    chmod(ProfileDir().c_str(), 0500);
  }
  AppSettings s = Load();
  s.reload_cycle = 999;
  const int problem = InChild([&] {
    if (root && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      return kCannotSetUp;
    }
    const SaveResult result = SaveSettings(files_, s);
    return result.path == files_.profilePath && result.error == EACCES
               ? static_cast<int>(result.problem)
               : 100;
  });
  chmod(ProfileDir().c_str(), 0700);
  if (problem == kCannotSetUp) GTEST_SKIP() << "cannot become another user here";
  EXPECT_EQ(problem, static_cast<int>(SaveProblem::Permission));
  EXPECT_EQ(ReadFile(files_.profilePath), before);
}

// A full disk and a read-only file system, made real in a mount namespace of a child: a
// tmpfs over the settings folder. Skipped where namespaces may not be made (a container
// without the right); the injected faults above cover the same answers.
TEST_F(SettingsFailuresTest, RealFullDiskAndReadOnlyFileSystem) {
  struct Case {
    const char* name;
    bool readOnly;
    SaveProblem problem;
    int error;
  };
  const Case cases[] = {
      {"full disk", false, SaveProblem::DiskFull, ENOSPC},
      {"read-only file system", true, SaveProblem::ReadOnly, EROFS},
  };
  SavePassword("Kept");  // the key exists, on the disk that is not full
  const std::string dir = ProfileDir();
  AppSettings s = Load();
  s.reload_cycle = 999;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int problem = InChild([&] {
      const uid_t uid = geteuid();
      const gid_t gid = getegid();
      if (unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) return kCannotSetUp;
      if (uid != 0) {
        WriteFile("/proc/self/setgroups", "deny");
        WriteFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1");
        WriteFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
      }
      if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mount("tmpfs", dir.c_str(), "tmpfs", c.readOnly ? MS_RDONLY : 0, "size=16k") != 0) {
        return kCannotSetUp;
      }
      if (!c.readOnly) {
        // Fill it up.
        int fd = open((dir + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const std::string block(4096, 'f');
        while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
        }
        if (fd < 0 || errno != ENOSPC) return kCannotSetUp;
        close(fd);
      }
      const SaveResult result = SaveSettings(files_, s);
      return result.path == files_.profilePath && result.error == c.error
                 ? static_cast<int>(result.problem)
                 : 100 + result.error % 100;
    });
    if (problem == kCannotSetUp) GTEST_SKIP() << "no mount namespace may be made here";
    EXPECT_EQ(problem, static_cast<int>(c.problem));
  }
}

}  // namespace
}  // namespace korvo
