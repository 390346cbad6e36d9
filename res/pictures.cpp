#include "res/pictures.h"

#include <QFile>
#include <QPaintDevice>
#include <QPainter>
#include <QString>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "res/draw/picture_painter.h"
#include "res/font_loading.h"
#include "res/language.h"
#include "res/picture_catalog.h"
#include "res/resource_ids.h"
#include "res/string_ids.h"
#include "res/strings.h"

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

// Every picture is decoded or drawn once: the window repaints, the tray icon changes and the
// screen changes all come back here, and a new QPixmap or QIcon each time would cost a decode
// and, through Qt's pixmap cache, memory that is only given back much later.
struct Cache {
  std::mutex mutex;
  std::map<std::pair<std::string, double>, QPixmap> pictures;  // (folder/name, ratio)
  std::map<int, QIcon> icons;
  QIcon programIcon;
};

Cache& Pictures() {
  static Cache* cache = new Cache;  // kept to the process end, past every window
  return *cache;
}

// `draw` paints the picture for a ratio other than 1; at 1 the embedded file is read.
template <typename Draw>
QPixmap Cached(const char* folder, const QString& name, double ratio, Draw draw) {
  ratio = NormalizedRatio(ratio);
  Cache& cache = Pictures();
  const auto key = std::make_pair(std::string(folder) + '/' + name.toStdString(), ratio);
  std::lock_guard<std::mutex> hold(cache.mutex);
  if (const auto it = cache.pictures.find(key); it != cache.pictures.end()) return it->second;
  QPixmap pixmap;
  if (ratio == 1.0) {
    pixmap = LoadFrom(PicturePath(folder, name));
  } else if (QFile::exists(PicturePath(folder, name))) {
    // Only what the program embeds is drawn for other ratios, so the two sets stay the same.
    AddFontFiles();
    pixmap = QPixmap::fromImage(draw(ratio));
    pixmap.setDevicePixelRatio(ratio);
  }
  if (!pixmap.isNull()) cache.pictures.emplace(key, pixmap);
  return pixmap;
}

bool IsIconId(int id) {
  if (id == IDI_LARGE || id == IDI_SMALL) return true;
  for (int step = 0; step <= 10; ++step) {
    if (id == kTrayDischarge[step] || id == kTrayCharge[step]) return true;
  }
  return false;
}

// Every size an icon is offered at: the embedded one, and for all but 242 the other panel
// sizes drawn at their own sizes.
std::vector<QPixmap> IconPixmaps(int id) {
  std::vector<QPixmap> pixmaps;
  const QPixmap embedded = LoadFrom(PicturePath("icon", QString::number(id)));
  if (embedded.isNull()) return pixmaps;
  pixmaps.push_back(embedded);
  if (id == IDI_LARGE) return pixmaps;
  AddFontFiles();
  for (int size : kIconSizes) {
    if (size != embedded.width()) pixmaps.push_back(QPixmap::fromImage(draw::IconById(id, size)));
  }
  return pixmaps;
}

