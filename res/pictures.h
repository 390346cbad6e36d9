// The program's pictures by number or name, embedded in the program. Needs Qt Gui.
#pragma once

#include <QCursor>
#include <QIcon>
#include <QPixmap>

namespace korvo {

// Bitmaps 178..245 (see resource_ids.h); a number that is not a bitmap gives a null pixmap.
QPixmap LoadBitmap(int id);
// Bitmap-button images by name ("BTN_RELOAD_U", ...); null for an unknown name.
QPixmap LoadButtonImage(const char* name);
// Icons: the 16x16 tray icons 291..334 and the program icons 242 and 244; null otherwise.
QIcon LoadIcon(int id);
// Icons 242 and 244 together, for the window.
QIcon ProgramIcon();
// Cursor 176, the pointing hand with its hot spot on the fingertip; the arrow otherwise.
QCursor LoadCursor(int id);

}  // namespace korvo
