// Writes every picture of the program as PNG into a folder, with the resource list that
// embeds them (the 1x set the program carries):
//   draw-pictures OUTPUT_DIR
// The same pictures drawn for another device pixel ratio, and every icon at every panel size
// (icon/ID-SIZE.png), to look at beside the 1x set; no resource list:
//   draw-pictures --scale RATIO OUTPUT_DIR
// Or only the program icon, drawn at one size for the desktop's icon theme:
//   draw-pictures --program-icon SIZE FILE
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>
#include <string>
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

std::vector<int> AllBitmapIds() {
  std::vector<int> ids = {kAntennaFaded};
  ids.insert(ids.end(), std::begin(kAntennaLit), std::end(kAntennaLit));
  for (int step = 0; step <= 10; ++step) {
    ids.push_back(kBatteryDischarge[step]);
    ids.push_back(kBatteryCharge[step]);
  }
  ids.insert(ids.end(), std::begin(kOtherBitmaps), std::end(kOtherBitmaps));
  return ids;
}

std::vector<std::string> AllButtonNames() {
  std::vector<std::string> names;
  for (const ButtonFamily& family : kButtonFamilies) {
    for (std::string_view look : kButtonLooks) {
      names.push_back(std::string(family.base) + std::string(look));
    }
  }
  for (std::string_view name : kExpandedDetailImages) names.emplace_back(name);
  return names;
}

std::vector<int> AllIconIds() {
  std::vector<int> ids;
  for (int step = 0; step <= 10; ++step) {
    ids.push_back(kTrayDischarge[step]);
    ids.push_back(kTrayCharge[step]);
  }
  ids.push_back(242);
  ids.push_back(244);
  return ids;
}

// The set the program embeds: bitmaps and buttons at 1x, the tray icons and icon 244 at 16
// pixels, icon 242 at its large size, the cursor.
std::vector<Output> EmbeddedPictures() {
  std::vector<Output> out;
  for (int id : AllBitmapIds()) {
    out.push_back({QStringLiteral("bitmap/%1.png").arg(id), BitmapById(id)});
  }
  for (int id : AllIconIds()) {
    const int size = id == 242 ? kLargeIconSize : 16;
    out.push_back({QStringLiteral("icon/%1.png").arg(id), IconById(id, size)});
  }
  out.push_back({QStringLiteral("cursor/176.png"), HandCursor()});
  for (const std::string& name : AllButtonNames()) {
    out.push_back(
        {QStringLiteral("button/%1.png").arg(QString::fromStdString(name)), ButtonByName(name)});
  }
  return out;
}

std::vector<Output> ScaledPictures(double ratio) {
  std::vector<Output> out;
  for (int id : AllBitmapIds()) {
    out.push_back({QStringLiteral("bitmap/%1.png").arg(id), BitmapById(id, ratio)});
  }
  for (const std::string& name : AllButtonNames()) {
    out.push_back({QStringLiteral("button/%1.png").arg(QString::fromStdString(name)),
                   ButtonByName(name, ratio)});
  }
  for (int id : AllIconIds()) {
    for (int size : kIconSizes) {
      out.push_back({QStringLiteral("icon/%1-%2.png").arg(id).arg(size), IconById(id, size)});
    }
  }
  return out;
}

bool Write(const QDir& dir, const std::vector<Output>& pictures, QString* qrc) {
  QTextStream list(qrc);
  list << "<RCC>\n  <qresource prefix=\"/korvo\">\n";
  for (const Output& picture : pictures) {
    const QString file = dir.filePath(picture.path);
    if (picture.image.isNull() || !QDir().mkpath(QFileInfo(file).path()) ||
        !picture.image.save(file, "PNG")) {
      std::fprintf(stderr, "draw-pictures: cannot write %s\n", qPrintable(file));
      return false;
    }
    list << "    <file>" << picture.path << "</file>\n";
  }
  list << "  </qresource>\n</RCC>\n";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc == 4 && QByteArray(argv[1]) == "--program-icon") {
    bool number = false;
    const int size = QByteArray(argv[2]).toInt(&number);
    if (!number || size < 16 || size > 1024) {
      std::fprintf(stderr, "draw-pictures: icon size %s is not 16..1024\n", argv[2]);
      return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[3]);
    if (!ProgramIcon(size).save(file, "PNG")) {
      std::fprintf(stderr, "draw-pictures: cannot write %s\n", qPrintable(file));
      return 1;
    }
    return 0;
  }
  double ratio = 1.0;
  int folderArg = 1;
  if (argc == 4 && QByteArray(argv[1]) == "--scale") {
    bool number = false;
    ratio = QByteArray(argv[2]).toDouble(&number);
    if (!number || ratio < 0.5 || ratio > 8) {
      std::fprintf(stderr, "draw-pictures: ratio %s is not 0.5..8\n", argv[2]);
      return 2;
    }
    folderArg = 3;
  } else if (argc != 2) {
    std::fprintf(stderr,
                 "usage: draw-pictures OUTPUT_DIR | --scale RATIO OUTPUT_DIR |"
                 " --program-icon SIZE FILE\n");
    return 2;
  }
  if (!LoadFonts()) {
    std::fprintf(stderr, "draw-pictures: the IPA Gothic or DejaVu Sans font files are missing\n");
    return 1;
  }
  const QDir dir(QString::fromLocal8Bit(argv[folderArg]));
  QString qrc;
  if (folderArg == 3) return Write(dir, ScaledPictures(ratio), &qrc) ? 0 : 1;
  if (!Write(dir, EmbeddedPictures(), &qrc)) return 1;
  const QString qrcPath = dir.filePath(QStringLiteral("pictures.qrc"));
  QFile qrcFile(qrcPath);
  if (!qrcFile.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      qrcFile.write(qrc.toUtf8()) < 0) {
    std::fprintf(stderr, "draw-pictures: cannot write %s\n", qPrintable(qrcPath));
    return 1;
  }
  return 0;
}
