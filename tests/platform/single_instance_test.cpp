// The single instance in one process: the running instance serves on this thread, later
// starts ask from threads of their own. Where the lock and socket live, who is served, what
// happens to clients that say nothing, to files that go away, and to a start while the
// running instance is ending.
#include <gtest/gtest.h>
#include <linux/securebits.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/single_instance.h"
#include "support/qt_app.h"

namespace korvo {
namespace {

using namespace std::chrono_literals;
using test::ProcessPending;
using test::ProcessUntil;

const QString kName = QStringLiteral("KorvoWiMaxTool");

std::string Native(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

void Restore(const char* name, const QByteArray& value) {
  if (value.isNull()) {
    qunsetenv(name);
  } else {
    qputenv(name, value);
  }
}

// A connection to `path`, or -1.
int Connect(const QString& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string native = Native(path);
  if (fd < 0 || native.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, native.c_str(), native.size() + 1);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The names in `folder` that end in `suffix`.
QStringList FilesIn(const QString& folder, const QString& suffix) {
  return QDir(folder).entryList({QLatin1Char('*') + suffix}, QDir::AllEntries | QDir::System);
}

// True once the other end has closed `fd` (what was sent before is read and dropped).
bool ClosedByPeer(int fd) {
  char buffer[64];
  const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
  return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// Messages of the instance's logging category, from every thread.
class InstanceLog {
 public:
  InstanceLog() {
    QLoggingCategory::setFilterRules(QStringLiteral("korvo.instance.info=true"));
    instance_ = this;
    previous_ = qInstallMessageHandler(&InstanceLog::Handle);
  }
  ~InstanceLog() {
    qInstallMessageHandler(previous_);
    instance_ = nullptr;
    QLoggingCategory::setFilterRules(QString());
  }
  bool Contains(const QString& text) const {
    std::lock_guard<std::mutex> hold(mutex_);
    for (const QString& line : lines_) {
      if (line.contains(text)) return true;
    }
    return false;
  }

 private:
  static void Handle(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (instance_ == nullptr) return;
    std::lock_guard<std::mutex> hold(instance_->mutex_);
    instance_->lines_.push_back(message);
  }

  static inline InstanceLog* instance_ = nullptr;
  QtMessageHandler previous_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<QString> lines_;
};

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureApplication();
    ASSERT_TRUE(temp.isValid());
    savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    savedTmp = qgetenv("TMPDIR");
    savedState = qgetenv("XDG_STATE_HOME");
    runtime = temp.filePath(QStringLiteral("run"));
    tmp = temp.filePath(QStringLiteral("tmp"));
    state = temp.filePath(QStringLiteral("state"));  // made by the program when it needs it
    ASSERT_EQ(mkdir(Native(runtime).c_str(), 0700), 0);
    ASSERT_EQ(mkdir(Native(tmp).c_str(), 0700), 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("TMPDIR", QFile::encodeName(tmp));
    qputenv("XDG_STATE_HOME", QFile::encodeName(state));
  }
  void TearDown() override {
    Restore("XDG_RUNTIME_DIR", savedRuntime);
    Restore("TMPDIR", savedTmp);
    Restore("XDG_STATE_HOME", savedState);
  }

  QString Fallback() const {
    return tmp + QStringLiteral("/KorvoWiMaxTool-") + QString::number(geteuid());
  }
  // The folder in the user's state folder.
  QString Home() const { return state + QStringLiteral("/KorvoWiMaxTool/run"); }

  static SingleInstance::Limits Quick() {
    SingleInstance::Limits limits;
    limits.patience = 5s;
    limits.clientIdle = 200ms;
    limits.maxClients = 4;
    limits.watchInterval = 50ms;
    return limits;
  }

  // Runs `work` on a thread of its own while this thread serves the running instance.
  static void OffThread(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::thread thread([&] {
      work();
      done = true;
    });
    EXPECT_TRUE(ProcessUntil([&] { return done.load(); }));
    thread.join();
  }

  // A later start's request, sent by an instance object of its own.
  static SingleInstance::Answer Ask(const InstanceRequest& request = {}) {
    SingleInstance later(kName, Quick());
    SingleInstance::Answer answer = SingleInstance::Answer::Unreachable;
    OffThread([&] { answer = later.AskFirstToShow(request); });
    return answer;
  }

  QTemporaryDir temp;
  QString runtime;
  QString tmp;
  QString state;
  QByteArray savedRuntime;
  QByteArray savedTmp;
  QByteArray savedState;
};

TEST_F(SingleInstanceTest, LaterStartIsShownTheWindowWithItsLaunchValues) {
  SingleInstance first(kName, Quick());
  ASSERT_EQ(first.Acquire(), SingleInstance::Claim::First);
  EXPECT_EQ(first.lockPath(), runtime + QStringLiteral("/KorvoWiMaxTool.lock"));
  EXPECT_EQ(first.socketPath(), runtime + QStringLiteral("/KorvoWiMaxTool.socket"));
  std::vector<InstanceRequest> shown;
  QObject::connect(&first, &SingleInstance::showRequested,
                   [&](const InstanceRequest& request) { shown.push_back(request); });

  // Only this user may reach the socket; the lock names its holder as QLockFile does.
  struct stat info {};
  ASSERT_EQ(lstat(Native(first.socketPath()).c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 077, 0u);
  QFile lock(first.lockPath());
  ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
  EXPECT_EQ(lock.readLine().trimmed(), QByteArray::number(getpid()));

  SingleInstance later(kName, Quick());
  EXPECT_EQ(later.Acquire(), SingleInstance::Claim::Second);
  const InstanceRequest launch{"launcher-42-host-jp.pellmont.KorvoWiMaxTool_TIME1234",
                               "5f2b-activation"};
  EXPECT_EQ(Ask(launch), SingleInstance::Answer::Shown);
  EXPECT_EQ(Ask(), SingleInstance::Answer::Shown);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], launch);
  EXPECT_EQ(shown[1], InstanceRequest{});

  // A whole start: handed over at once.
  SingleInstance::Start start = SingleInstance::Start::First;
  OffThread([&] { start = later.ClaimOrHandOver(launch); });
  EXPECT_EQ(start, SingleInstance::Start::HandedOver);
  EXPECT_EQ(shown.size(), 3u);
}

TEST_F(SingleInstanceTest, ClientsThatSayNothingOrTooMuchAreDroppedWithoutAnAnswer) {
  SingleInstance first(kName, Quick());
  ASSERT_EQ(first.Acquire(), SingleInstance::Claim::First);
  int shown = 0;
  QObject::connect(&first, &SingleInstance::showRequested, [&] { ++shown; });

  struct Case {
    const char* name;
    std::string sent;
  };
  const Case cases[] = {
      {"silent", ""},
      {"half a request", "show\nstartup-id=abc"},
      {"another verb", "quit\n\n"},
      {"unknown key", "show\nscreen=0\n\n"},
      {"more after the end", "show\n\nshow\n\n"},
      {"too long", "show\n" + std::string(kMaxInstanceRequestBytes, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = Connect(first.socketPath());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(send(fd, c.sent.data(), c.sent.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(c.sent.size()));
    // Closed from the other end within the idle time-out, and nothing was answered.
    std::string answer;
    EXPECT_TRUE(ProcessUntil([&] {
      char buffer[16];
      const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got > 0) answer.append(buffer, static_cast<size_t>(got));
      return got == 0 || (got < 0 && errno != EAGAIN);
    }));
    EXPECT_EQ(answer, "");
    close(fd);
  }
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(first.clientCount(), 0u);
}

TEST_F(SingleInstanceTest, ACrowdOfSilentClientsIsBoundedAndTheNextRequestIsServed) {
  SingleInstance first(kName, Quick());
  ASSERT_EQ(first.Acquire(), SingleInstance::Claim::First);
  std::vector<int> crowd;
  for (int i = 0; i < 40; ++i) {
    const int fd = Connect(first.socketPath());
    ASSERT_GE(fd, 0) << i;
    crowd.push_back(fd);
    ProcessPending();
    ASSERT_LE(first.clientCount(), Quick().maxClients);
  }
  // The last ones are held; the request that comes after them is served at once.
  EXPECT_EQ(Ask(), SingleInstance::Answer::Shown);
  EXPECT_TRUE(first.listening());
  // Every one of them is let go, the last within the idle time-out.
  EXPECT_TRUE(ProcessUntil([&] {
    return std::all_of(crowd.begin(), crowd.end(), ClosedByPeer) && first.clientCount() == 0;
  }));
  for (int fd : crowd) close(fd);
}

TEST_F(SingleInstanceTest, AnotherUsersProcessIsNotServedEvenWhereItCanConnect) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  SingleInstance first(kName, Quick());
  ASSERT_EQ(first.Acquire(), SingleInstance::Claim::First);
  int shown = 0;
  QObject::connect(&first, &SingleInstance::showRequested, [&] { ++shown; });

  // As if the socket could be reached by mistake: the peer's credentials still decide. The
  // thread keeps root's capabilities (so it passes the folder's permissions) but is another
  // user for the socket. The system calls change this thread alone (glibc's wrappers would
  // change every thread), and it ends afterwards.
  std::string answer = "(not connected)";
  OffThread([&] {
    if (prctl(PR_SET_SECUREBITS, SECBIT_NO_SETUID_FIXUP) != 0) return;
    if (syscall(SYS_setresuid, -1, 65534, -1) != 0) return;
    const int fd = Connect(first.socketPath());
    if (fd >= 0) {
      const std::string request = EncodeInstanceRequest({});
      send(fd, request.data(), request.size(), MSG_NOSIGNAL);
      answer.clear();
      char buffer[16];
      timeval limit{5, 0};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
        answer.append(buffer, static_cast<size_t>(got));
      }
      close(fd);
    }
    syscall(SYS_setresuid, -1, 0, -1);
  });
  ASSERT_EQ(geteuid(), 0u);
  EXPECT_EQ(answer, "");  // connected, and closed without an answer
  EXPECT_EQ(shown, 0);
  // Its own user is still served.
  EXPECT_EQ(Ask(), SingleInstance::Answer::Shown);
}

TEST_F(SingleInstanceTest, AStartWhileTheInstanceEndsWaitsForItsLockAndGoesOn) {
  InstanceLog log;
  auto first = std::make_unique<SingleInstance>(kName, Quick());
  ASSERT_EQ(first->Acquire(), SingleInstance::Claim::First);
  int shown = 0;
  QObject::connect(first.get(), &SingleInstance::showRequested, [&] { ++shown; });
  first->BeginShutdown();
  EXPECT_FALSE(first->listening());
  EXPECT_FALSE(QFileInfo::exists(first->socketPath()));
  EXPECT_TRUE(QFileInfo::exists(first->lockPath()));  // held until it goes
  EXPECT_EQ(Ask(), SingleInstance::Answer::Unreachable);

  SingleInstance later(kName, Quick());
  std::atomic<bool> firstGone{false};
  std::atomic<bool> done{false};
  SingleInstance::Start start = SingleInstance::Start::HandedOver;
  bool firstGoneWhenStarted = false;
  std::thread thread([&] {
    start = later.ClaimOrHandOver({}, SingleInstance::Serve::LockOnly);
    firstGoneWhenStarted = firstGone.load();
    done = true;
  });
  EXPECT_TRUE(ProcessUntil([&] { return log.Contains(QStringLiteral("waiting for its lock")); }));
  firstGone = true;
  first.reset();
  EXPECT_TRUE(ProcessUntil([&] { return done.load(); }));
  thread.join();
  EXPECT_EQ(start, SingleInstance::Start::First);
  EXPECT_TRUE(firstGoneWhenStarted);
  EXPECT_EQ(shown, 0);
}

TEST_F(SingleInstanceTest, HolderThatNeverAnswersEndsTheStartAfterItsPatience) {
  // Held by something that does not listen (a hung instance, an older version).
  QLockFile held(runtime + QStringLiteral("/KorvoWiMaxTool.lock"));
  ASSERT_TRUE(held.tryLock(0));
  SingleInstance::Limits limits = Quick();
  limits.patience = 300ms;
  SingleInstance later(kName, limits);
  EXPECT_EQ(later.ClaimOrHandOver({}), SingleInstance::Start::NoAnswer);
  EXPECT_FALSE(QFileInfo::exists(later.socketPath()));
}

TEST_F(SingleInstanceTest, LockOfAProcessThatIsGoneIsTakenOver) {
  // Left by a killed instance: a file naming a process that no longer holds anything.
  QFile leftover(runtime + QStringLiteral("/KorvoWiMaxTool.lock"));
  ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
  leftover.write("1\nKorvoWiMaxTool\nsomewhere\n");
  leftover.close();
  const QString socket = runtime + QStringLiteral("/KorvoWiMaxTool.socket");
  QFile stale(socket);  // and something in the socket's place
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();

  SingleInstance first(kName, Quick());
  ASSERT_EQ(first.Acquire(), SingleInstance::Claim::First);
  EXPECT_TRUE(first.listening());
  EXPECT_EQ(Ask(), SingleInstance::Answer::Shown);
}

// The running instance holds both folders and makes again what is removed from them, with
// the running instance's `limits` (how often it looks besides the folders' change notices).
class SingleInstanceRemovalTest : public SingleInstanceTest {
 protected:
  void HoldsBothFoldersAndMakesWhatIsRemovedAgain(SingleInstance::Limits limits) {
    SingleInstance first(kName, limits);
    ASSERT_EQ(first.Acquire(), SingleInstance::Claim::First);
    EXPECT_EQ(first.heldFolders(), QStringList({runtime, Fallback()}));
    const QString socket = first.socketPath();
    // In the shared fallback folder the names also carry the runtime folder's.
    EXPECT_EQ(FilesIn(Fallback(), QStringLiteral(".socket")).size(), 1);
    EXPECT_EQ(FilesIn(Fallback(), QStringLiteral(".lock")).size(), 1);
    EXPECT_TRUE(FilesIn(Fallback(), QStringLiteral(".lock")).value(0).startsWith(kName + '-'));

    ASSERT_TRUE(QFile::remove(socket));
    EXPECT_TRUE(ProcessUntil([&] { return QFileInfo::exists(socket); }));
    EXPECT_EQ(Ask(), SingleInstance::Answer::Shown);
    ASSERT_TRUE(QFile::remove(first.lockPath()));
    EXPECT_TRUE(ProcessUntil([&] { return QFileInfo::exists(first.lockPath()); }));
    {
      SingleInstance later(kName, Quick());
      EXPECT_EQ(later.Acquire(), SingleInstance::Claim::Second);
    }

    // The whole runtime folder goes: a later start finds the instance in the other folder.
    ASSERT_TRUE(QDir(runtime).removeRecursively());
    {
      SingleInstance later(kName, Quick());
      EXPECT_EQ(later.Acquire(), SingleInstance::Claim::Second);
      EXPECT_EQ(Ask(), SingleInstance::Answer::Shown);
    }
    EXPECT_TRUE(ProcessUntil([&] { return first.heldFolders() == QStringList{Fallback()}; }));

    // Made again (as Qt does for a program that starts meanwhile): a start that takes the lock
    // there still finds the instance in the other folder, and gives the lock back.
    ASSERT_EQ(mkdir(Native(runtime).c_str(), 0700), 0);
    {
      SingleInstance later(kName, Quick());
      EXPECT_EQ(later.Acquire(), SingleInstance::Claim::Second);
      EXPECT_EQ(Ask(), SingleInstance::Answer::Shown);
    }
    EXPECT_TRUE(ProcessUntil([&] {
      return first.heldFolders() == QStringList({runtime, Fallback()});
    }));
    EXPECT_EQ(first.socketPath(), socket);
    EXPECT_TRUE(QFileInfo::exists(socket));
    EXPECT_EQ(Ask(), SingleInstance::Answer::Shown);
  }
};

TEST_F(SingleInstanceRemovalTest, HoldsBothFoldersAndMakesWhatIsRemovedAgain) {
  HoldsBothFoldersAndMakesWhatIsRemovedAgain(Quick());
}

// The folders' change notices alone are enough: the program does not wake to look (an
// interval of an hour would leave every step below waiting).
TEST_F(SingleInstanceRemovalTest, RemovalsAreNoticedWithoutLookingAtIntervals) {
  SingleInstance::Limits limits = Quick();
  limits.watchInterval = std::chrono::hours(1);
  HoldsBothFoldersAndMakesWhatIsRemovedAgain(limits);
}

TEST_F(SingleInstanceTest, ItsOwnFilesGoWithIt) {
  QString lock;
  QString socket;
  {
    SingleInstance first(kName, Quick());
    ASSERT_EQ(first.Acquire(), SingleInstance::Claim::First);
    lock = first.lockPath();
    socket = first.socketPath();
  }
  EXPECT_FALSE(QFileInfo::exists(lock));
  EXPECT_FALSE(QFileInfo::exists(socket));
  for (const QString& folder : {runtime, Fallback()}) {
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList())
        << folder.toStdString();
  }
}

class RuntimeDirectoryTest : public SingleInstanceTest {};

TEST_F(RuntimeDirectoryTest, UsesTheRuntimeFolderWhenItIsTheUsersAlone) {
  EXPECT_EQ(SingleInstance::RuntimeDirectory(kName), runtime);
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime + QStringLiteral("/")));
  EXPECT_EQ(SingleInstance::RuntimeDirectory(kName), runtime);
}

