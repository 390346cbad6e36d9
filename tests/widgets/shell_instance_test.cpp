// The built program as separate processes: one instance per user, "/cleanup", a lock left by
// an instance that was killed, the end through a signal of the session, the start-up entry.
// The window runs offscreen (or on a virtual display with a tray) against the router
// simulator.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <csignal>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "support/window_harness.h"
#include "tools/router-sim/router_simulator.h"

namespace korvo {
namespace {

using test::ProcessUntil;

const QString kProgram = QStringLiteral(KORVO_BINARY_DIR "/app/KorvoWiMaxTool");

class ShellProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureApplication();
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << "build KorvoWiMaxTool first";
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir().mkpath(Path("run")));
    QFile::setPermissions(Path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(router.Start());
    WriteSettings("");
  }

  // The router and the maker's host are the simulator: no name is ever looked up.
  void WriteSettings(const std::string& application) {
    const std::string host = router.hostText();
    Write(kSettings, "[application_info]\n" + application + "[router_info]\nconnect_domain=" +
                         host + "\nrouter_host=" + host + "\nmaker_host=" + host + "\n");
  }

  std::string Read(const QString& relative) const {
    QFile file(Path(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
  }

  void TearDown() override {
    for (auto& process : processes) {
      if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(10000);
      }
    }
  }

  QString Path(const QString& relative) const { return home.filePath(relative); }

  void Write(const QString& relative, const std::string& text) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Path(relative)).path()));
    QFile file(Path(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
  }

  QProcessEnvironment Environment(const QString& platform = QStringLiteral("offscreen")) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path("run"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Path("config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), Path("data"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), Path("state"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("korvo.instance.info=true"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // No session bus (the runtime folder has none either): the user's keyring stays out of
    // reach, and the key is the key file.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    if (display.isEmpty()) {
      env.remove(QStringLiteral("DISPLAY"));
    } else {
      env.insert(QStringLiteral("DISPLAY"), display);
    }
    return env;
  }

  QProcess& Start(const QStringList& arguments,
                  const QString& platform = QStringLiteral("offscreen")) {
    processes.push_back(std::make_unique<QProcess>());
    QProcess& process = *processes.back();
    process.setProcessEnvironment(Environment(platform));
    process.start(kProgram, arguments);
    EXPECT_TRUE(process.waitForStarted(10000));
    return process;
  }

  // Started and holding the instance lock (its first line is the holder's process id); a
  // later start then finds it, even before it listens.
  QProcess& StartFirst() {
    QProcess& first = Start({});
    const QByteArray pid = QByteArray::number(first.processId());
    EXPECT_TRUE(ProcessUntil([&] {
      QFile lock(Path("run/KorvoWiMaxTool.lock"));
      const bool held = lock.open(QIODevice::ReadOnly) && lock.readLine().trimmed() == pid;
      return held || first.state() == QProcess::NotRunning;
    }));
    EXPECT_EQ(first.state(), QProcess::Running);
    return first;
  }

  static bool Finished(QProcess& process) {
    return ProcessUntil([&] { return process.state() == QProcess::NotRunning; });
  }

  static bool Said(QProcess& process, const char* text) {
    QByteArray all;
    return ProcessUntil([&] {
             all += process.readAllStandardError();
             return all.contains(text) || process.state() == QProcess::NotRunning;
           }) &&
           all.contains(text);
  }

  static constexpr const char* kSettings = "config/KorvoWiMaxTool/KorvoWiMaxTool.ini";

  QTemporaryDir home;
  sim::RouterSimulator router;
  QString display;  // not empty: the X display the program opens its window on
  std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(ShellProcessTest, SecondStartShowsTheFirstWindowAndEndsAlsoWithCleanup) {
  // The first keeps a start-up entry of its own, which the second's cleanup must not touch.
  WriteSettings("app_startup=1\n");
  QProcess& first = StartFirst();
  ASSERT_TRUE(ProcessUntil([&] { return QFileInfo::exists(Path("run/KorvoWiMaxTool.socket")); }));
  ASSERT_TRUE(ProcessUntil([&] {
    return Read("config/autostart/KorvoWiMaxTool.desktop").find("Exec=") != std::string::npos;
  }));
  struct stat info {};
  ASSERT_EQ(stat(QFile::encodeName(Path("run/KorvoWiMaxTool.socket")).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 077, 0u);  // only this user may connect

  // However long the first has run, its lock holds.
  const QByteArray lock = QFile::encodeName(Path("run/KorvoWiMaxTool.lock"));
  struct timeval old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  ASSERT_EQ(utimes(lock.constData(), old), 0);

  for (const QStringList& arguments : {QStringList{}, QStringList{QStringLiteral("/cleanup")}}) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    QProcess& second = Start(arguments);
    ASSERT_TRUE(Finished(second));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(second.readAllStandardOutput(), QByteArray());
    EXPECT_TRUE(Said(first, "show request"));
    EXPECT_EQ(first.state(), QProcess::Running);
  }
  // The cleanup of the second start deleted nothing.
  EXPECT_TRUE(QFile::exists(Path("config/KorvoWiMaxTool/KorvoWiMaxTool.ini")));
  EXPECT_TRUE(QFile::exists(Path("config/autostart/KorvoWiMaxTool.desktop")));
}

TEST_F(ShellProcessTest, LockOfAKilledInstanceDoesNotBlockTheNextStart) {
  QProcess& crashed = StartFirst();
  crashed.kill();
  ASSERT_TRUE(Finished(crashed));
  ASSERT_TRUE(QFile::exists(Path("run/KorvoWiMaxTool.lock")));  // left behind

  QProcess& next = StartFirst();
  QProcess& second = Start({});
  ASSERT_TRUE(Finished(second));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(Said(next, "show request"));
  EXPECT_EQ(next.state(), QProcess::Running);
}

TEST_F(ShellProcessTest, SessionEndSignalSavesTheSettingsAndEndsWithStatusZero) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    WriteSettings("");
    QProcess& program = StartFirst();
    // Its show request answered: the program is in its event loop, which offscreen is the
    // box that says the notification area is missing. The session's end closes it too.
    QProcess& second = Start({});
    ASSERT_TRUE(Finished(second));
    ASSERT_TRUE(Said(program, "show request"));

    ASSERT_EQ(kill(static_cast<pid_t>(program.processId()), signal), 0);
    ASSERT_TRUE(Finished(program));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const std::string saved = Read(kSettings);
    EXPECT_NE(saved.find("window_pos_x="), std::string::npos) << saved;
    EXPECT_NE(saved.find("connect_domain=" + router.hostText() + "\n"), std::string::npos) << saved;
  }
}

