#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QLoggingCategory>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

namespace korvo {
namespace {

// Warnings are shown; the rest only when QT_LOGGING_RULES asks for it.
Q_LOGGING_CATEGORY(lcInstance, "korvo.instance", QtWarningMsg)

// Room for the longest process id in the name the socket is bound under before it is moved
// into place.
constexpr size_t kPidDigits = 10;
constexpr int kBacklog = 64;
// Accepts per wake-up, so a crowd of clients cannot hold the window's thread.
constexpr int kAcceptsPerWakeUp = 64;
// Pause before accepting again when the process is out of descriptors or memory.
constexpr int kAcceptRetryMs = 100;

std::string Native(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

// A folder only this user may enter, and not a link, or false.
bool IsPrivateFolder(const QString& path) {
  struct stat info {};
  if (lstat(Native(path).c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

std::string SocketName(const QString& baseName) {
  return Native(baseName) + ".socket";
}

// The name the socket is bound under, beside its final one.
std::string TemporarySocketPath(const QString& folder, const QString& baseName) {
  return Native(folder) + "/." + SocketName(baseName) + '-' + std::to_string(getpid());
}

bool SocketPathsFit(const QString& folder, const QString& baseName) {
  const size_t longest = Native(folder).size() + 2 + SocketName(baseName).size() + 1 + kPidDigits;
  return longest < sizeof(sockaddr_un::sun_path);
}

bool FillAddress(const std::string& path, sockaddr_un* address) {
  if (path.size() >= sizeof(address->sun_path)) return false;
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool PeerIsThisUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
         peer.uid == geteuid();
}

timeval ToTimeval(std::chrono::milliseconds duration) {
  const auto ms = std::max<std::chrono::milliseconds::rep>(duration.count(), 1);
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ms / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
  return tv;
}

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

std::string HostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace

// The instance lock: flock(2) on a file. The kernel lets go of it when its holder ends,
// however it ends, so a lock file left by a killed instance is taken over at once, and a
// process id used again by another program is no holder. The file names the holder as
// QLockFile does (process id, program, host), so an older version of the program that used
// QLockFile sees the lock held too.
class SingleInstance::Lock {
 public:
  enum class Result { Taken, Held, Failed };

  ~Lock() { Release(false); }

  Result Take(const std::string& path, const std::string& program) {
    // A holder that ended removes its file after another process opened it; that process
    // then holds a lock nobody looks at, and tries again.
    for (int round = 0; round < 8; ++round) {
      const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
      if (fd < 0) return Result::Failed;
      struct stat info {};
      if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        close(fd);
        return Result::Failed;
      }
      if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        close(fd);
        return held ? Result::Held : Result::Failed;
      }
      struct stat named {};
      if (lstat(path.c_str(), &named) != 0 || named.st_dev != info.st_dev ||
          named.st_ino != info.st_ino) {
        close(fd);
        continue;
      }
      const std::string holder =
          std::to_string(getpid()) + '\n' + program + '\n' + HostName() + '\n';
      // What the file says is for people and older versions; the flock is the lock.
      [[maybe_unused]] const int truncated = ftruncate(fd, 0);
      [[maybe_unused]] const ssize_t written = pwrite(fd, holder.data(), holder.size(), 0);
      fchmod(fd, 0600);
      Release(false);
      fd_ = fd;
      path_ = path;
      device_ = info.st_dev;
      inode_ = info.st_ino;
      return Result::Taken;
    }
    return Result::Failed;
  }

  // True while the lock's path still names the file this process holds.
  bool StillInPlace() const {
    struct stat named {};
    return fd_ >= 0 && lstat(path_.c_str(), &named) == 0 && named.st_dev == device_ &&
           named.st_ino == inode_;
  }

  // `removeFile`: the file goes too, when it is still ours, while the lock is still held.
  void Release(bool removeFile) {
    if (fd_ < 0) return;
    if (removeFile && StillInPlace()) unlink(path_.c_str());
    close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  std::string path_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

struct SingleInstance::Client {
  uint64_t id = 0;
  int fd = -1;
  std::unique_ptr<QSocketNotifier> notifier;
  std::chrono::steady_clock::time_point deadline;
  std::string received;
};

SingleInstance::SingleInstance(const QString& baseName) : SingleInstance(baseName, Limits{}) {}

SingleInstance::SingleInstance(const QString& baseName, Limits limits)
    : baseName_(baseName), limits_(limits) {
  if (limits_.maxClients == 0) limits_.maxClients = 1;
  SetFolder(RuntimeDirectory(baseName));
  idleTimer_.setInterval(
      std::clamp<int>(static_cast<int>(limits_.clientIdle.count() / 4), 10, 250));
  connect(&idleTimer_, &QTimer::timeout, this, &SingleInstance::DropIdleClients);
  acceptRetry_.setSingleShot(true);
  acceptRetry_.setInterval(kAcceptRetryMs);
  connect(&acceptRetry_, &QTimer::timeout, this, [this] {
    if (listenNotifier_ != nullptr) listenNotifier_->setEnabled(true);
    OnAcceptable();
  });
  watchTimer_.setInterval(static_cast<int>(limits_.watchInterval.count()));
  connect(&watchTimer_, &QTimer::timeout, this, &SingleInstance::Watch);
  // A file of the folder removed is seen at once; the timer also sees the folder go.
  connect(&folderWatcher_, &QFileSystemWatcher::directoryChanged, this, &SingleInstance::Watch);
}

SingleInstance::~SingleInstance() {
  BeginShutdown();
  if (lock_ != nullptr) lock_->Release(true);
}

void SingleInstance::SetFolder(const QString& folder) {
  folder_ = folder;
  if (folder.isEmpty()) {
    lockPath_.clear();
    socketPath_.clear();
    return;
  }
  lockPath_ = folder + QLatin1Char('/') + baseName_ + QStringLiteral(".lock");
  socketPath_ = folder + QLatin1Char('/') + baseName_ + QStringLiteral(".socket");
}

QString SingleInstance::RuntimeDirectory(const QString& baseName) {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
    const QString folder = QDir::cleanPath(runtime);
    // A folder others may enter, or someone else's, would let them hold the lock or answer
    // in our place; the XDG rules say it must be the user's alone.
    if (IsPrivateFolder(folder) && SocketPathsFit(folder, baseName)) return folder;
  }
  const QString fallback = QDir::tempPath() + QLatin1Char('/') + baseName + QLatin1Char('-') +
                           QString::number(geteuid());
  mkdir(Native(fallback).c_str(), 0700);
  // Someone else's folder, a link or one others may enter is never used.
  return IsPrivateFolder(fallback) && SocketPathsFit(fallback, baseName) ? fallback : QString();
}

SingleInstance::Claim SingleInstance::Acquire(Serve serve) {
  if (lock_ != nullptr) return Claim::First;
  if (lockPath_.isEmpty()) return Claim::Unavailable;
  auto lock = std::make_unique<Lock>();
  switch (lock->Take(Native(lockPath_), Native(baseName_))) {
    case Lock::Result::Held:
      return Claim::Second;
    case Lock::Result::Failed:
      qCWarning(lcInstance) << "cannot lock" << lockPath_ << strerror(errno);
      return Claim::Unavailable;
    case Lock::Result::Taken:
      break;
  }
  lock_ = std::move(lock);
  if (serve == Serve::ShowRequests) {
    Listen();
    watchTimer_.start();
  }
  return Claim::First;
}

SingleInstance::Answer SingleInstance::AskFirstToShow(const InstanceRequest& request) const {
  sockaddr_un address{};
  if (socketPath_.isEmpty() || !FillAddress(Native(socketPath_), &address)) {
    return Answer::Unreachable;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Answer::Unreachable;
  // A connect to a crowded backlog waits too, up to the send time-out.
  const timeval limit = ToTimeval(limits_.attempt);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  Answer answer = Answer::Unreachable;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    if (!PeerIsThisUser(fd)) {
      qCWarning(lcInstance) << socketPath_ << "is served by another user";
    } else if (SendAll(fd, EncodeInstanceRequest(request))) {
      answer = Answer::NotShown;
      std::string reply;
      char buffer[16];
      while (reply.size() < kInstanceAnswerShown.size()) {
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        reply.append(buffer, static_cast<size_t>(got));
      }
      if (reply == kInstanceAnswerShown) answer = Answer::Shown;
    }
  }
  close(fd);
  return answer;
}

SingleInstance::Start SingleInstance::ClaimOrHandOver(const InstanceRequest& request, Serve serve) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + limits_.patience;
  bool waiting = false;
  for (;;) {
    switch (Acquire(serve)) {
      case Claim::First:
        return Start::First;
      case Claim::Unavailable:
        return Start::Unavailable;
      case Claim::Second:
        break;
    }
    if (AskFirstToShow(request) == Answer::Shown) return Start::HandedOver;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      qCWarning(lcInstance) << "the instance holding" << lockPath_ << "does not answer";
      return Start::NoAnswer;
    }
    if (!waiting) {
      // An instance that is ending, or one that has not begun to listen yet.
      qCInfo(lcInstance) << "the running instance does not answer; waiting for its lock";
      waiting = true;
    }
    std::this_thread::sleep_for(
        std::min<Clock::duration>(deadline - now, std::chrono::milliseconds(50)));
  }
}

void SingleInstance::BeginShutdown() {
  if (shuttingDown_) return;
  shuttingDown_ = true;
  const bool serving = listenFd_ >= 0 || watchTimer_.isActive();
  watchTimer_.stop();
  acceptRetry_.stop();
  idleTimer_.stop();
  const bool ours = SocketIsOurs();
  CloseListener();
  if (ours) unlink(Native(socketPath_).c_str());
  while (!clients_.empty()) DropClient(clients_.front()->id);
  if (!folderWatcher_.directories().isEmpty()) {
    folderWatcher_.removePaths(folderWatcher_.directories());
  }
  if (serving) qCInfo(lcInstance) << "shutting down: no more show requests";
}

bool SingleInstance::Listen() {
  CloseListener();
  if (lock_ == nullptr || shuttingDown_) return false;
  const std::string finalPath = Native(socketPath_);
  const std::string temporary = TemporarySocketPath(folder_, baseName_);
  sockaddr_un address{};
  if (!FillAddress(temporary, &address)) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    qCWarning(lcInstance) << "cannot make the instance socket:" << strerror(errno);
    return false;
  }
  unlink(temporary.c_str());
  // Bound under another name and made private before it takes the place where later starts
  // look: they never see a socket others could reach, and one left by a crashed instance is
  // replaced in one step.
  const bool ready = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                     chmod(temporary.c_str(), 0600) == 0 && listen(fd, kBacklog) == 0 &&
                     rename(temporary.c_str(), finalPath.c_str()) == 0;
  struct stat info {};
  if (!ready || lstat(finalPath.c_str(), &info) != 0) {
    qCWarning(lcInstance) << "cannot listen on" << socketPath_ << strerror(errno);
    close(fd);
    unlink(temporary.c_str());
    return false;
  }
  listenFd_ = fd;
  socketDevice_ = info.st_dev;
  socketInode_ = info.st_ino;
  listenNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read, this);
  connect(listenNotifier_.get(), &QSocketNotifier::activated, this, &SingleInstance::OnAcceptable);
  if (folderWatcher_.directories() != QStringList{folder_}) {
    if (!folderWatcher_.directories().isEmpty()) {
      folderWatcher_.removePaths(folderWatcher_.directories());
    }
    folderWatcher_.addPath(folder_);
  }
  qCInfo(lcInstance) << "listening on" << socketPath_;
  return true;
}

void SingleInstance::CloseListener() {
  acceptRetry_.stop();
  if (listenNotifier_ != nullptr) {
    listenNotifier_->setEnabled(false);
    listenNotifier_.release()->deleteLater();
  }
  if (listenFd_ >= 0) close(listenFd_);
  listenFd_ = -1;
}

bool SingleInstance::SocketIsOurs() const {
  struct stat info {};
  return listenFd_ >= 0 && lstat(Native(socketPath_).c_str(), &info) == 0 &&
         S_ISSOCK(info.st_mode) && info.st_dev == socketDevice_ && info.st_ino == socketInode_;
}

void SingleInstance::OnAcceptable() {
  for (int i = 0; i < kAcceptsPerWakeUp && listenFd_ >= 0; ++i) {
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      AddClient(fd);
      continue;
    }
    switch (errno) {
      case EAGAIN:
#if EAGAIN != EWOULDBLOCK
      case EWOULDBLOCK:
#endif
        return;
      case EINTR:
      case ECONNABORTED:
      case EPROTO:
        continue;  // that client is gone; the next may be there
      case EMFILE:
      case ENFILE:
      case ENOBUFS:
      case ENOMEM:
        qCInfo(lcInstance) << "accept failed:" << strerror(errno);
        // The oldest client gives up its descriptor to the one waiting; with none held, try
        // again shortly. Either way the socket stays.
        if (!clients_.empty()) {
          DropClient(clients_.front()->id);
          continue;
        }
        listenNotifier_->setEnabled(false);
        acceptRetry_.start();
        return;
      default:
        // The socket itself is broken: a new one takes its place.
        qCWarning(lcInstance) << "accept failed:" << strerror(errno) << "- listening anew";
        Listen();
        return;
    }
  }
}

