#include "platform/fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "res/font_loading.h"

namespace korvo {

bool LoadProgramFonts() {
  // addApplicationFont needs the GUI application; without one, report failure and try later.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
  static std::once_flag once;
  static bool loaded = false;
  std::call_once(once, [] { loaded = AddFontFiles(); });
  return loaded;
}

QString ProgramFontFamily(std::string_view face) {
  if (face == "ＭＳ Ｐゴシック" || face == "MS PGothic") return QStringLiteral("IPAPGothic");
  if (face == "Tahoma") return QStringLiteral("DejaVu Sans");
  return QStringLiteral("IPAGothic");
}

QFont ProgramFont(std::string_view face, int pixelHeight, bool bold, bool underline) {
  LoadProgramFonts();
  QFont font(ProgramFontFamily(face));
  font.setBold(bold);
  font.setPixelSize(std::max(1, pixelHeight));
  // The heights the program asks for are cell heights (ascent plus descent, as a positive
  // Windows font height); Qt's pixel size is the em size. Scale by the face's own ratio.
  const QFontMetricsF metrics(font);
  const double cell = metrics.ascent() + metrics.descent();
  if (pixelHeight > 0 && cell > 0) {
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelHeight * pixelHeight / cell))));
  }
  font.setUnderline(underline);
  font.setStyleStrategy(QFont::PreferAntialias);
  font.setHintingPreference(QFont::PreferFullHinting);
  font.setKerning(true);
  return font;
}

}  // namespace korvo
