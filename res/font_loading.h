// Adds the program's font files to Qt's font database: shared by the program and the picture
// generator, which cannot link the program's libraries (they embed its output).
#pragma once

#include <QFile>
#include <QFontDatabase>
#include <QString>

#include "res/font_files.h"

namespace korvo {

// True when every face was found and loaded. The files are added once per process (the
// program and its picture painter both ask); needs a QGuiApplication.
inline bool AddFontFiles() {
  static const bool loaded = [] {
    bool all = true;
    for (const FontFile& file : kFontFiles) {
      bool found = false;
      for (std::string_view path : file.paths) {
        const QString p = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
        if (QFile::exists(p) && QFontDatabase::addApplicationFont(p) >= 0) {
          found = true;
          break;
        }
      }
      all = all && found;
    }
    return all;
  }();
  return loaded;
}

}  // namespace korvo
