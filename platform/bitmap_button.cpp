/*
 * Paints a button purely from up to four pixmaps. Both ways of loading end in the pixmap overload
 * of LoadBitmaps, which stores the images and asks for a new layout and a repaint. At paint time
 * CurrentState picks a state from the button's flags and the images present; CurrentImage and
 * CurrentName both follow it, so pixmap and name belong to the same state. With a name the image
 * is fetched for the painter's pixel ratio, without one the stored pixmap is drawn.
 */
#include "platform/bitmap_button.h"

#include <QPainter>

#include "res/pictures.h"

namespace korvo {

BitmapButton::BitmapButton(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::StrongFocus);
}

BitmapButton::BitmapButton(const QString& text, QWidget* parent) : BitmapButton(parent) {
  // The text gives the Alt+letter shortcut and, without its "&", the accessible name.
  setText(text);
}

bool BitmapButton::LoadBitmaps(const char* normal, const char* pressed, const char* focused,
                               const char* disabled) {
  auto load = [](const char* name) { return name ? LoadButtonImage(name) : QPixmap(); };
  const bool loaded = LoadBitmaps(load(normal), load(pressed), load(focused), load(disabled));
  auto keep = [](const char* name) { return name ? QByteArray(name) : QByteArray(); };
  // Set only now, because the pixmap overload called above clears all four names.
  normalName_ = keep(normal);
  pressedName_ = keep(pressed);
  focusedName_ = keep(focused);
  disabledName_ = keep(disabled);
  return loaded;
}

bool BitmapButton::LoadBitmaps(const QPixmap& normal, const QPixmap& pressed,
                               const QPixmap& focused, const QPixmap& disabled) {
  normal_ = normal;
  pressed_ = pressed;
  focused_ = focused;
  disabled_ = disabled;
  // Names left from an earlier load would not belong to these pixmaps, and paintEvent goes by the
  // name whenever there is one.
  normalName_.clear();
  pressedName_.clear();
  focusedName_.clear();
  disabledName_.clear();
  updateGeometry();
  update();
  return !normal_.isNull();
}

void BitmapButton::SizeToContent() {
  if (!normal_.isNull()) resize(LogicalSize(normal_));
}

BitmapButton::ImageState BitmapButton::CurrentState() const {
  // A null image lets its state fall through to the next test: a held button with focus but no
  // pressed image shows the focused one.
  if (isDown() && !pressed_.isNull()) return ImageState::Pressed;
  if (hasFocus() && !focused_.isNull()) return ImageState::Focused;
  if (!isEnabled() && !disabled_.isNull()) return ImageState::Disabled;
  return ImageState::Normal;
}

const QPixmap& BitmapButton::CurrentImage() const {
  switch (CurrentState()) {
    case ImageState::Pressed:
      return pressed_;
    case ImageState::Focused:
      return focused_;
    case ImageState::Disabled:
      return disabled_;
    case ImageState::Normal:
      break;
  }
  return normal_;
}

const QByteArray& BitmapButton::CurrentName() const {
  switch (CurrentState()) {
    case ImageState::Pressed:
      return pressedName_;
    case ImageState::Focused:
      return focusedName_;
    case ImageState::Disabled:
      return disabledName_;
    case ImageState::Normal:
      break;
  }
  return normalName_;
}

QSize BitmapButton::sizeHint() const {
  return normal_.isNull() ? QSize(0, 0) : LogicalSize(normal_);
}

void BitmapButton::paintEvent(QPaintEvent*) {
  const QPixmap& image = CurrentImage();
  // Null only when the state is Normal and no normal image was loaded; the button then stays
  // blank.
  if (image.isNull()) return;
  QPainter painter(this);
  const QByteArray& name = CurrentName();
  if (name.isEmpty()) {
    painter.drawPixmap(0, 0, image);
    return;
  }
  painter.drawPixmap(0, 0, ButtonImageForRatio(name.constData(), image, PaintRatio(painter)));
}

}  // namespace korvo
