// What the program makes of its arguments, and where it keeps its instance lock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <filesystem>

#include "app/tessel3_app.h"

namespace korvo {
namespace {

// Arguments are compared whole and with case, and one match anywhere is enough. Near misses such
// as "/cleanupx" or "-cleanup" are passed over without an error, so a misspelt cleanup is an
// ordinary start.
TEST(ShellArguments, CleanupOnlyAsAWholeArgumentSpelledExactly) {
  struct Case {
    std::vector<std::string> arguments;
    bool cleanup;
  };
  const Case cases[] = {
      {{}, false},
      {{"/cleanup"}, true},
      {{"first", "/cleanup", "last"}, true},
      {{"/cleanup", "/cleanup"}, true},
      {{"/CLEANUP"}, false},
      {{"/Cleanup"}, false},
      {{"-cleanup"}, false},
      {{"cleanup"}, false},
      {{"/cleanupx"}, false},
      {{"/cleanup "}, false},
      {{" /cleanup"}, false},
      {{"\"/cleanup\""}, false},
      {{"/cleanup /cleanup"}, false},  // one argument holding a blank
      {{""}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.cleanup, c.cleanup);
    EXPECT_EQ(line.error, "");
    // Cleanup sets none of the other options; settingsPath counts as true when it holds a value.
    EXPECT_FALSE(line.help || line.version || line.settingsPath);
  }
}

// The value of --settings may follow as the next argument or after "=". A missing or empty value
// is an error and leaves the path unset, as does an unknown option with two dashes.
TEST(ShellArguments, HelpVersionAndSettingsFile) {
  // A relative path is expected to be joined to this folder: "conf/c.ini" becomes here +
  // "/conf/c.ini".
  const std::string here = std::filesystem::current_path().string();
  struct Case {
    std::vector<std::string> arguments;
    bool help;
    bool version;
    std::optional<std::string> settingsPath;
    bool error;
  };
  const Case cases[] = {
      {{"--help"}, true, false, std::nullopt, false},
      {{"-h"}, true, false, std::nullopt, false},
      {{"--version"}, false, true, std::nullopt, false},
      {{"--settings", "/srv/a.ini"}, false, false, "/srv/a.ini", false},
      {{"--settings=/srv/b.ini"}, false, false, "/srv/b.ini", false},
      // Made absolute, so it stays the same file whatever happens later.
      {{"--settings", "conf/c.ini"}, false, false, here + "/conf/c.ini", false},
      {{"--settings", "/cleanup"}, false, false, "/cleanup", false},  // a file named so
      {{"--settings"}, false, false, std::nullopt, true},
      {{"--settings="}, false, false, std::nullopt, true},
      {{"--settings", ""}, false, false, std::nullopt, true},
      {{"--verbose"}, false, false, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.help, c.help);
    EXPECT_EQ(line.version, c.version);
    EXPECT_EQ(line.settingsPath, c.settingsPath);
    // Only whether there is an error is compared; its wording is free to change.
    EXPECT_EQ(!line.error.empty(), c.error) << line.error;
    // This holds for "--settings /cleanup" as well: the option takes the next argument as its
    // value, so it is not looked at again as a command.
    EXPECT_FALSE(line.cleanup);
  }
  EXPECT_NE(UsageText("KorvoWiMaxTool").find("--settings FILE"), std::string::npos);
}

// Moves TMPDIR into a fresh folder for each test, so the fallback folder never lands in the real
// temporary folder. The environment belongs to the whole process, so both variables are put back
// afterwards. temp is created before SetUp changes TMPDIR and so lies outside its own path.
class RuntimeDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp.isValid());
    savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
  }
  void TearDown() override {
    Restore("XDG_RUNTIME_DIR", savedRuntime);
    Restore("TMPDIR", savedTmp);
  }
  // qgetenv gives a null array for an unset variable and an empty one for a variable set to
  // nothing. Testing isNull rather than isEmpty keeps the two apart, so an unset variable does not
  // come back as an empty one.
  static void Restore(const char* name, const QByteArray& value) {
    if (value.isNull()) {
      qunsetenv(name);
    } else {
      qputenv(name, value);
    }
  }
  // The path the program should fall back to, named after the effective user: for user id 1000 it
  // ends in "/KorvoWiMaxTool-1000".
  QString Fallback() const {
    return temp.path() + QStringLiteral("/KorvoWiMaxTool-") + QString::number(geteuid());
  }

  QTemporaryDir temp;
  QByteArray savedRuntime;
  QByteArray savedTmp;
};

