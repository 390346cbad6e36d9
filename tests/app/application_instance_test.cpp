// The built program as separate processes: one instance per user, "/cleanup", a lock left by
// an instance that was killed, the end through a signal of the session, the start-up entry.
// The window runs offscreen (or on a virtual display with a tray) against the router
// simulator.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "support/qt_app.h"
#include "tools/router-sim/router_simulator.h"

namespace korvo {
namespace {

using test::ProcessUntil;

// A connection to the socket at `path`, or -1. A crowded backlog is waited on, boundedly.
int ConnectTo(const QString& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const QByteArray native = QFile::encodeName(path);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (fd < 0 || static_cast<size_t>(native.size()) >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()) + 1);
  const timeval limit{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

const QString kProgram = QStringLiteral(KORVO_BINARY_DIR "/app/KorvoWiMaxTool");

class ApplicationProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureApplication();
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << "build KorvoWiMaxTool first";
    ASSERT_TRUE(home.isValid());
    for (const char* folder : {"run", "tmp"}) {
      ASSERT_TRUE(QDir().mkpath(Path(folder)));
      QFile::setPermissions(Path(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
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
    // The instance's fallback folder, should the runtime folder be unusable.
    env.insert(QStringLiteral("TMPDIR"), Path("tmp"));
    env.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
    env.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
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
                  const QString& platform = QStringLiteral("offscreen"),
                  const std::map<QString, QString>& variables = {}) {
    processes.push_back(std::make_unique<QProcess>());
    QProcess& process = *processes.back();
    QProcessEnvironment env = Environment(platform);
    for (const auto& [name, value] : variables) env.insert(name, value);
    process.setProcessEnvironment(env);
    process.start(kProgram, arguments);
    EXPECT_TRUE(process.waitForStarted(10000));
    return process;
  }

  // Started and holding the instance lock (its first line is the holder's process id); a
  // later start then finds it, even before it listens.
  QProcess& StartFirst(const QString& platform = QStringLiteral("offscreen")) {
    QProcess& first = Start({}, platform);
    EXPECT_TRUE(HoldsTheLock(first));
    EXPECT_EQ(first.state(), QProcess::Running);
    return first;
  }

  // True once `process` holds the lock at `lock` (false when it ended first).
  bool HoldsTheLock(QProcess& process,
                    const QString& lock = QStringLiteral("run/KorvoWiMaxTool.lock")) {
    const QByteArray pid = QByteArray::number(process.processId());
    return ProcessUntil([&] {
             QFile file(Path(lock));
             const bool held = file.open(QIODevice::ReadOnly) && file.readLine().trimmed() == pid;
             return held || process.state() == QProcess::NotRunning;
           }) &&
           process.state() == QProcess::Running;
  }

  // The lock in the fallback folder, relative to the home folder; empty when there is none.
  QString FallbackLock() const {
    const QString folder = QStringLiteral("tmp/KorvoWiMaxTool-%1").arg(geteuid());
    const QStringList locks = QDir(Path(folder)).entryList({QStringLiteral("*.lock")});
    return locks.size() == 1 ? folder + QLatin1Char('/') + locks.first() : QString();
  }

  // A later start that hands itself over to `first` and ends.
  void ExpectHandedOver(QProcess& first, const std::map<QString, QString>& variables = {}) {
    QProcess& later = Start({}, QStringLiteral("offscreen"), variables);
    ASSERT_TRUE(Finished(later));
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later.exitCode(), 0);
    EXPECT_TRUE(Said(first, "show request"));
    EXPECT_EQ(first.state(), QProcess::Running);
  }

  static bool Finished(QProcess& process) {
    return ProcessUntil([&] { return process.state() == QProcess::NotRunning; });
  }

  // True once `process` wrote `text` on its standard error since the last time it was asked.
  static bool Said(QProcess& process, const char* text) {
    QByteArray all;
    return ProcessUntil([&] {
             all += process.readAllStandardError();
             return all.contains(text) || process.state() == QProcess::NotRunning;
           }) &&
           all.contains(text);
  }

  // The descriptor numbers `process` has open.
  static std::vector<int> OpenDescriptors(QProcess& process) {
    std::vector<int> fds;
    const QString folder = QStringLiteral("/proc/%1/fd").arg(process.processId());
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
      fds.push_back(name.toInt());
    }
    std::sort(fds.begin(), fds.end());
    return fds;
  }

  // A display of its own, reachable only through its local socket (with a tray
  // when `tray`); false when one of the tools is missing.
  bool OpenDisplay(bool tray) {
    for (const char* tool : {"Xvfb", "trayer", "xdotool"}) {
      if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) return false;
    }
    processes.push_back(std::make_unique<QProcess>());
    QProcess& xvfb = *processes.back();
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("800x600x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp")});
    EXPECT_TRUE(
        ProcessUntil([&] { return xvfb.canReadLine() || xvfb.state() == QProcess::NotRunning; }));
    EXPECT_TRUE(xvfb.canReadLine()) << "Xvfb did not start";
    if (!xvfb.canReadLine()) return false;
    display = QLatin1Char(':') + QString::fromLatin1(xvfb.readLine().trimmed());
    if (!tray) return true;
    processes.push_back(std::make_unique<QProcess>());
    QProcess& trayer = *processes.back();
    trayer.setProcessEnvironment(Environment(QStringLiteral("xcb")));
    trayer.start(QStringLiteral("trayer"),
                 {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--widthtype"),
                  QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("120")});
    const bool up = ProcessUntil([&] {
      return !FindWindows({QStringLiteral("--class"), QStringLiteral("trayer")}).empty();
    });
    EXPECT_TRUE(up) << "trayer did not start";
    return up;
  }

  // The windows xdotool finds on the display.
  QStringList FindWindows(const QStringList& search) const {
    QProcess xdotool;
    xdotool.setProcessEnvironment(Environment(QStringLiteral("xcb")));
    xdotool.start(QStringLiteral("xdotool"), QStringList{QStringLiteral("search")} + search);
    if (!xdotool.waitForFinished(10000) || xdotool.exitStatus() != QProcess::NormalExit ||
        xdotool.exitCode() != 0) {
      return {};
    }
    return QString::fromLatin1(xdotool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  }

  static constexpr const char* kSettings = "config/KorvoWiMaxTool/KorvoWiMaxTool.ini";

  QTemporaryDir home;
  sim::RouterSimulator router;
  QString display;  // not empty: the X display the program opens its window on
  std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(ApplicationProcessTest, SecondStartShowsTheFirstWindowAndEndsAlsoWithCleanup) {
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

TEST_F(ApplicationProcessTest, LockOfAKilledInstanceDoesNotBlockTheNextStart) {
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

TEST_F(ApplicationProcessTest, SessionEndSignalSavesTheSettingsAndEndsWithStatusZero) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    WriteSettings("");
    QProcess& program = StartFirst();
    // Its show request answered: the program is in its event loop, which offscreen is the
    // box that says the tray is missing. The session's end closes it too.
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

// On a display with a tray the window opens at once, and its layout tick makes
// the start-up entry follow app_startup; SIGTERM then ends it as the exit command does.
TEST_F(ApplicationProcessTest, StartupEntryFollowsTheSettingOnADesktopWithATray) {
  if (!OpenDisplay(true)) GTEST_SKIP() << "Xvfb, trayer or xdotool is missing";
  const auto found = [this](const QStringList& search) { return !FindWindows(search).empty(); };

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

// Connections that never say anything cannot use up the running instance: it holds a few at
// a time, and a later start is still shown the window.
TEST_F(ApplicationProcessTest, ACrowdOfSilentClientsDoesNotStopTheNextStart) {
  constexpr int kCrowd = 1100;
  rlimit files{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
  if (files.rlim_max < kCrowd + 200) GTEST_SKIP() << "this test may not open enough files";
  const rlimit saved = files;
  files.rlim_cur = std::max<rlim_t>(files.rlim_cur, kCrowd + 200);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);

  QProcess& first = StartFirst();
  ExpectHandedOver(first);  // listening, in its event loop
  const size_t before = OpenDescriptors(first).size();
  std::vector<int> crowd;
  for (int i = 0; i < kCrowd; ++i) {
    const int fd = ConnectTo(Path("run/KorvoWiMaxTool.socket"));
    ASSERT_GE(fd, 0) << i << ": " << strerror(errno);
    crowd.push_back(fd);
  }
  // A bounded number held: far fewer than the crowd.
  EXPECT_LT(OpenDescriptors(first).size(), before + 32);
  ExpectHandedOver(first);
  for (int fd : crowd) close(fd);
  setrlimit(RLIMIT_NOFILE, &saved);
}

// Out of descriptors when a client comes: the instance keeps its socket and serves later
// starts.
TEST_F(ApplicationProcessTest, AcceptFailingForWantOfDescriptorsKeepsTheInstanceListening) {
  QProcess& first = StartFirst();
  ExpectHandedOver(first);
  // Two free descriptor numbers left to the running program.
  const std::vector<int> open = OpenDescriptors(first);
  rlim_t limit = 0;
  for (int free = 0; free < 2; ++limit) {
    if (!std::binary_search(open.begin(), open.end(), static_cast<int>(limit))) ++free;
  }
  rlimit files{};
  const pid_t pid = static_cast<pid_t>(first.processId());
  ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, nullptr, &files), 0);
  files.rlim_cur = limit;
  ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &files, nullptr), 0);

  std::vector<int> silent;
  for (int i = 0; i < 6; ++i) silent.push_back(ConnectTo(Path("run/KorvoWiMaxTool.socket")));
  EXPECT_TRUE(Said(first, "accept failed"));
  ExpectHandedOver(first);
  EXPECT_TRUE(QFileInfo::exists(Path("run/KorvoWiMaxTool.socket")));
  for (int fd : silent) close(fd);
  ExpectHandedOver(first);
}

