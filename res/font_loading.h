// Adds the program's font files to Qt's font database: shared by the program and the picture
// generator, which cannot link the program's libraries (they embed its output).
#pragma once

#include <QFile>
#include <QFontDatabase>
#include <QString>

#include "res/font_files.h"

namespace korvo {

// True when every face was found and loaded.
inline bool AddFontFiles() {
  bool all = true;
  for (const FontFile& file : kFontFiles) {
    bool loaded = false;
    for (std::string_view path : file.paths) {
      const QString p = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
      if (QFile::exists(p) && QFontDatabase::addApplicationFont(p) >= 0) {
        loaded = true;
        break;
      }
    }
    all = all && loaded;
  }
  return all;
}

}  // namespace korvo