// On a display with a notification area the window opens at once, and its layout tick makes
// the start-up entry follow app_startup; SIGTERM then ends it as the exit command does.
TEST_F(ShellProcessTest, StartupEntryFollowsTheSettingOnADesktopWithATray) {
  for (const char* tool : {"Xvfb", "trayer", "xdotool"}) {
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
      GTEST_SKIP() << tool << " is not installed";
    }
  }
  // A display of its own, reachable only through its local socket; its number on stdout.
  processes.push_back(std::make_unique<QProcess>());
  QProcess& xvfb = *processes.back();
  xvfb.start(QStringLiteral("Xvfb"),
             {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
              QStringLiteral("0"), QStringLiteral("800x600x24"), QStringLiteral("-nolisten"),
              QStringLiteral("tcp")});
  ASSERT_TRUE(
      ProcessUntil([&] { return xvfb.canReadLine() || xvfb.state() == QProcess::NotRunning; }));
  ASSERT_TRUE(xvfb.canReadLine()) << "Xvfb did not start";
  display = QLatin1Char(':') + QString::fromLatin1(xvfb.readLine().trimmed());

  const auto runOnDisplay = [this](const QString& tool, const QStringList& arguments) {
    processes.push_back(std::make_unique<QProcess>());
    QProcess& process = *processes.back();
    process.setProcessEnvironment(Environment(QStringLiteral("xcb")));
    process.start(tool, arguments);
    return &process;
  };
  runOnDisplay(QStringLiteral("trayer"),
               {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--widthtype"),
                QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("120")});
  // A window found by xdotool on the display (its exit status is 0 then).
  const auto found = [this](const QStringList& search) {
    QProcess xdotool;
    xdotool.setProcessEnvironment(Environment(QStringLiteral("xcb")));
    xdotool.start(QStringLiteral("xdotool"), QStringList{QStringLiteral("search")} + search);
    return xdotool.waitForFinished(10000) && xdotool.exitStatus() == QProcess::NormalExit &&
           xdotool.exitCode() == 0;
  };
  ASSERT_TRUE(ProcessUntil([&] {
    return found({QStringLiteral("--class"), QStringLiteral("trayer")});
  })) << "trayer did not start";

  const QString entry = QStringLiteral("config/autostart/KorvoWiMaxTool.desktop");
  const std::string exec =
      "Exec=\"" + QFileInfo(kProgram).canonicalFilePath().toStdString() + "\"\n";
  for (const bool startup : {true, false}) {
    SCOPED_TRACE(startup ? "app_startup=1" : "app_startup=0");
    WriteSettings(startup ? "app_startup=1\n" : "app_startup=0\n");
    if (startup) {
      QFile::remove(Path(entry));
    } else {
      Write(entry, "[Desktop Entry]\n");  // left by an earlier start
    }
    QProcess& program = Start({}, QStringLiteral("xcb"));
    ASSERT_TRUE(ProcessUntil([&] {
      return found({QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                    QStringLiteral("^Korvo WiMAX Tool$")}) ||
             program.state() == QProcess::NotRunning;
    }));
    ASSERT_EQ(program.state(), QProcess::Running);
    EXPECT_TRUE(ProcessUntil([&] {
      return startup ? Read(entry).find(exec) != std::string::npos : !QFile::exists(Path(entry));
    })) << Read(entry);

    ASSERT_EQ(kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(Finished(program));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_NE(Read(kSettings).find("window_pos_x="), std::string::npos);
    // The entry is the layout's doing alone: the end leaves it as it was.
    EXPECT_EQ(QFile::exists(Path(entry)), startup);
  }
}

