// The program's fonts, chosen by face name and pixel height from font files we load
// ourselves, so the look does not depend on the desktop's fontconfig defaults.
#pragma once

#include <QFont>
#include <QString>
#include <string_view>

namespace korvo {

// Registers the program's font files with the application (once; later calls only report).
// Returns true when every file could be loaded. Needs a QGuiApplication.
bool LoadProgramFonts();

// The family that stands in for a face name of the program: "MS UI Gothic" (and "MS Shell
// Dlg") -> IPAGothic, "ＭＳ Ｐゴシック" -> IPAPGothic, "Tahoma" -> DejaVu Sans. Unknown faces
// get the window font, IPAGothic.
QString ProgramFontFamily(std::string_view face);

// A font of `face` whose characters are `pixelHeight` pixels high (ascent + descent, as a
// Windows LOGFONT height), bold and underlined as asked. Loads the font files on first use.
QFont ProgramFont(std::string_view face, int pixelHeight, bool bold = false,
                  bool underline = false);

}  // namespace korvo
