#include "platform/single_instance.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

QString FallbackFolder(const QString& baseName) {
  return QDir::tempPath() + QLatin1Char('/') + baseName + QLatin1Char('-') +
         QString::number(geteuid());
}

std::string HostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

// The folder in the user's own state folder ($XDG_STATE_HOME, else ~/.local/state), for when
// the temporary folder's is someone else's: nobody but the user can make or take it. Empty
// without a home.
QString HomeFolder(const QString& baseName) {
  QString state = qEnvironmentVariable("XDG_STATE_HOME");
  if (state.isEmpty() || !QDir::isAbsolutePath(state)) {
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty() || !QDir::isAbsolutePath(home)) {
      passwd entry{};
      passwd* found = nullptr;
      char buffer[4096];
      if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr ||
          found->pw_dir == nullptr || found->pw_dir[0] != '/') {
        return QString();
      }
      home = QFile::decodeName(found->pw_dir);
    }
    state = home + QStringLiteral("/.local/state");
  }
  return QDir::cleanPath(state) + QLatin1Char('/') + baseName + QStringLiteral("/run");
}

// Makes `folder` and the folders above it that are missing, each 0700 (as the XDG rules ask of
// the state folder).
void MakeFolders(const QString& folder) {
  const QString parent = QFileInfo(folder).path();
  if (parent != folder && !QFileInfo::exists(parent)) MakeFolders(parent);
  mkdir(Native(folder).c_str(), 0700);
}

