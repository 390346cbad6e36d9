// The program's fonts, chosen by face name and pixel height from font files we load
// ourselves, so the look does not depend on the desktop's fontconfig defaults.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <string_view>

namespace korvo {

// Registers the program's font files with the application (once; later calls only report).
// Returns true when every file could be loaded. Needs a QGuiApplication.
bool LoadProgramFonts();

// The family that stands in for a face name of the program. The proportional Japanese faces
// ("MS UI Gothic", "MS Shell Dlg", which is MS UI Gothic on a Japanese system, and
// "ＭＳ Ｐゴシック") -> IPAPGothic; the fixed-pitch "ＭＳ ゴシック" -> IPAGothic; "Tahoma" ->
// DejaVu Sans. Unknown faces get the window font, IPAPGothic.
QString ProgramFontFamily(std::string_view face);

// A font of `face` whose characters are `pixelHeight` pixels high (ascent + descent, as a
// Windows LOGFONT height), bold and underlined as asked. Loads the font files on first use.
// In English (res/language.h) the Japanese faces set their Latin letters in LatinFamily(),
// at its own cell height, and keep IPAPGothic for the Japanese a router may send.
QFont ProgramFont(std::string_view face, int pixelHeight, bool bold = false,
                  bool underline = false);

// The face the English texts are set in beside IPAPGothic: the desktop's default sans-serif as
// fontconfig resolves it, or DejaVu Sans, which the program loads itself, when that is a face
// made for Japanese or there is none.
QString LatinFamily();

// The font whose metrics turn a template's dialog units into pixels, for a template in `face`
// at `pixelHeight`. The Japanese UI faces average half an em per Latin letter, as their
// fixed-pitch sister does, so their templates are measured on IPAGothic while the text is
// drawn in IPAPGothic: the windows keep the sizes they were laid out for, in English too.
QFont TemplateMetricsFont(std::string_view face, int pixelHeight);

// `font` made to fit every one of `texts` into `width` pixels: first set narrower (down to
// 85 % of its width), then a pixel smaller at a time (down to 2 pixels smaller), in that
// order. Mnemonic markers ('&') are not counted. The last try when nothing fits.
QFont FontToFit(const QFont& font, const QStringList& texts, int width);

}  // namespace korvo