void SingleInstance::AddClient(int fd) {
  if (shuttingDown_ || !PeerIsThisUser(fd)) {
    close(fd);
    return;
  }
  while (clients_.size() >= limits_.maxClients) DropClient(clients_.front()->id);
  auto client = std::make_unique<Client>();
  client->id = nextClientId_++;
  client->fd = fd;
  client->deadline = std::chrono::steady_clock::now() + limits_.clientIdle;
  // Children: one released to deleteLater still goes with this object.
  client->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read, this);
  const uint64_t id = client->id;
  connect(client->notifier.get(), &QSocketNotifier::activated, this,
          [this, id] { ReadClient(id); });
  clients_.push_back(std::move(client));
  if (!idleTimer_.isActive()) idleTimer_.start();
  // A later start writes at once: its request is often there already.
  ReadClient(id);
}

void SingleInstance::ReadClient(uint64_t id) {
  const auto found = std::find_if(clients_.begin(), clients_.end(),
                                  [id](const auto& client) { return client->id == id; });
  if (found == clients_.end()) return;
  Client& client = **found;
  for (;;) {
    char buffer[1024];
    // One byte past the limit is enough to know the request is too long.
    const size_t room = kMaxInstanceRequestBytes + 1 - client.received.size();
    const ssize_t got = recv(client.fd, buffer, std::min(sizeof buffer, room), MSG_DONTWAIT);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (got <= 0) {
      DropClient(id);  // gone before its request was whole
      return;
    }
    client.received.append(buffer, static_cast<size_t>(got));
    const ParsedRequest parsed = ParseInstanceRequest(client.received);
    if (parsed.status == ParseStatus::Incomplete) continue;
    if (parsed.status == ParseStatus::Complete && !shuttingDown_) {
      // The answer first: the later start ends as soon as it has it.
      SendAll(client.fd, kInstanceAnswerShown);
      DropClient(id);
      qCInfo(lcInstance) << "show request";
      emit showRequested(parsed.request);
      return;
    }
    DropClient(id);
    return;
  }
}

