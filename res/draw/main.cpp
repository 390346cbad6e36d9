// Writes every picture of the program as PNG into a folder, with the resource list that
// embeds them: draw-pictures OUTPUT_DIR
// Or only the program icon, drawn at one size for the desktop's icon theme:
// draw-pictures --program-icon SIZE FILE
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "res/draw/picture_painter.h"
#include "res/picture_catalog.h"

using namespace korvo;
using namespace korvo::draw;

namespace {

// One drawn picture with its place on disk; the same path is written into the resource list.
struct Output {
  QString path;  // relative to the output folder
  QImage image;
};

// Draws the whole set in memory before main() writes the first file. Resource ids become file
// names, so id 221 ends up as bitmap/221.png.
std::vector<Output> AllPictures() {
  std::vector<Output> out;
  auto bitmap = [&](int id, QImage image) {
    out.push_back({QStringLiteral("bitmap/%1.png").arg(id), std::move(image)});
  };
  auto icon = [&](int id, QImage image) {
    out.push_back({QStringLiteral("icon/%1.png").arg(id), std::move(image)});
  };
  // A negative bar count asks Antenna() for the faded "no reading" picture; zero bars is a picture
  // of its own.
  bitmap(kAntennaFaded, Antenna(-1));
  for (int bars = 0; bars <= 5; ++bars) bitmap(kAntennaLit[bars], Antenna(bars));
  // Steps 0 to 10 index four id tables, so each table needs eleven entries; the loop adds 44
  // pictures.
  for (int step = 0; step <= 10; ++step) {
    bitmap(kBatteryDischarge[step], Battery(step, false));
    bitmap(kBatteryCharge[step], Battery(step, true));
    icon(kTrayDischarge[step], TrayBattery(step, false));
    icon(kTrayCharge[step], TrayBattery(step, true));
  }
  for (int id : {221, 222, 223, 224, 232}) bitmap(id, ConnectionStrip(id));
  bitmap(226, NoticeBar());
  bitmap(227, Panel());
  bitmap(228, DetailBackground());
  bitmap(245, Logo());
  icon(242, ProgramIcon(256));
  icon(244, ProgramIcon(16));
  out.push_back({QStringLiteral("cursor/176.png"), HandCursor()});

  auto button = [&](const char* name, ButtonKind kind, ButtonLook look) {
    out.push_back({QStringLiteral("button/%1.png").arg(QLatin1String(name)), Button(kind, look)});
  };
  const struct {
    const char* base;
    ButtonKind kind;
  } families[] = {{"BTN_RELOAD", ButtonKind::Reload},
                  {"BTN_SWITCH", ButtonKind::Switch},
                  {"BTN_DETAIL", ButtonKind::DetailDown}};
  const struct {
    const char* suffix;
    ButtonLook look;
  } looks[] = {{"_U", ButtonLook::Normal},
               {"_D", ButtonLook::Pressed},
               {"_F", ButtonLook::Focused},
               {"_X", ButtonLook::Disabled}};
  for (const auto& family : families) {
    for (const auto& look : looks) {
      // Joins base and suffix, for example BTN_RELOAD and _U to button/BTN_RELOAD_U.png. The
      // QByteArray keeps the characters alive during the call.
      const QByteArray name = QByteArray(family.base) + look.suffix;
      button(name.constData(), family.kind, look.look);
    }
  }
  // The expanded detail area's set: chevron up.
  button("BTN_DETAIL_U2", ButtonKind::DetailUp, ButtonLook::Normal);
  button("BTN_DETAIL_F2", ButtonKind::DetailUp, ButtonLook::Focused);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before QGuiApplication, which picks its platform while being constructed. Offscreen
  // needs no display; a value set by the caller wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // QGuiApplication has already taken its own options out of argc and argv, so the count covers
  // what is left.
  if (argc == 4 && QByteArray(argv[1]) == "--program-icon") {
    bool number = false;
    const int size = QByteArray(argv[2]).toInt(&number);
    if (!number || size < 16 || size > 1024) {
      std::fprintf(stderr, "draw-pictures: icon size %s is not 16..1024\n", argv[2]);
      return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[3]);
    // Works without LoadFonts(), since the program icon contains no text.
    if (!ProgramIcon(size).save(file, "PNG")) {
      std::fprintf(stderr, "draw-pictures: cannot write %s\n", qPrintable(file));
      return 1;
    }
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw-pictures OUTPUT_DIR | --program-icon SIZE FILE\n");
    return 2;
  }
  // Needed before AllPictures(), because the connection strips and the panel write text.
  if (!LoadFonts()) {
    std::fprintf(stderr, "draw-pictures: the IPA Gothic or DejaVu Sans font files are missing\n");
    return 1;
  }
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  QString qrc;
  QTextStream list(&qrc);
  list << "<RCC>\n  <qresource prefix=\"/korvo\">\n";
  for (const Output& picture : AllPictures()) {
    const QString file = dir.filePath(picture.path);
    // Creates the subfolder (bitmap, icon, cursor or button) when it is absent. The first failure
    // ends the run before the resource list is written; pictures saved so far stay.
    if (!QDir().mkpath(QFileInfo(file).path()) || !picture.image.save(file, "PNG")) {
      std::fprintf(stderr, "draw-pictures: cannot write %s\n", qPrintable(file));
      return 1;
    }
    // The path stays relative because the resource compiler resolves it against the .qrc file's
    // folder, the same one. With the prefix, a picture is found as :/korvo/bitmap/221.png.
    list << "    <file>" << picture.path << "</file>\n";
  }
  list << "  </qresource>\n</RCC>\n";
  list.flush();
  const QString qrcPath = dir.filePath(QStringLiteral("pictures.qrc"));
  QFile qrcFile(qrcPath);
  if (!qrcFile.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      qrcFile.write(qrc.toUtf8()) < 0) {
    std::fprintf(stderr, "draw-pictures: cannot write %s\n", qPrintable(qrcPath));
    return 1;
  }
  return 0;
}