TEST_F(RuntimeDirectoryTest, ARuntimeFolderOthersCouldUseGivesWayToTheFallback) {
  struct Case {
    const char* name;
    std::function<QString()> make;  // the folder XDG_RUNTIME_DIR names
  };
  std::vector<Case> cases = {
      {"unset", [] { return QString(); }},
      {"relative", [] { return QStringLiteral("relative/run"); }},
      {"missing", [this] { return temp.filePath(QStringLiteral("missing")); }},
      {"shared like /tmp (1777)",
       [this] {
         const QString folder = temp.filePath(QStringLiteral("sticky"));
         mkdir(Native(folder).c_str(), 0700);
         chmod(Native(folder).c_str(), 01777);
         return folder;
       }},
      {"group may enter (0750)",
       [this] {
         const QString folder = temp.filePath(QStringLiteral("group"));
         mkdir(Native(folder).c_str(), 0700);
         chmod(Native(folder).c_str(), 0750);
         return folder;
       }},
      {"a link to a private folder",
       [this] {
         const QString link = temp.filePath(QStringLiteral("link"));
         symlink(Native(runtime).c_str(), Native(link).c_str());
         return link;
       }},
      {"a file",
       [this] {
         const QString file = temp.filePath(QStringLiteral("file"));
         QFile(file).open(QIODevice::WriteOnly);
         return file;
       }},
      {"too long for a socket's address",
       [this] {
         QString folder = runtime;
         while (folder.size() < 120) folder += QStringLiteral("/deeper");
         QDir().mkpath(folder);
         QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
         return folder;
       }},
  };
  if (geteuid() == 0) {
    cases.push_back({"another user's (0700)", [this] {
                       const QString folder = temp.filePath(QStringLiteral("theirs"));
                       mkdir(Native(folder).c_str(), 0700);
                       EXPECT_EQ(chown(Native(folder).c_str(), 65534, 65534), 0);
                       return folder;
                     }});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString folder = c.make();
    if (folder.isNull()) {
      qunsetenv("XDG_RUNTIME_DIR");
    } else {
      qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    }
    EXPECT_EQ(SingleInstance::RuntimeDirectory(kName), Fallback());
    struct stat info {};
    ASSERT_EQ(lstat(Native(Fallback()).c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
}

TEST_F(RuntimeDirectoryTest, ALockInASharedRuntimeFolderHoldsNothing) {
  // Another user's process holds a lock by our name in a folder everyone may write to.
  const QString shared = temp.filePath(QStringLiteral("shared"));
  ASSERT_EQ(mkdir(Native(shared).c_str(), 0700), 0);
  ASSERT_EQ(chmod(Native(shared).c_str(), 01777), 0);
  QLockFile theirs(shared + QStringLiteral("/KorvoWiMaxTool.lock"));
  ASSERT_TRUE(theirs.tryLock(0));
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(shared));

  SingleInstance first(kName, Quick());
  EXPECT_EQ(first.ClaimOrHandOver({}), SingleInstance::Start::First);
  EXPECT_EQ(first.heldFolders(), QStringList{Fallback()});
  EXPECT_TRUE(first.lockPath().startsWith(Fallback() + QStringLiteral("/KorvoWiMaxTool")));
}

TEST_F(RuntimeDirectoryTest, ProgramsWithRuntimeFoldersOfTheirOwnStayApart) {
  SingleInstance first(kName, Quick());
  ASSERT_EQ(first.Acquire(), SingleInstance::Claim::First);
  // Another session's, or a test run's: the fallback folder is shared, its names are not.
  const QString other = temp.filePath(QStringLiteral("other-run"));
  ASSERT_EQ(mkdir(Native(other).c_str(), 0700), 0);
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(other));
  SingleInstance second(kName, Quick());
  EXPECT_EQ(second.Acquire(), SingleInstance::Claim::First);
  EXPECT_EQ(second.heldFolders(), QStringList({other, Fallback()}));
  EXPECT_EQ(FilesIn(Fallback(), QStringLiteral(".lock")).size(), 2);
  // Without a runtime folder at all: apart from both.
  qunsetenv("XDG_RUNTIME_DIR");
  SingleInstance third(kName, Quick());
  EXPECT_EQ(third.Acquire(), SingleInstance::Claim::First);
  EXPECT_EQ(third.lockPath(), Fallback() + QStringLiteral("/KorvoWiMaxTool.lock"));
}

// Another user made the temporary folder's first (or made it a link, or one others may enter)
// and there is no private runtime folder: the folder in the user's state folder takes its
// place, so a later start still finds the running one.
TEST_F(RuntimeDirectoryTest, AFallbackThatIsNotOursGivesWayToTheHomeFolder) {
  qunsetenv("XDG_RUNTIME_DIR");
  const std::string fallback = Native(Fallback());
  struct Case {
    const char* name;
    std::function<void()> make;  // the temporary folder's fallback
  };
  std::vector<Case> cases = {
      {"others may enter (0755)",
       [&] {
         ASSERT_EQ(mkdir(fallback.c_str(), 0755), 0);
         ASSERT_EQ(chmod(fallback.c_str(), 0755), 0);
       }},
      {"a link to a private folder",
       [&] {
         const std::string elsewhere = Native(temp.filePath(QStringLiteral("elsewhere")));
         ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
         ASSERT_EQ(symlink(elsewhere.c_str(), fallback.c_str()), 0);
       }},
  };
  if (geteuid() == 0) {
    cases.push_back({"another user's (0700)", [&] {
                       ASSERT_EQ(mkdir(fallback.c_str(), 0700), 0);
                       ASSERT_EQ(chown(fallback.c_str(), 65534, 65534), 0);
                     }});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    EXPECT_EQ(SingleInstance::InstanceFolders(kName), QStringList{Home()});
    struct stat info {};
    for (const QString& made : {state, state + QStringLiteral("/KorvoWiMaxTool"), Home()}) {
      ASSERT_EQ(lstat(Native(made).c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, 0700u) << made.toStdString();
    }
    {
      SingleInstance first(kName, Quick());
      ASSERT_EQ(first.Acquire(), SingleInstance::Claim::First);
      EXPECT_EQ(first.heldFolders(), QStringList{Home()});
      // Named after the machine too: a home other machines share holds their locks apart.
      EXPECT_TRUE(first.lockPath().startsWith(Home() + QStringLiteral("/KorvoWiMaxTool-")));
      SingleInstance later(kName, Quick());
      EXPECT_EQ(later.Acquire(), SingleInstance::Claim::Second);
      EXPECT_EQ(Ask(), SingleInstance::Answer::Shown);
    }
    ASSERT_EQ(remove(fallback.c_str()), 0);
    // Once made, it stays in use: a start after the other user's folder is gone still finds
    // an instance that holds only this one.
    EXPECT_EQ(SingleInstance::InstanceFolders(kName), QStringList({Fallback(), Home()}));
    ASSERT_EQ(rmdir(Native(Fallback()).c_str()), 0);
    ASSERT_TRUE(QDir(state).removeRecursively());
  }
}

// With no folder of the user's alone at all, the program runs without the check and says so,
// once.
TEST_F(RuntimeDirectoryTest, NoPrivateFolderAtAllIsSaidOnce) {
  qunsetenv("XDG_RUNTIME_DIR");
  const std::string fallback = Native(Fallback());
  ASSERT_EQ(mkdir(fallback.c_str(), 0755), 0);
  ASSERT_EQ(chmod(fallback.c_str(), 0755), 0);
  struct Case {
    const char* name;
    std::function<void()> make;  // what stands in the state folder's place
  };
  const Case cases[] = {
      {"a run folder others may enter",
       [&] {
         ASSERT_TRUE(QDir().mkpath(Home()));
         ASSERT_EQ(chmod(Native(Home()).c_str(), 0711), 0);
       }},
      {"a file in the state folder's place", [&] { QFile(state).open(QIODevice::WriteOnly); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    EXPECT_EQ(SingleInstance::InstanceFolders(kName), QStringList());
    InstanceLog log;
    SingleInstance open(kName, Quick());
    EXPECT_EQ(open.Acquire(), SingleInstance::Claim::Unavailable);
    EXPECT_FALSE(log.Contains(QStringLiteral("no folder of this user's alone")));
    EXPECT_EQ(open.ClaimOrHandOver({}), SingleInstance::Start::Unavailable);
    EXPECT_TRUE(log.Contains(QStringLiteral("no folder of this user's alone")));
    EXPECT_TRUE(log.Contains(Fallback()));
    QFile::remove(state);
    QDir(state).removeRecursively();
  }
}

}  // namespace
}  // namespace korvo
