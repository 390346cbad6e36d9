// Draws every picture of the program at its logical size for a device pixel ratio: the build
// draws the 1x set the program embeds, and the program draws the same pictures for a screen
// of another ratio. At ratio 1 a picture has exactly its logical size in pixels; at ratio r
// it has that size times r (rounded up) and carries r as its device pixel ratio.
#pragma once

#include <QImage>
#include <QString>
#include <string_view>

namespace korvo::draw {

// Registers the font files the pictures are lettered in; false when one is missing.
bool LoadFonts();

// Antenna: `litBars` 0..5, or -1 for the faded picture (100x100, opaque).
QImage Antenna(int litBars, double ratio = 1.0);
// Battery gauge: step 0..10, with or without the charging bolt (120x75, opaque).
QImage Battery(int step, bool charging, double ratio = 1.0);
// Tray battery: step 0..10, `size` pixels square with alpha. 16 is drawn pixel by pixel;
// the larger sizes of a panel (22, 24, 32, 48, 64) on their own pixel grids.
QImage TrayBattery(int step, bool charging, int size = 16);
// The words the connection strip is lettered with, and their face: Japanese in the pictures
// the program embeds, the language's own where it speaks another.
struct StripWords {
  QString publicLan = QStringLiteral("公衆無線LAN");
  QString noInternet = QStringLiteral("インターネット未接続");
  QString family = QStringLiteral("IPAPGothic");
  int wordSize = 11;  // pixels: WiMAX and the public wireless LAN's word
  int noneSize = 12;  // the no-connection line
};
// Connection strip (200x20, opaque): 221 none, 222 public wireless, 223 WiMAX only,
// 224 WiMAX with public wireless offered, 232 empty.
QImage ConnectionStrip(int id, double ratio = 1.0, const StripWords& words = {});
// Whether bitmap `id` is lettered with StripWords (221, 222, 224).
bool HasWords(int id);
QImage NoticeBar(double ratio = 1.0);
QImage Panel(double ratio = 1.0);
QImage DetailBackground(double ratio = 1.0);

enum class ButtonKind { Reload, Switch, DetailDown, DetailUp };
enum class ButtonLook { Normal, Pressed, Focused, Disabled };
QImage Button(ButtonKind kind, ButtonLook look, double ratio = 1.0);

// The program's mark: antenna mast with waves on a light tile (square, with alpha). The
// small sizes (up to 24) are drawn on their pixel grid so the mast reads as a mast.
QImage ProgramIcon(int size);
// The mark on pure red, keyed out by the About dialog (64x64, opaque).
QImage Logo(double ratio = 1.0);
// Pointing hand, hot spot on the fingertip (32x32 with alpha).
QImage HandCursor();

// The pictures by the numbers and names the program knows them by (res/picture_catalog.h);
// a null image for a number or name that is not one of them.
QImage BitmapById(int id, double ratio = 1.0, const StripWords& words = {});
QImage ButtonByName(std::string_view name, double ratio = 1.0);
// Icons: the tray batteries (291..334) and the program icons (242, 244) at `size` pixels.
QImage IconById(int id, int size);

}  // namespace korvo::draw
