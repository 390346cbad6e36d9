// The application object of a widget test program, waiting for its events, and what a widget
// painted: for the tests of platform/, controls/, dialogs/ and app/.
#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <functional>

#include "res/pictures.h"

namespace korvo::test {

// The QApplication of the test program, made on first use (offscreen in the tests' runs).
inline void EnsureApplication() {
  if (QApplication::instance() != nullptr) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "widget_test";
  static char* argv[] = {name, nullptr};
  // Lives as long as the test program.
  new QApplication(argc, argv);
}

// Processes events until `done` holds; false when it did not within a generous bound (a
// hang, not a speed check).
inline bool ProcessUntil(const std::function<bool()>& done) {
  QDeadlineTimer bound(20000);
  while (!done()) {
    if (bound.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Processes what is pending now.
inline void ProcessPending() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The widget as painted now.
inline QImage Grab(QWidget& widget) {
  return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// True when `image` has the pixels of picture `pictureId` everywhere.
inline bool SameAsPicture(const QImage& image, int pictureId) {
  const QImage picture = LoadBitmap(pictureId).toImage().convertToFormat(QImage::Format_RGB32);
  return !picture.isNull() && image == picture;
}

}  // namespace korvo::test