// Another user's process holding a lock of our name in a runtime folder everyone may use
// stops nothing: the program keeps to a folder of its own.
TEST_F(ApplicationProcessTest, ALockInASharedRuntimeFolderIsNotOurs) {
  ASSERT_TRUE(QDir().mkpath(Path("shared")));
  ASSERT_EQ(chmod(QFile::encodeName(Path("shared")).constData(), 01777), 0);
  QLockFile theirs(Path("shared/KorvoWiMaxTool.lock"));
  ASSERT_TRUE(theirs.tryLock(0));
  const std::map<QString, QString> shared{{QStringLiteral("XDG_RUNTIME_DIR"), Path("shared")}};

  QProcess& first = Start({}, QStringLiteral("offscreen"), shared);
  ASSERT_TRUE(ProcessUntil([&] { return !FallbackLock().isEmpty(); }));
  ASSERT_TRUE(HoldsTheLock(first, FallbackLock()));
  EXPECT_EQ(QDir(Path("shared")).entryList(QDir::Files), QStringList{"KorvoWiMaxTool.lock"});
  ExpectHandedOver(first, shared);
}

// Another user made the program's folder in the temporary folder first, and there is no
// runtime folder: the lock goes into the user's state folder, and a second start still finds
// the first instead of opening a second window.
TEST_F(ApplicationProcessTest, AnotherUsersFolderInTheTemporaryFolderStopsNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a folder of another user's";
  const QString theirs = Path(QStringLiteral("tmp/KorvoWiMaxTool-%1").arg(geteuid()));
  ASSERT_TRUE(QDir().mkpath(theirs));
  ASSERT_EQ(chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
  const std::map<QString, QString> noRuntime{{QStringLiteral("XDG_RUNTIME_DIR"), QString()}};
  const auto homeLock = [this] {
    const QString folder = QStringLiteral("state/KorvoWiMaxTool/run");
    const QStringList locks = QDir(Path(folder)).entryList({QStringLiteral("*.lock")});
    return locks.size() == 1 ? folder + QLatin1Char('/') + locks.first() : QString();
  };

  QProcess& first = Start({}, QStringLiteral("offscreen"), noRuntime);
  ASSERT_TRUE(ProcessUntil([&] { return !homeLock().isEmpty(); }));
  ASSERT_TRUE(HoldsTheLock(first, homeLock()));
  ExpectHandedOver(first, noRuntime);
  ExpectHandedOver(first, noRuntime);
  EXPECT_EQ(QDir(theirs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
}

// The socket, or the whole runtime folder, removed under the running instance: a later start
// still finds it (it holds a lock in the fallback folder too, and makes the removed ones
// again), so that start does not become a second instance.
TEST_F(ApplicationProcessTest, SocketOrRuntimeFolderRemovedWhileRunning) {
  QProcess& first = StartFirst();
  // The fallback lock is taken just after the runtime folder's: looked for until it is there.
  ASSERT_TRUE(ProcessUntil([&] { return !FallbackLock().isEmpty(); }));
  EXPECT_TRUE(HoldsTheLock(first, FallbackLock()));
  ExpectHandedOver(first);
  ASSERT_TRUE(QFile::remove(Path("run/KorvoWiMaxTool.socket")));
  EXPECT_TRUE(ProcessUntil([&] { return QFileInfo::exists(Path("run/KorvoWiMaxTool.socket")); }));
  ExpectHandedOver(first);

  ASSERT_TRUE(ProcessUntil([&] {
    QDir(Path("run")).removeRecursively();
    return !QFileInfo::exists(Path("run"));
  }));
  // The later start's own Qt makes the runtime folder again; either way it is handed over.
  ExpectHandedOver(first);
  EXPECT_TRUE(HoldsTheLock(first));
  ExpectHandedOver(first);
}

// Started again just after the session asked the program to end: the new start waits for
// the ending one and then runs as the instance (nothing is left without a window).
TEST_F(ApplicationProcessTest, AStartWhileTheInstanceEndsRunsAsTheNextInstance) {
  // A poll that hangs until its time-out holds the end up for a while.
  router.SetFault(sim::Fault::Silent);
  QProcess& first = StartFirst();
  ExpectHandedOver(first);
  ASSERT_EQ(kill(static_cast<pid_t>(first.processId()), SIGTERM), 0);
  ASSERT_TRUE(Said(first, "shutting down"));
  router.SetFault(sim::Fault::None);

  QProcess& next = Start({});
  EXPECT_TRUE(Finished(first));
  EXPECT_EQ(first.exitCode(), 0);
  ASSERT_TRUE(HoldsTheLock(next));
  // It found the instance ending (its end waits for the poll in flight) and waited.
  QByteArray said;
  ASSERT_TRUE(ProcessUntil([&] {
    said += next.readAllStandardError();
    return said.contains("listening on") || next.state() == QProcess::NotRunning;
  }));
  EXPECT_GE(said.indexOf("waiting for its lock"), 0) << said.toStdString();
  EXPECT_LT(said.indexOf("waiting for its lock"), said.indexOf("listening on"));
  ExpectHandedOver(next);
}

// X11 launch feedback: a start from a menu hands its startup id to the running instance,
// which names it on its window and completes it; a start that can reach nobody completes its
// own.
class StartupMonitor {
 public:
  explicit StartupMonitor(const QString& display) {
    connection_ = xcb_connect(display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(connection_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;  // where startup messages go
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    begin_ = Atom("_NET_STARTUP_INFO_BEGIN");
    more_ = Atom("_NET_STARTUP_INFO");
    xcb_flush(connection_);
  }
  ~StartupMonitor() { xcb_disconnect(connection_); }
  bool ok() const { return xcb_connection_has_error(connection_) == 0; }

  // True once a whole message `text` arrived.
  bool Received(const std::string& text) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
        const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (message->type == begin_) partial_[message->window].clear();
        if (message->type == begin_ || message->type == more_) {
          std::string& text = partial_[message->window];
          const char* bytes = reinterpret_cast<const char*>(message->data.data8);
          const size_t length = strnlen(bytes, 20);
          text.append(bytes, length);
          if (length < 20) {
            messages_.push_back(text);
            partial_.erase(message->window);
          }
        }
      }
      std::free(event);
    }
    return std::find(messages_.begin(), messages_.end(), text) != messages_.end();
  }

 private:
  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, strlen(name), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
  }

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_atom_t begin_ = 0;
  xcb_atom_t more_ = 0;
  std::map<xcb_window_t, std::string> partial_;
  std::vector<std::string> messages_;
};

TEST_F(ApplicationProcessTest, ASecondLaunchFromAMenuIsCompletedByTheRunningInstance) {
  // No tray: the window is shown at once (with the box that says so).
  if (!OpenDisplay(false)) GTEST_SKIP() << "Xvfb, trayer or xdotool is missing";
  if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty()) {
    GTEST_SKIP() << "xprop is missing";
  }
  StartupMonitor monitor(display);
  ASSERT_TRUE(monitor.ok());
  QProcess& first = StartFirst(QStringLiteral("xcb"));
  QStringList windows;
  ASSERT_TRUE(ProcessUntil([&] {
    windows = FindWindows({QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                           QStringLiteral("^Korvo WiMAX Tool$")});
    return !windows.isEmpty() || first.state() == QProcess::NotRunning;
  }));
  ASSERT_EQ(windows.size(), 1);

  const QString id = QStringLiteral("launcher-42-host-jp.pellmont.KorvoWiMaxTool-1_TIME4242");
  QProcess& later = Start({}, QStringLiteral("xcb"), {{QStringLiteral("DESKTOP_STARTUP_ID"), id}});
  ASSERT_TRUE(Finished(later));
  EXPECT_EQ(later.exitCode(), 0);
  EXPECT_TRUE(Said(first, "show request"));
  EXPECT_TRUE(ProcessUntil([&] { return monitor.Received("remove: ID=" + id.toStdString()); }));
  QProcess xprop;
  xprop.setProcessEnvironment(Environment(QStringLiteral("xcb")));
  xprop.start(QStringLiteral("xprop"),
              {QStringLiteral("-id"), windows.first(), QStringLiteral("_NET_STARTUP_ID")});
  ASSERT_TRUE(xprop.waitForFinished(10000));
  EXPECT_EQ(xprop.readAllStandardOutput().trimmed(),
            "_NET_STARTUP_ID(UTF8_STRING) = \"" + id.toLatin1() + '"');
}

TEST_F(ApplicationProcessTest, ALaunchThatReachesNoInstanceCompletesItsOwnFeedback) {
  if (!OpenDisplay(false)) GTEST_SKIP() << "Xvfb, trayer or xdotool is missing";
  StartupMonitor monitor(display);
  ASSERT_TRUE(monitor.ok());
  // Held by something that never answers (a hung instance).
  QLockFile held(Path("run/KorvoWiMaxTool.lock"));
  ASSERT_TRUE(held.tryLock(0));
  const QString id = QStringLiteral("launcher-43_TIME4343");
  QProcess& later = Start({}, QStringLiteral("xcb"), {{QStringLiteral("DESKTOP_STARTUP_ID"), id}});
  ASSERT_TRUE(Finished(later));
  EXPECT_EQ(later.exitCode(), 0);
  EXPECT_TRUE(ProcessUntil([&] { return monitor.Received("remove: ID=" + id.toStdString()); }));
}

TEST_F(ApplicationProcessTest, CleanupDeletesItsThreeFilesAndNothingElse) {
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
