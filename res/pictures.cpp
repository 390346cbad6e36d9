#include "res/pictures.h"

#include <QFile>
#include <QString>
#include <mutex>

#include "res/picture_catalog.h"

// The embedded resource lives in this static library; referencing its initialiser here keeps
// the linker from dropping it.
static void InitPictureResources() {
  Q_INIT_RESOURCE(pictures);
}

namespace korvo {
namespace {

QString PicturePath(const char* folder, const QString& name) {
  static std::once_flag once;
  std::call_once(once, InitPictureResources);
  return QString::fromUtf8(kPicturePrefix.data(), static_cast<qsizetype>(kPicturePrefix.size())) +
         QLatin1String(folder) + QLatin1Char('/') + name + QLatin1String(".png");
}

QPixmap LoadFrom(const QString& path) {
  if (!QFile::exists(path)) return {};
  return QPixmap(path);
}

}  // namespace

QPixmap LoadBitmap(int id) {
  return LoadFrom(PicturePath("bitmap", QString::number(id)));
}

QPixmap LoadButtonImage(const char* name) {
  if (name == nullptr || *name == '\0') return {};
  const QString text = QString::fromLatin1(name);
  // Names are looked up as files: keep them to the characters the names use.
  for (QChar c : text) {
    if (!(c.isLetterOrNumber() || c == QLatin1Char('_'))) return {};
  }
  return LoadFrom(PicturePath("button", text));
}

QIcon LoadIcon(int id) {
  const QString path = PicturePath("icon", QString::number(id));
  if (!QFile::exists(path)) return {};
  return QIcon(path);
}

QIcon ProgramIcon() {
  QIcon icon;
  for (int id : {244, 242}) {
    const QString path = PicturePath("icon", QString::number(id));
    if (QFile::exists(path)) icon.addFile(path);
  }
  return icon;
}

QCursor LoadCursor(int id) {
  const QString path = PicturePath("cursor", QString::number(id));
  if (!QFile::exists(path)) return QCursor(Qt::ArrowCursor);
  return QCursor(QPixmap(path), kHandHotX, kHandHotY);
}

}  // namespace korvo
