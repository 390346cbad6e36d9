// Opening web addresses in the user's browser, behind an interface so tests record instead.
#pragma once

#include <QString>
#include <mutex>
#include <vector>

namespace korvo {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Opens an http or https address; false when it was refused or nothing could open it.
  virtual bool Open(const QString& url) = 0;
};

// QDesktopServices::openUrl, falling back to a detached xdg-open that gets the address as its
// only argument (never through a shell). Other schemes than http and https are refused.
class DesktopUrlOpener : public UrlOpener {
 public:
  bool Open(const QString& url) override;
};

// Records every address; safe from any thread.
class RecordingUrlOpener : public UrlOpener {
 public:
  bool Open(const QString& url) override;
  std::vector<QString> Opened() const;

 private:
  mutable std::mutex mutex_;
  std::vector<QString> opened_;
};

}  // namespace korvo