TEST_F(RuntimeDirectoryTest, UsesTheRuntimeFolderWhenItIsSet) {
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(temp.path()));
  EXPECT_EQ(SingleInstance::RuntimeDirectory(QStringLiteral("KorvoWiMaxTool")), temp.path());
  // Made after the variable is set. The paths can be read without calling Acquire.
  SingleInstance instance(QStringLiteral("KorvoWiMaxTool"));
  EXPECT_EQ(instance.lockPath(), temp.path() + QStringLiteral("/KorvoWiMaxTool.lock"));
  EXPECT_EQ(instance.socketPath(), temp.path() + QStringLiteral("/KorvoWiMaxTool.socket"));
}

// An empty, a relative and an unset XDG_RUNTIME_DIR all lead to the same fallback. The first round
// finds no folder and has it created; the later rounds must accept the one already there.
TEST_F(RuntimeDirectoryTest, FallbackIsAPrivateFolderOfTheUsersOwn) {
  // The list type is spelled out because it cannot be deduced from string literals mixed with
  // nullptr, which stands for an unset variable.
  for (const char* runtime : std::initializer_list<const char*>{"", "relative/run", nullptr}) {
    SCOPED_TRACE(runtime == nullptr ? "unset" : runtime);
    if (runtime == nullptr) {
      qunsetenv("XDG_RUNTIME_DIR");
    } else {
      qputenv("XDG_RUNTIME_DIR", runtime);
    }
    const QString folder = SingleInstance::RuntimeDirectory(QStringLiteral("KorvoWiMaxTool"));
    EXPECT_EQ(folder, Fallback());
    struct stat info {};
    // lstat does not follow links, so a link to a folder would fail the check below instead of
    // passing as its target.
    ASSERT_EQ(lstat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask drops the file type bits and leaves the permissions, which must be for the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
}

TEST_F(RuntimeDirectoryTest, FallbackThatOthersCanEnterOrThatIsALinkIsRefused) {
  qunsetenv("XDG_RUNTIME_DIR");
  const QByteArray fallback = QFile::encodeName(Fallback());
  ASSERT_EQ(mkdir(fallback.constData(), 0755), 0);
  // mkdir is subject to the umask: under 077 the folder would come out as 0700 and be accepted.
  // chmod sets the open mode for certain.
  ASSERT_EQ(chmod(fallback.constData(), 0755), 0);
  EXPECT_EQ(SingleInstance::RuntimeDirectory(QStringLiteral("KorvoWiMaxTool")), QString());
  SingleInstance open(QStringLiteral("KorvoWiMaxTool"));
  // Without a folder for the lock, Acquire reports Unavailable.
  EXPECT_EQ(open.Acquire(), SingleInstance::Claim::Unavailable);

  ASSERT_EQ(rmdir(fallback.constData()), 0);
  const QByteArray elsewhere = QFile::encodeName(temp.path() + QStringLiteral("/elsewhere"));
  // The link's target is itself a private folder of this user, so only the link can be the reason
  // for the refusal.
  ASSERT_EQ(mkdir(elsewhere.constData(), 0700), 0);
  ASSERT_EQ(symlink(elsewhere.constData(), fallback.constData()), 0);
  EXPECT_EQ(SingleInstance::RuntimeDirectory(QStringLiteral("KorvoWiMaxTool")), QString());
}

}  // namespace
}  // namespace korvo