void SingleInstance::DropClient(uint64_t id) {
  const auto found = std::find_if(clients_.begin(), clients_.end(),
                                  [id](const auto& client) { return client->id == id; });
  if (found == clients_.end()) return;
  Client& client = **found;
  // The notifier may be the one whose signal is being handled.
  client.notifier->setEnabled(false);
  client.notifier.release()->deleteLater();
  close(client.fd);
  clients_.erase(found);
  if (clients_.empty()) idleTimer_.stop();
}

void SingleInstance::DropIdleClients() {
  const auto now = std::chrono::steady_clock::now();
  while (!clients_.empty() && clients_.front()->deadline <= now) {
    DropClient(clients_.front()->id);
  }
}

void SingleInstance::Watch() {
  if (shuttingDown_ || lock_ == nullptr) return;
  // Where a later start would look now: the runtime folder may have been removed, or become
  // unusable, or come back.
  const QString folder = RuntimeDirectory(baseName_);
  if (folder.isEmpty()) return;
  if (folder != folder_ || !lock_->StillInPlace()) {
    const QString oldSocket = socketPath_;
    const bool socketWasOurs = SocketIsOurs();
    const QString oldFolder = folder_;
    SetFolder(folder);
    auto lock = std::make_unique<Lock>();
    if (lock->Take(Native(lockPath_), Native(baseName_)) != Lock::Result::Taken) {
      // Another instance started meanwhile and holds it: it answers from now on, at the
      // socket it made there, which is left alone.
      qCWarning(lcInstance) << "the instance lock" << lockPath_ << "was taken over";
      SetFolder(oldFolder);
      watchTimer_.stop();
      CloseListener();
      return;
    }
    qCInfo(lcInstance) << "instance lock made anew at" << lockPath_;
    lock_->Release(true);
    lock_ = std::move(lock);
    CloseListener();
    if (socketWasOurs && oldSocket != socketPath_) unlink(Native(oldSocket).c_str());
    Listen();
    return;
  }
  if (!SocketIsOurs()) Listen();
}

}  // namespace korvo
