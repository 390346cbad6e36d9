// Draws every picture of the program at its exact pixel size.
#pragma once

#include <QImage>
#include <QString>

namespace korvo::draw {

// Registers the font files the pictures are lettered in; false when one is missing.
bool LoadFonts();

// Antenna: `litBars` 0..5, or -1 for the faded picture (100x100, opaque).
QImage Antenna(int litBars);
// Battery gauge: step 0..10, with or without the charging bolt (120x75, opaque).
QImage Battery(int step, bool charging);
// Tray battery: step 0..10 (16x16 with alpha).
QImage TrayBattery(int step, bool charging);
// Connection strip (200x20, opaque): 221 none, 222 public wireless, 223 WiMAX only,
// 224 WiMAX with public wireless offered, 232 empty.
QImage ConnectionStrip(int id);
QImage NoticeBar();
QImage Panel();
QImage DetailBackground();

enum class ButtonKind { Reload, Switch, DetailDown, DetailUp };
enum class ButtonLook { Normal, Pressed, Focused, Disabled };
QImage Button(ButtonKind kind, ButtonLook look);

// The program's mark: antenna mast with waves (square, with alpha).
QImage ProgramIcon(int size);
// The mark on pure red, keyed out by the About dialog (64x64, opaque).
QImage Logo();
// Pointing hand, hot spot on the fingertip (32x32 with alpha).
QImage HandCursor();

}  // namespace korvo::draw
