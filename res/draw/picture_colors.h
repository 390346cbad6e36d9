// The one palette of the program's pictures, which the history chart and the light window
// palette speak too: a weak radio level is the red of the antenna's first bar in the chart as
// on the panel. Needs Qt Gui only, as the drawing program that runs at build time does.
#pragma once

#include <QColor>

namespace korvo::draw::colors {

inline const QColor kRed(0xE5, 0x39, 0x35);
inline const QColor kOrange(0xFB, 0x8C, 0x00);
inline const QColor kYellow(0xFD, 0xD8, 0x35);
inline const QColor kGreen(0x43, 0xA0, 0x47);
inline const QColor kUnlit(0xD5, 0xD8, 0xDC);
inline const QColor kOutline(0x5F, 0x6B, 0x73);
inline const QColor kAccent(0x15, 0x65, 0xC0);
inline const QColor kInactive(0xA0, 0xA4, 0xA8);
inline const QColor kPanelTop(0xFF, 0xFF, 0xFF);
inline const QColor kPanelBottom(0xEE, 0xF3, 0xF7);
inline const QColor kDetail(0xF7, 0xF9, 0xFA);
inline const QColor kStrip(0xE8, 0xEC, 0xEF);
inline const QColor kBolt(0x26, 0x32, 0x38);
// The notice bar's grey: the mid grey of the design, darkened just enough that its white text
// reads at 4.5:1.
inline const QColor kNotice(118, 118, 118);
// The program's name on the panel: quiet, and still readable (4.5:1 on white).
inline const QColor kPanelName(0x6B, 0x73, 0x78);

}  // namespace korvo::draw::colors
