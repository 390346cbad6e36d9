// One running instance per user: a lock file and an AF_UNIX socket, both named after the
// program file's base name, in each of the user's private folders for them (the runtime
// folder, a folder of the user's own in the temporary folder, where the names also carry
// the runtime folder's, and where another user made that one first, a folder in the user's
// state folder). A later start finds a lock taken and asks the running instance,
// through the socket beside it, to show its window; the running instance serves only
// processes of its own user. Holding both, the running instance is found while one of them
// is removed and made again.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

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
    // The running instance looks again whether its lock and socket are still where a later
    // start looks for them when its folders' change notices say something changed there;
    // at this interval only while a folder cannot be watched for changes.
    std::chrono::milliseconds watchInterval{1000};
  };

  explicit SingleInstance(const QString& baseName);
  SingleInstance(const QString& baseName, Limits limits);
  ~SingleInstance() override;
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // The folders for the lock and socket, in the order they are tried: $XDG_RUNTIME_DIR when
  // it is an absolute folder of this user's that nobody else may enter and not a link; a
  // folder of the user's own in the temporary folder, created 0700 and used only when it is
  // ours and private; $XDG_STATE_HOME/<base name>/run (~/.local/state/...), made 0700 when
  // the temporary folder's is not ours and used, when it is ours and private, from then on.
  // A folder where the socket's path would not fit an AF_UNIX address is left out. With none,
  // a start says so once (a warning) and runs without the check.
  static QStringList InstanceFolders(const QString& baseName);
  // The first of them; empty when there is none.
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

  // The lock and socket of the first folder held (before the claim: of the first folder).
  QString lockPath() const;
  QString socketPath() const;
  // The folders held, in the order they are tried.
  QStringList heldFolders() const;
  bool listening() const;
  bool shuttingDown() const { return shuttingDown_; }
  size_t clientCount() const { return clients_.size(); }

 signals:
  void showRequested(const korvo::InstanceRequest& request);

 private:
  class Lock;
  struct Place;
  struct Client;

  std::unique_ptr<Place> MakePlace(const QString& folder) const;
  bool Listen(Place& place);
  void CloseListener(Place& place);
  void DropPlace(Place& place);
  void OnAcceptable(Place* place);
  void AddClient(int fd);
  void ReadClient(uint64_t id);
  void DropClient(uint64_t id);
  void DropIdleClients();
  void Watch();
  void WatchFolders();

  QString baseName_;
  Limits limits_;
  bool serving_ = false;
  std::vector<std::unique_ptr<Place>> places_;   // held, in the order of InstanceFolders
  std::deque<std::unique_ptr<Client>> clients_;  // oldest first
  uint64_t nextClientId_ = 1;
  QTimer idleTimer_;
  QTimer acceptRetry_;
  QTimer watchTimer_;
  QTimer watchSoon_;
  // Made with the claim: it needs the application object.
  std::unique_ptr<QFileSystemWatcher> folderWatcher_;
  bool shuttingDown_ = false;
};

}  // namespace korvo
