// The program's pictures by number or name, embedded in the program and drawn for screens of
// any device pixel ratio. Needs Qt Gui.
#pragma once

#include <QCursor>
#include <QIcon>
#include <QPixmap>

class QPainter;

namespace korvo {

// Bitmaps 178..245 (see resource_ids.h) for a device pixel ratio: at 1 the embedded picture,
// at any other ratio the same picture drawn for it by the same painter. The pixmap carries
// the ratio, so its device-independent size is the picture's size at every ratio. Each
// number and ratio is made once and kept. A number that is not a bitmap gives a null pixmap.
QPixmap LoadBitmap(int id, double ratio = 1.0);
// Bitmap-button images by name ("BTN_RELOAD_U", ...), as bitmaps; null for an unknown name.
QPixmap LoadButtonImage(const char* name, double ratio = 1.0);
// Icons: the tray icons 291..334 and the program icon 244 at every size of kIconSizes (16 to
// 64 pixels, each drawn at its size), 242 at its large size; null otherwise. Made once per
// number: the same icon (and cacheKey) comes back on every call.
QIcon LoadIcon(int id);
// Icons 244 and 242 together, for the window.
QIcon ProgramIcon();
// Cursor 176, the pointing hand with its hot spot on the fingertip; the arrow otherwise.
QCursor LoadCursor(int id);

// What a control paints for bitmap `id` at `ratio` when it holds `picture` for it: `picture`
// itself when it was made for that ratio, else bitmap `id` drawn for the ratio; `picture`
// when there is no such bitmap, and a null `picture` (a picture that failed to load) stays
// null, so the control's stand-in shows at every ratio.
QPixmap BitmapForRatio(int id, const QPixmap& picture, double ratio);
// The same for a button image by name.
QPixmap ButtonImageForRatio(const char* name, const QPixmap& picture, double ratio);

// The device pixel ratio `painter` paints at: device pixels per logical pixel, from its own
// scale, so a widget rendered into a pixmap of another ratio than its screen's gets pictures
// for that pixmap.
double PaintRatio(const QPainter& painter);

// The size a picture takes in a window, in logical pixels: its device-independent size
// without the last, partly covered device pixel a fractional ratio adds.
QSize LogicalSize(const QPixmap& picture);

// The ratio a widget or pixmap is painted at, as a cache key: whole thousandths, and 1 for
// anything not usable.
double NormalizedRatio(double ratio);

}  // namespace korvo
