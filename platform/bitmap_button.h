// A button that paints only its images: normal, pressed, focused and disabled. It keeps its
// text for the mnemonic (Alt+letter) and for accessibility.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace korvo {

class BitmapButton : public QAbstractButton {
  Q_OBJECT

 public:
  enum class ImageState { Normal, Pressed, Focused, Disabled };

  explicit BitmapButton(QWidget* parent = nullptr);
  BitmapButton(const QString& text, QWidget* parent = nullptr);

  // Button images by name (res/pictures.h); a missing name leaves that state on the normal
  // image. False when the normal image is missing. Named images are painted drawn for the
  // device pixel ratio of the screen the button is on.
  bool LoadBitmaps(const char* normal, const char* pressed = nullptr, const char* focused = nullptr,
                   const char* disabled = nullptr);
  bool LoadBitmaps(const QPixmap& normal, const QPixmap& pressed = {}, const QPixmap& focused = {},
                   const QPixmap& disabled = {});
  // Resizes the button to its normal image.
  void SizeToContent();

  // The state whose image is painted now: pressed before focused before disabled, each only
  // when that image exists.
  ImageState CurrentState() const;
  const QPixmap& CurrentImage() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The name of the image painted now; empty for images handed over as pixmaps.
  const QByteArray& CurrentName() const;

  QPixmap normal_, pressed_, focused_, disabled_;
  QByteArray normalName_, pressedName_, focusedName_, disabledName_;
};

}  // namespace korvo
