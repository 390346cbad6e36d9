/*
 * Answers from Qt's platform name and a window's exposed state, asked afresh on each call.
 */
#include "platform/window_system.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace korvo {

bool WindowSystemPlacesWindows() {
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool MinimizeTookEffect(const QWidget& window) {
  // Null before a native window exists, which counts as off screen.
  const QWindow* handle = window.windowHandle();
  return handle == nullptr || !window.isVisible() || !handle->isExposed();
}

bool CanConfirmMinimize() {
  return QGuiApplication::platformName() != QLatin1String("offscreen");
}

}  // namespace korvo
