#include "platform/fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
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
  // Only a face that is fixed-pitch itself gets the fixed-pitch stand-in.
  if (face == "ＭＳ ゴシック" || face == "MS Gothic") return QStringLiteral("IPAGothic");
  if (face == "Tahoma") return QStringLiteral("DejaVu Sans");
  return QStringLiteral("IPAPGothic");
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

QFont TemplateMetricsFont(std::string_view face, int pixelHeight) {
  QFont font = ProgramFont(face, pixelHeight);
  if (font.family() == QStringLiteral("IPAPGothic")) font.setFamily(QStringLiteral("IPAGothic"));
  return font;
}

QFont FontToFit(const QFont& font, const QStringList& texts, int width) {
  auto fits = [&](const QFont& f) {
    const QFontMetrics metrics(f);
    for (QString text : texts) {
      if (metrics.horizontalAdvance(text.remove(QLatin1Char('&'))) > width) return false;
    }
    return true;
  };
  const int size = font.pixelSize();
  QFont tried = font;
  for (int smaller = 0; smaller <= 2 && size - smaller > 0; ++smaller) {
    tried.setPixelSize(size - smaller);
    for (int stretch = 100; stretch >= 85; stretch -= 5) {
      tried.setStretch(stretch);
      if (fits(tried)) return tried;
    }
  }
  return tried;
}

}  // namespace korvo
