/*
 * Supplies a fixed light palette and adjusts single colours until they can be read on a given
 * background. Readability is measured as the contrast ratio of two relative luminances, computed
 * from linearised sRGB channels. ReadableOn repeats that measurement while it moves a colour's
 * lightness step by step.
 */
#include "platform/palette.h"

#include <algorithm>
#include <cmath>

#include "res/draw/picture_colors.h"

namespace korvo {
namespace {

// Undoes the sRGB curve for a channel in 0..1, with a straight segment near black: 0.5 becomes
// about 0.21.
double Linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white 1. Alpha is not considered.
double Luminance(const QColor& c) {
  return 0.2126 * Linear(c.redF()) + 0.7152 * Linear(c.greenF()) + 0.0722 * Linear(c.blueF());
}

}  // namespace

QPalette LightWindowPalette() {
  // The colours of the pictures: white ground, the outline grey, the accent blue.
  const QColor white(0xFF, 0xFF, 0xFF);
  const QColor black(0x00, 0x00, 0x00);
  const QColor button(0xEF, 0xF1, 0xF3);
  const QColor& accent = draw::colors::kAccent;
  const QColor& greyText = draw::colors::kInactive;  // disabled, as the pictures' inactive words
  QPalette palette;
  // Active and Inactive get the same colours, so a window looks no different when it loses focus;
  // only Disabled differs.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const bool disabled = group == QPalette::Disabled;
    palette.setColor(group, QPalette::Window, white);
    palette.setColor(group, QPalette::WindowText, disabled ? greyText : black);
    palette.setColor(group, QPalette::Base, disabled ? QColor(0xF4, 0xF5, 0xF6) : white);
    palette.setColor(group, QPalette::AlternateBase, QColor(0xF7, 0xF9, 0xFA));
    palette.setColor(group, QPalette::Text, disabled ? greyText : black);
    palette.setColor(group, QPalette::PlaceholderText, QColor(0x6B, 0x73, 0x78));
    palette.setColor(group, QPalette::Button, button);
    palette.setColor(group, QPalette::ButtonText, disabled ? greyText : black);
    palette.setColor(group, QPalette::BrightText, white);
    palette.setColor(group, QPalette::Light, white);
    palette.setColor(group, QPalette::Midlight, QColor(0xE3, 0xE6, 0xE9));
    palette.setColor(group, QPalette::Mid, QColor(0xB8, 0xBE, 0xC4));
    palette.setColor(group, QPalette::Dark, QColor(0x9A, 0xA1, 0xA8));
    palette.setColor(group, QPalette::Shadow, QColor(0x5F, 0x6B, 0x73));
    palette.setColor(group, QPalette::Highlight, disabled ? QColor(0xD5, 0xD8, 0xDC) : accent);
    palette.setColor(group, QPalette::HighlightedText, disabled ? greyText : white);
    palette.setColor(group, QPalette::Link, accent);
    palette.setColor(group, QPalette::LinkVisited, QColor(0x6A, 0x1B, 0x9A));
    palette.setColor(group, QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xDC));
    palette.setColor(group, QPalette::ToolTipText, black);
  }
  return palette;
}

// The order of the arguments does not matter. The result runs from 1 for equal luminance to 1.05 /
// 0.05 = 21 for black on white.
double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& colour, const QColor& background, double ratio) {
  if (ContrastRatio(colour, background) >= ratio) return colour;
  // Near 0.18 white and black contrast about equally: 1.05 / 0.23 = 4.57 against 0.23 / 0.05 =
  // 4.6. Below it lightening reaches further, above it darkening does.
  const bool darkBackground = Luminance(background) < 0.18;
  float hue = 0, saturation = 0, lightness = 0, alpha = 0;
  colour.getHslF(&hue, &saturation, &lightness, &alpha);
  // getHslF reports -1 as the hue of a grey; 0 is in range, and without saturation it does not
  // show.
  hue = std::max(hue, 0.0f);  // a grey has no hue
  QColor candidate = colour;
  // A hundred steps of 0.01 span the whole lightness range from any start. Hue and saturation
  // stay, and the first candidate that passes is the one closest to the original colour.
  for (int step = 0; step < 100; ++step) {
    lightness = std::clamp(lightness + (darkBackground ? 0.01f : -0.01f), 0.0f, 1.0f);
    candidate = QColor::fromHslF(hue, saturation, lightness, alpha);
    if (ContrastRatio(candidate, background) >= ratio) return candidate;
  }
  // The far end of the scale may still miss the ratio: at background luminance 0.18 black reaches
  // only 4.6, so a ratio of 7 cannot be met.
  return darkBackground ? QColor(Qt::white) : QColor(Qt::black);
}

}  // namespace korvo
