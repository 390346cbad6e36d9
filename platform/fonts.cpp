#include "platform/fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "res/font_loading.h"
#include "res/language.h"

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

QString LatinFamily() {
  // Asked once: the desktop does not change its default face under a running program.
  static const QString family = [] {
    LoadProgramFonts();
    QFont wanted(QStringLiteral("sans-serif"));
    wanted.setStyleHint(QFont::SansSerif);
    const QString found = QFontInfo(wanted).family();
    // A face made for Japanese (fontconfig's choice under a Japanese locale) sets English no
    // better than IPAPGothic does.
    const bool latin =
        !found.isEmpty() && !QFontDatabase::writingSystems(found).contains(QFontDatabase::Japanese);
    return latin ? found : QStringLiteral("DejaVu Sans");
  }();
  return family;
}

namespace {

// A font of `families` (the first that has a character draws it) whose cell is `pixelHeight`
// pixels high, measured on `sizing`.
QFont FontOf(const QStringList& families, const QString& sizing, int pixelHeight, bool bold,
             bool underline) {
  LoadProgramFonts();
  QFont font(sizing);
  font.setBold(bold);
  font.setPixelSize(std::max(1, pixelHeight));
  // The heights the program asks for are cell heights (ascent plus descent, as a positive
  // Windows font height); Qt's pixel size is the em size. Scale by the face's own ratio.
  const QFontMetricsF metrics(font);
  const double cell = metrics.ascent() + metrics.descent();
  if (pixelHeight > 0 && cell > 0) {
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelHeight * pixelHeight / cell))));
  }
  font.setFamilies(families);
  font.setUnderline(underline);
  font.setStyleStrategy(QFont::PreferAntialias);
  font.setHintingPreference(QFont::PreferFullHinting);
  font.setKerning(true);
  return font;
}

}  // namespace

QFont ProgramFont(std::string_view face, int pixelHeight, bool bold, bool underline) {
  const QString family = ProgramFontFamily(face);
  if (CurrentLanguage() == Language::English && family == QStringLiteral("IPAPGothic")) {
    // English in a Latin face; the router's Japanese texts still find IPAPGothic.
    const QString latin = LatinFamily();
    return FontOf({latin, family}, latin, pixelHeight, bold, underline);
  }
  return FontOf({family}, family, pixelHeight, bold, underline);
}

QFont TemplateMetricsFont(std::string_view face, int pixelHeight) {
  // In every language: the templates keep the sizes they were laid out for.
  const QString family = ProgramFontFamily(face);
  const QString measured =
      family == QStringLiteral("IPAPGothic") ? QStringLiteral("IPAGothic") : family;
  return FontOf({measured}, family, pixelHeight, false, false);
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