TEST_F(ShellProcessTest, CleanupDeletesItsThreeFilesAndNothingElse) {
  struct Case {
    QStringList arguments;
    QString settingsFile;  // the one it deletes
  };
  const Case cases[] = {
      {{QStringLiteral("/cleanup")}, QStringLiteral("config/KorvoWiMaxTool/KorvoWiMaxTool.ini")},
      {{QStringLiteral("--settings"), Path("elsewhere/mine.ini"), QStringLiteral("extra"),
        QStringLiteral("/cleanup")},
       QStringLiteral("elsewhere/mine.ini")},
  };
  const QStringList kept = {
      QStringLiteral("config/KorvoWiMaxTool/notes.txt"),
      QStringLiteral("config/autostart/other.desktop"),
      QStringLiteral("data/KorvoWiMaxTool/other.key"),
      QStringLiteral("config/KorvoWiMaxTool/KorvoWiMaxTool.ini.bak"),
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const QStringList deleted = {c.settingsFile, QStringLiteral("data/KorvoWiMaxTool/secret.key"),
                                 QStringLiteral("config/autostart/KorvoWiMaxTool.desktop")};
    for (const QString& file : deleted + kept) Write(file, "x\n");
    if (c.settingsFile != QStringLiteral("config/KorvoWiMaxTool/KorvoWiMaxTool.ini")) {
      // The default settings file is not the one named: it stays.
      Write("config/KorvoWiMaxTool/KorvoWiMaxTool.ini", "[router_info]\n");
    }

    // No display and no window system: the cleanup needs neither, and it waits for no
    // input although its standard input stays open. With no session bus there is no keyring
    // to clear; the key is the key file.
    QProcess& cleanup = Start(c.arguments, QStringLiteral("no-such-platform"));
    ASSERT_TRUE(Finished(cleanup));
    EXPECT_EQ(cleanup.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cleanup.exitCode(), 0);
    EXPECT_EQ(cleanup.readAllStandardOutput(), QByteArray());
    EXPECT_EQ(cleanup.readAllStandardError(), QByteArray());

    for (const QString& file : deleted)
      EXPECT_FALSE(QFile::exists(Path(file))) << file.toStdString();
    for (const QString& file : kept) EXPECT_TRUE(QFile::exists(Path(file))) << file.toStdString();
    if (c.settingsFile != QStringLiteral("config/KorvoWiMaxTool/KorvoWiMaxTool.ini")) {
      EXPECT_TRUE(QFile::exists(Path("config/KorvoWiMaxTool/KorvoWiMaxTool.ini")));
    }
  }
  // Nothing there to delete is no error either.
  QProcess& again = Start({QStringLiteral("/cleanup")}, QStringLiteral("no-such-platform"));
  ASSERT_TRUE(Finished(again));
  EXPECT_EQ(again.exitCode(), 0);
}

}  // namespace
}  // namespace korvo