uint64_t Fnv1a(const QByteArray& bytes, uint64_t hash = 14695981039346656037ull) {
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

QString Hex(uint64_t hash) {
  return QString::number(hash, 16).rightJustified(16, QLatin1Char('0'));
}

// The names of the lock and socket in `folder`. In the fallback folders, which every runtime
// folder of the user shares, they also name the runtime folder of the start, so programs run
// with runtime folders of their own (test runs, other sessions) stay apart as they would
// there; in the home's, which other machines may share, the machine too.
QString Stem(const QString& folder, const QString& baseName) {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (folder == HomeFolder(baseName)) {
    const QByteArray host = QByteArray::fromStdString(HostName());
    return baseName + QLatin1Char('-') + Hex(Fnv1a(runtime, Fnv1a(host + '\0')));
  }
  if (folder != FallbackFolder(baseName) || runtime.isEmpty()) return baseName;
  return baseName + QLatin1Char('-') + Hex(Fnv1a(runtime));
}

// The name the socket is bound under, beside its final one.
std::string TemporarySocketPath(const QString& folder, const QString& stem) {
  return Native(folder) + "/." + Native(stem) + ".socket-" + std::to_string(getpid());
}

bool SocketPathsFit(const QString& folder, const QString& baseName) {
  const QString stem = Stem(folder, baseName);
  const size_t longest =
      TemporarySocketPath(folder, stem).size() - std::to_string(getpid()).size() + kPidDigits;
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
      const int fd = open(path.c_str(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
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

struct SingleInstance::Place {
  QString folder;
  QString stem;
  QString lockPath;
  QString socketPath;
  std::unique_ptr<Lock> lock;
  int listenFd = -1;
  dev_t socketDevice = 0;
  ino_t socketInode = 0;
  std::unique_ptr<QSocketNotifier> notifier;

  // True while the socket's path names the socket this process listens on.
  bool SocketIsOurs() const {
    struct stat info {};
    return listenFd >= 0 && lstat(Native(socketPath).c_str(), &info) == 0 &&
           S_ISSOCK(info.st_mode) && info.st_dev == socketDevice && info.st_ino == socketInode;
  }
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
  idleTimer_.setInterval(
      std::clamp<int>(static_cast<int>(limits_.clientIdle.count() / 4), 10, 250));
  connect(&idleTimer_, &QTimer::timeout, this, &SingleInstance::DropIdleClients);
  acceptRetry_.setSingleShot(true);
  acceptRetry_.setInterval(kAcceptRetryMs);
  connect(&acceptRetry_, &QTimer::timeout, this, [this] {
    for (const auto& place : places_) {
      if (place->notifier != nullptr) place->notifier->setEnabled(true);
    }
    for (const auto& place : places_) OnAcceptable(place.get());
  });
  watchTimer_.setInterval(static_cast<int>(limits_.watchInterval.count()));
  connect(&watchTimer_, &QTimer::timeout, this, &SingleInstance::Watch);
  // A change in a folder is looked at shortly after, once a removal under way is done.
  watchSoon_.setSingleShot(true);
  watchSoon_.setInterval(100);
  connect(&watchSoon_, &QTimer::timeout, this, &SingleInstance::Watch);
}

SingleInstance::~SingleInstance() {
  BeginShutdown();
  for (const auto& place : places_) place->lock->Release(true);
}

QStringList SingleInstance::InstanceFolders(const QString& baseName) {
  QStringList folders;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
    const QString folder = QDir::cleanPath(runtime);
    // A folder others may enter, or someone else's, would let them hold the lock or answer
    // in our place; the XDG rules say it must be the user's alone.
    if (IsPrivateFolder(folder) && SocketPathsFit(folder, baseName)) folders.append(folder);
  }
  const QString fallback = FallbackFolder(baseName);
  mkdir(Native(fallback).c_str(), 0700);
  // Someone else's folder, a link or one others may enter is never used.
  const bool fallbackOurs = IsPrivateFolder(fallback) && SocketPathsFit(fallback, baseName);
  if (fallbackOurs && !folders.contains(fallback)) folders.append(fallback);
  // Another user may have made the temporary folder's first: then the home's, which is used
  // from then on, also once the other one is gone (a start that finds it there takes part).
  const QString home = HomeFolder(baseName);
  if (!home.isEmpty()) {
    struct stat info {};
    if (!fallbackOurs && lstat(Native(home).c_str(), &info) != 0) MakeFolders(home);
    if (IsPrivateFolder(home) && SocketPathsFit(home, baseName) && !folders.contains(home)) {
      folders.append(home);
    }
  }
  return folders;
}

QString SingleInstance::RuntimeDirectory(const QString& baseName) {
  const QStringList folders = InstanceFolders(baseName);
  return folders.isEmpty() ? QString() : folders.first();
}

std::unique_ptr<SingleInstance::Place> SingleInstance::MakePlace(const QString& folder) const {
  auto place = std::make_unique<Place>();
  place->folder = folder;
  place->stem = Stem(folder, baseName_);
  place->lockPath = folder + QLatin1Char('/') + place->stem + QStringLiteral(".lock");
  place->socketPath = folder + QLatin1Char('/') + place->stem + QStringLiteral(".socket");
  place->lock = std::make_unique<Lock>();
  return place;
}

QString SingleInstance::lockPath() const {
  if (!places_.empty()) return places_.front()->lockPath;
  const QString folder = RuntimeDirectory(baseName_);
  return folder.isEmpty() ? QString() : MakePlace(folder)->lockPath;
}

QString SingleInstance::socketPath() const {
  if (!places_.empty()) return places_.front()->socketPath;
  const QString folder = RuntimeDirectory(baseName_);
  return folder.isEmpty() ? QString() : MakePlace(folder)->socketPath;
}

QStringList SingleInstance::heldFolders() const {
  QStringList folders;
  for (const auto& place : places_) folders.append(place->folder);
  return folders;
}

bool SingleInstance::listening() const {
  return std::any_of(places_.begin(), places_.end(),
                     [](const auto& place) { return place->listenFd >= 0; });
}

SingleInstance::Claim SingleInstance::Acquire(Serve serve) {
  if (!places_.empty()) return Claim::First;
  const QStringList folders = InstanceFolders(baseName_);
  std::vector<std::unique_ptr<Place>> taken;
  for (const QString& folder : folders) {
    auto place = MakePlace(folder);
    switch (place->lock->Take(Native(place->lockPath), Native(baseName_))) {
      case Lock::Result::Held:
        // Another instance: the locks taken so far go again, so it can take them back.
        for (const auto& mine : taken) mine->lock->Release(true);
        return Claim::Second;
      case Lock::Result::Failed:
        qCWarning(lcInstance) << "cannot lock" << place->lockPath << strerror(errno);
        break;
      case Lock::Result::Taken:
        taken.push_back(std::move(place));
        break;
    }
  }
  if (taken.empty()) return Claim::Unavailable;
  places_ = std::move(taken);
  serving_ = serve == Serve::ShowRequests;
  if (serving_) {
    for (const auto& place : places_) Listen(*place);
    folderWatcher_ = std::make_unique<QFileSystemWatcher>();
    connect(folderWatcher_.get(), &QFileSystemWatcher::directoryChanged, &watchSoon_,
            qOverload<>(&QTimer::start));
    WatchFolders();
  }
  return Claim::First;
}

SingleInstance::Answer SingleInstance::AskFirstToShow(const InstanceRequest& request) const {
  Answer best = Answer::Unreachable;
  for (const QString& folder : InstanceFolders(baseName_)) {
    sockaddr_un address{};
    const QString path = MakePlace(folder)->socketPath;
    if (!FillAddress(Native(path), &address)) continue;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return best;
    // A connect to a crowded backlog waits too, up to the send time-out.
    const timeval limit = ToTimeval(limits_.attempt);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    Answer answer = Answer::Unreachable;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      if (!PeerIsThisUser(fd)) {
        qCWarning(lcInstance) << path << "is served by another user";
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
    if (answer == Answer::Shown) return answer;
    if (answer == Answer::NotShown) best = answer;
  }
  return best;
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
        // Said once, at the start: later starts will not find this one.
        qCWarning(lcInstance).noquote()
            << "no folder of this user's alone for the instance lock (XDG_RUNTIME_DIR,"
            << FallbackFolder(baseName_) + QStringLiteral(",")
            << (HomeFolder(baseName_).isEmpty() ? QStringLiteral("no home folder")
                                                : HomeFolder(baseName_))
            << "): another start will open a window of its own";
        return Start::Unavailable;
      case Claim::Second:
        break;
    }
    if (AskFirstToShow(request) == Answer::Shown) return Start::HandedOver;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      qCWarning(lcInstance) << "the instance holding" << lockPath() << "does not answer";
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
  watchTimer_.stop();
  watchSoon_.stop();
  acceptRetry_.stop();
  idleTimer_.stop();
  folderWatcher_.reset();
  for (const auto& place : places_) {
    if (place->SocketIsOurs()) unlink(Native(place->socketPath).c_str());
    CloseListener(*place);
  }
  while (!clients_.empty()) DropClient(clients_.front()->id);
  if (serving_) qCInfo(lcInstance) << "shutting down: no more show requests";
}

bool SingleInstance::Listen(Place& place) {
  CloseListener(place);
  if (shuttingDown_) return false;
  const std::string finalPath = Native(place.socketPath);
  const std::string temporary = TemporarySocketPath(place.folder, place.stem);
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
    qCWarning(lcInstance) << "cannot listen on" << place.socketPath << strerror(errno);
    close(fd);
    unlink(temporary.c_str());
    return false;
  }
  place.listenFd = fd;
  place.socketDevice = info.st_dev;
  place.socketInode = info.st_ino;
  place.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read, this);
  Place* where = &place;
  connect(place.notifier.get(), &QSocketNotifier::activated, this,
          [this, where] { OnAcceptable(where); });
  qCInfo(lcInstance) << "listening on" << place.socketPath;
  return true;
}

void SingleInstance::CloseListener(Place& place) {
  if (place.notifier != nullptr) {
    place.notifier->setEnabled(false);
    place.notifier.release()->deleteLater();
  }
  if (place.listenFd >= 0) close(place.listenFd);
  place.listenFd = -1;
}

void SingleInstance::DropPlace(Place& place) {
  if (place.SocketIsOurs()) unlink(Native(place.socketPath).c_str());
  CloseListener(place);
  place.lock->Release(true);
}

void SingleInstance::OnAcceptable(Place* place) {
  const bool held = std::any_of(places_.begin(), places_.end(),
                                [place](const auto& mine) { return mine.get() == place; });
  if (!held) return;
  for (int i = 0; i < kAcceptsPerWakeUp && place->listenFd >= 0; ++i) {
    const int fd = accept4(place->listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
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
        for (const auto& mine : places_) {
          if (mine->notifier != nullptr) mine->notifier->setEnabled(false);
        }
        acceptRetry_.start();
        return;
      default:
        // The socket itself is broken: a new one takes its place.
        qCWarning(lcInstance) << "accept failed:" << strerror(errno) << "- listening anew";
        Listen(*place);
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
  if (shuttingDown_ || !serving_) return;
  // Where a later start looks now: a folder may have been removed, become unusable, or come
  // back.
  const QStringList folders = InstanceFolders(baseName_);
  for (auto it = places_.begin(); it != places_.end();) {
    if (folders.contains((*it)->folder)) {
      ++it;
    } else {
      DropPlace(**it);
      it = places_.erase(it);
    }
  }
  for (const QString& folder : folders) {
    const auto found = std::find_if(places_.begin(), places_.end(),
                                    [&](const auto& place) { return place->folder == folder; });
    Place* place = found != places_.end() ? found->get() : nullptr;
    if (place != nullptr && place->lock->StillInPlace()) {
      if (!place->SocketIsOurs()) Listen(*place);
      continue;
    }
    auto fresh = MakePlace(folder);
    if (fresh->lock->Take(Native(fresh->lockPath), Native(baseName_)) != Lock::Result::Taken) {
      // Held by a start that is looking at the other folder, which is still ours: it hands
      // itself over, and the lock is free again at the next look.
      continue;
    }
    qCInfo(lcInstance) << "instance lock made anew at" << fresh->lockPath;
    if (place != nullptr) {
      place->lock->Release(false);
      place->lock = std::move(fresh->lock);
    } else {
      place = fresh.get();
      places_.push_back(std::move(fresh));
    }
    Listen(*place);
  }
  std::stable_sort(places_.begin(), places_.end(), [&](const auto& a, const auto& b) {
    return folders.indexOf(a->folder) < folders.indexOf(b->folder);
  });
  WatchFolders();
}

void SingleInstance::WatchFolders() {
  if (folderWatcher_ == nullptr) return;
  const QStringList watched = folderWatcher_->directories();
  QStringList wanted = heldFolders();
  // A runtime folder not held (removed, or not usable now) is looked for again when
  // something changes in the folder it lives in; the fallback folder is made again at once.
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
    const QString folder = QDir::cleanPath(runtime);
    const QString parent = QFileInfo(folder).path();
    if (!wanted.contains(folder) && parent != folder && QFileInfo(parent).isDir()) {
      wanted.append(parent);
    }
  }
  for (const QString& folder : watched) {
    if (!wanted.contains(folder)) folderWatcher_->removePath(folder);
  }
  bool allWatched = true;
  for (const QString& folder : wanted) {
    if (!watched.contains(folder) && !folderWatcher_->addPath(folder)) allWatched = false;
  }
  // Where a folder cannot be watched (the user's inotify watches used up, a file system
  // without change notices), look at intervals until it can; otherwise sleep until a notice.
  if (allWatched) {
    watchTimer_.stop();
  } else if (!watchTimer_.isActive()) {
    watchTimer_.start();
  }
}

}  // namespace korvo