QIcon MakeIcon(std::initializer_list<int> ids) {
  QIcon icon;
  for (int id : ids) {
    for (const QPixmap& pixmap : IconPixmaps(id)) icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

double NormalizedRatio(double ratio) {
  if (!std::isfinite(ratio) || ratio <= 0.0) return 1.0;
  const double rounded = std::round(ratio * 1000.0) / 1000.0;
  return rounded > 0.0 ? rounded : 1.0;
}

namespace {

// The strip's words in English, in the Latin face the program loads: the embedded pictures
// carry the Japanese ones.
draw::StripWords EnglishStripWords() {
  auto text = [](StringId id) {
    const std::string_view words = LoadString(id);
    return QString::fromUtf8(words.data(), static_cast<qsizetype>(words.size()));
  };
  draw::StripWords words;
  words.publicLan = text(kPublicLan);
  words.noInternet = text(kNoInternet);
  words.family = QStringLiteral("DejaVu Sans");
  words.wordSize = 10;
  words.noneSize = 11;
  return words;
}

}  // namespace

QPixmap LoadBitmap(int id, double ratio) {
  if (draw::HasWords(id) && CurrentLanguage() == Language::English) {
    // Drawn at every ratio, 1 too; kept apart from the Japanese pictures.
    ratio = NormalizedRatio(ratio);
    Cache& cache = Pictures();
    const auto key = std::make_pair("bitmap-en/" + std::to_string(id), ratio);
    std::lock_guard<std::mutex> hold(cache.mutex);
    if (const auto it = cache.pictures.find(key); it != cache.pictures.end()) return it->second;
    AddFontFiles();
    QPixmap pixmap = QPixmap::fromImage(draw::BitmapById(id, ratio, EnglishStripWords()));
    pixmap.setDevicePixelRatio(ratio);
    cache.pictures.emplace(key, pixmap);
    return pixmap;
  }
  return Cached("bitmap", QString::number(id), ratio,
                [id](double r) { return draw::BitmapById(id, r); });
}

QPixmap LoadButtonImage(const char* name, double ratio) {
  if (name == nullptr || *name == '\0') return {};
  const QString text = QString::fromLatin1(name);
  // Names are looked up as files: keep them to the characters the names use.
  for (QChar c : text) {
    if (!(c.isLetterOrNumber() || c == QLatin1Char('_'))) return {};
  }
  const std::string key = text.toStdString();
  return Cached("button", text, ratio, [key](double r) { return draw::ButtonByName(key, r); });
}

QSize LogicalSize(const QPixmap& picture) {
  const double ratio = picture.devicePixelRatio() > 0 ? picture.devicePixelRatio() : 1.0;
  return {static_cast<int>(std::floor(picture.width() / ratio + 1e-6)),
          static_cast<int>(std::floor(picture.height() / ratio + 1e-6))};
}

double PaintRatio(const QPainter& painter) {
  const QTransform transform = painter.deviceTransform();
  if (transform.type() <= QTransform::TxScale && transform.m11() > 0 &&
      transform.m11() == transform.m22()) {
    return transform.m11();
  }
  return painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
}

QPixmap BitmapForRatio(int id, const QPixmap& picture, double ratio) {
  ratio = NormalizedRatio(ratio);
  if (picture.isNull() || NormalizedRatio(picture.devicePixelRatio()) == ratio) return picture;
  const QPixmap drawn = LoadBitmap(id, ratio);
  return drawn.isNull() ? picture : drawn;
}

QPixmap ButtonImageForRatio(const char* name, const QPixmap& picture, double ratio) {
  ratio = NormalizedRatio(ratio);
  if (picture.isNull() || NormalizedRatio(picture.devicePixelRatio()) == ratio) return picture;
  const QPixmap drawn = LoadButtonImage(name, ratio);
  return drawn.isNull() ? picture : drawn;
}

QIcon LoadIcon(int id) {
  if (!IsIconId(id)) return {};
  Cache& cache = Pictures();
  std::lock_guard<std::mutex> hold(cache.mutex);
  if (const auto it = cache.icons.find(id); it != cache.icons.end()) return it->second;
  QIcon icon = MakeIcon({id});
  if (!icon.isNull()) cache.icons.emplace(id, icon);
  return icon;
}

QIcon ProgramIcon() {
  Cache& cache = Pictures();
  std::lock_guard<std::mutex> hold(cache.mutex);
  if (cache.programIcon.isNull()) cache.programIcon = MakeIcon({244, 242});
  return cache.programIcon;
}

QCursor LoadCursor(int id) {
  const QString path = PicturePath("cursor", QString::number(id));
  if (!QFile::exists(path)) return QCursor(Qt::ArrowCursor);
  return QCursor(QPixmap(path), kHandHotX, kHandHotY);
}

}  // namespace korvo
