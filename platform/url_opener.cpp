#include "platform/url_opener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace korvo {

bool DesktopUrlOpener::Open(const QString& url) {
  const QUrl parsed(url, QUrl::StrictMode);
  const QString scheme = parsed.scheme().toLower();
  // Only web addresses: anything else (a file, a command scheme) is not ours to hand on.
  if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
      parsed.host().isEmpty()) {
    return false;
  }
  if (QDesktopServices::openUrl(parsed)) return true;
  return QProcess::startDetached(QStringLiteral("xdg-open"), {parsed.toString(QUrl::FullyEncoded)});
}

bool RecordingUrlOpener::Open(const QString& url) {
  std::lock_guard lock(mutex_);
  opened_.push_back(url);
  return true;
}

std::vector<QString> RecordingUrlOpener::Opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

}  // namespace korvo
