// One running instance per user: a lock file and an AF_UNIX socket in the user's private
// runtime folder, both named after the program file's base name. A later start finds the lock
// taken and asks the running instance, through the socket, to show its window; the running
// instance serves only processes of its own user.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "platform/instance_message.h"

namespace korvo {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  enum class Claim {
    First,       // this process holds the lock and listens for show requests
    Second,      // another live process holds it
    Unavailable  // no lock can be made here; the program runs without the check
  };
  enum class Answer {
    Shown,       // the running instance shows its window and completes the launch
    NotShown,    // it took the request but will not show (it is ending) or did not say so
    Unreachable  // nobody listens, or the listener is not of this user
  };
  enum class Start {
    First,        // go on as the running instance
    HandedOver,   // the running instance shows its window: end
    Unavailable,  // go on without the check
    NoAnswer      // another instance holds the lock and never answered: end
  };

  // What a holder of the lock does for later starts.
  enum class Serve {
    ShowRequests,  // listens and shows its window
    LockOnly       // answers nobody: later starts wait for it to end (the cleanup)
  };

  struct Limits {
    // How long a later start keeps asking the running instance or waiting for its lock.
    std::chrono::milliseconds patience{10000};
    // How long one request may take to be sent and answered.
    std::chrono::milliseconds attempt{1000};
    // A client that has not sent its whole request in this time is dropped.
    std::chrono::milliseconds clientIdle{1000};
    // Clients held at once; a further one pushes out the oldest.
    size_t maxClients = 16;
    // How often the running instance checks that its lock and socket are still where a later
    // start looks for them.
    std::chrono::milliseconds watchInterval{1000};
  };

  explicit SingleInstance(const QString& baseName);
  SingleInstance(const QString& baseName, Limits limits);
  ~SingleInstance() override;
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // $XDG_RUNTIME_DIR when it is an absolute folder of this user's that nobody else may enter
  // and not a link; otherwise a folder of the user's own in the temporary folder, created
  // 0700 and used only when it is ours and private. Empty when neither is usable (or the
  // socket's path would not fit an AF_UNIX address).
  static QString RuntimeDirectory(const QString& baseName);

  // One try at the lock; a lock whose holder is gone is taken over. First also listens, when
  // asked to serve show requests.
  Claim Acquire(Serve serve = Serve::ShowRequests);
  // One request to the running instance, bounded by `attempt`. Callable from any thread.
  Answer AskFirstToShow(const InstanceRequest& request) const;
  // A start: the lock, or the running instance showing its window. While the holder does not
  // answer (it is ending, or not listening yet), the lock is waited for up to `patience`.
  Start ClaimOrHandOver(const InstanceRequest& request, Serve serve = Serve::ShowRequests);

  // The program is ending: later requests are no longer taken (the socket goes away), so a
  // later start waits for the lock, which is held until this object goes, and starts
  // normally. Once; the lock and socket are no longer watched.
  void BeginShutdown();

  QString lockPath() const { return lockPath_; }
  QString socketPath() const { return socketPath_; }
  bool listening() const { return listenFd_ >= 0; }
  bool shuttingDown() const { return shuttingDown_; }
  size_t clientCount() const { return clients_.size(); }

 signals:
  void showRequested(const korvo::InstanceRequest& request);

 private:
  class Lock;
  struct Client;

  void SetFolder(const QString& folder);
  bool Listen();
  void CloseListener();
  bool SocketIsOurs() const;
  void OnAcceptable();
  void AddClient(int fd);
  void ReadClient(uint64_t id);
  void DropClient(uint64_t id);
  void DropIdleClients();
  void Watch();

  QString baseName_;
  Limits limits_;
  QString folder_;
  QString lockPath_;
  QString socketPath_;
  std::unique_ptr<Lock> lock_;
  int listenFd_ = -1;
  uint64_t socketDevice_ = 0;
  uint64_t socketInode_ = 0;
  std::unique_ptr<QSocketNotifier> listenNotifier_;
  std::deque<std::unique_ptr<Client>> clients_;  // oldest first
  uint64_t nextClientId_ = 1;
  QTimer idleTimer_;
  QTimer acceptRetry_;
  QTimer watchTimer_;
  QFileSystemWatcher folderWatcher_;
  bool shuttingDown_ = false;
};

}  // namespace korvo
