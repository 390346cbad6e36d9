/*
 * Draws the program's bitmaps, icons, buttons and cursor in code with QPainter, from one shared
 * palette. Pictures that lie on the main panel begin with FillPanel(), given their position there,
 * so their backdrop continues the panel's gradient. Antenna() and Button() paint their foreground
 * on a transparent layer first and lay it over that backdrop in one step, which lets them fade it
 * as a whole. The 16-pixel icons are set pixel by pixel instead. LoadFonts() has to succeed before
 * ConnectionStrip() and Panel(), which write text.
 */
#include "res/draw/picture_painter.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>
#include <algorithm>
#include <array>
#include <cmath>

#include "res/font_loading.h"

namespace korvo::draw {
namespace {

// One palette for every picture.
const QColor kRed(0xE5, 0x39, 0x35);
const QColor kOrange(0xFB, 0x8C, 0x00);
const QColor kYellow(0xFD, 0xD8, 0x35);
const QColor kGreen(0x43, 0xA0, 0x47);
const QColor kUnlit(0xD5, 0xD8, 0xDC);
const QColor kOutline(0x5F, 0x6B, 0x73);
const QColor kAccent(0x15, 0x65, 0xC0);
const QColor kInactive(0xA0, 0xA4, 0xA8);
const QColor kPanelTop(0xFF, 0xFF, 0xFF);
const QColor kPanelBottom(0xEE, 0xF3, 0xF7);
const QColor kDetail(0xF7, 0xF9, 0xFA);
const QColor kStrip(0xE8, 0xEC, 0xEF);
const QColor kBolt(0x26, 0x32, 0x38);
const QColor kNotice(128, 128, 128);

// FillPanel() runs its gradient over this height; Panel() is as tall, so it reaches the end colour
// at its bottom edge.
constexpr int kPanelHeight = 180;

// The gauge colour of a battery step (1-2 red, 3-4 yellow, 5 and up green).
QColor StepColor(int step) {
  // Step 0 gives red as well, but it shows nowhere because no cell is lit then.
  if (step <= 2) return kRed;
  if (step <= 4) return kYellow;
  return kGreen;
}

// Antenna bars from the first to the fifth: red through orange and yellow to green.
QColor BarColor(int bar) {
  static const std::array<QColor, 5> colors = {kRed, kOrange, kYellow, kYellow, kGreen};
  // `bar` counts from 0, so the third and fourth bars share yellow; the clamp keeps other values
  // inside the table.
  return colors[static_cast<size_t>(std::clamp(bar, 0, 4))];
}

// RGB32 has no alpha channel, so these pictures cover whatever lies behind them.
QImage Opaque(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

QImage Transparent(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so the layer has to be cleared before anything is blended
  // onto it.
  image.fill(Qt::transparent);
  return image;
}

// Fills `target` with the panel's gradient as it lies under a picture placed at `origin` of
// the panel, so the opaque pictures sit on the panel without a seam.
void FillPanel(QPainter& p, const QRect& target, QPoint origin) {
  // Shifts the gradient up by the picture's own offset. For a button at y 143 it runs from -143 to
  // 37, so the top row is already 143/180, about 79 percent, of the way to the bottom colour. The
  // x offset has no effect on a vertical gradient.
  QLinearGradient gradient(0, -origin.y(), 0, kPanelHeight - origin.y());
  gradient.setColorAt(0, kPanelTop);
  gradient.setColorAt(1, kPanelBottom);
  p.fillRect(target, gradient);
}

// Shades from a brighter top to the plain colour at the bottom; `lighterBy` is a percentage, so
// 110 means a tenth brighter and 100 would be flat.
QLinearGradient TopDown(const QRectF& r, const QColor& color, int lighterBy = 110) {
  QLinearGradient gradient(r.topLeft(), r.bottomLeft());
  gradient.setColorAt(0, color.lighter(lighterBy));
  gradient.setColorAt(1, color);
  return gradient;
}

QFont Font(const char* family, int pixelSize, bool bold) {
  QFont font(QString::fromLatin1(family));
  // Sized in pixels, not points, so the text does not grow with the screen's resolution setting.
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  font.setHintingPreference(QFont::PreferFullHinting);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

// A crisp bar or cell: whole-pixel fill, 1-pixel darker outline.
void Cell(QPainter& p, const QRect& r, const QColor& fill, const QColor& outline) {
  // A 1-pixel pen is centred on its path, so the path moves in by half a pixel. A cell at x 51, 7
  // wide, gets edges at 51.5 and 57.5, which fill exactly columns 51 and 57 instead of blurring
  // over two.
  const QRectF inner = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(outline, 1));
  p.setBrush(TopDown(QRectF(r), fill, 108));
  p.drawRoundedRect(inner, 1.2, 1.2);
}

// The antenna mark (mast, ball, two waves each side) in a 256-unit square.
void Mark(QPainter& p, const QColor& mast, const QColor& waves, double scale, QPointF at) {
  // Saved and restored so the caller's transform, pen and brush survive the drawing.
  p.save();
  // Translating before scaling keeps `at` in the caller's units: a point u of the square lands on
  // at + u * scale.
  p.translate(at);
  p.scale(scale, scale);
  const QPointF top(128, 92);
  QPen leg(mast, 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(leg);
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF({QPointF(84, 212), QPointF(128, 104), QPointF(172, 212)}));
  p.setPen(QPen(mast, 10, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(104, 164), QPointF(152, 164));
  p.drawLine(QPointF(96, 192), QPointF(160, 192));
  QPen wave(waves, 14, Qt::SolidLine, Qt::RoundCap);
  p.setPen(wave);
  for (double r : {42.0, 72.0}) {
    const QRectF box(top.x() - r, top.y() - r, 2 * r, 2 * r);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock: this one
    // covers -40 to 40 degrees on the right, the next 140 to 220 on the left.
    p.drawArc(box, -40 * 16, 80 * 16);
    p.drawArc(box, 140 * 16, 80 * 16);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(waves);
  // Drawn last so the ball, reaching down to y 109, covers the peak of the legs at y 104.
  p.drawEllipse(top, 17, 17);
  p.restore();
}

// Coordinates are pixels of the Battery() picture; the bolt spans y 12 to 63, the same height as
// the cells there.
void BoltPath(QPainterPath& path) {
  path.moveTo(61, 12);
  path.lineTo(46, 40);
  path.lineTo(56, 40);
  path.lineTo(51, 63);
  path.lineTo(69, 32);
  path.lineTo(59, 32);
  path.lineTo(68, 12);
  path.closeSubpath();
}

}  // namespace

bool LoadFonts() {
  return AddFontFiles();
}

// Takes 0 to 5 lit bars, or a negative count for no reading.
QImage Antenna(int litBars) {
  QImage image = Opaque(100, 100);
  QPainter p(&image);
  FillPanel(p, image.rect(), QPoint(42, 40));

  // A layer of its own lets the opacity apply once to the finished scene; fading each stroke
  // separately would let overlapping parts show through.
  QImage scene = Transparent(100, 100);
  {
    QPainter s(&scene);
    s.setRenderHint(QPainter::Antialiasing);
    // The mast stands on the same ground line as the bars (y 88).
    constexpr double kScale = 0.27;
    // Places the mark by its feet: unit point (128, 212), midway between them, lands on (26, 88).
    // At scale 0.27 that makes the offset (-8.56, 30.76).
    Mark(s, kOutline, kAccent, kScale, QPointF(26 - 128 * kScale, 88 - 212 * kScale));
    s.setRenderHint(QPainter::Antialiasing, false);
    for (int bar = 0; bar < 5; ++bar) {
      // Heights run 14, 24, 34, 44, 54 and the tops rise accordingly, since each bar ends at y 88.
      // Bars are 7 wide on a 9-pixel pitch, which leaves 2-pixel gaps.
      const int height = 14 + 10 * bar;
      const QRect r(51 + 9 * bar, 88 - height, 7, height);
      // Neither -1 nor 0 lights a bar; the two pictures differ in the opacity set below.
      const bool lit = bar < litBars;
      s.setRenderHint(QPainter::Antialiasing);
      Cell(s, r, lit ? BarColor(bar) : kUnlit,
           lit ? BarColor(bar).darker(125) : kUnlit.darker(115));
    }
  }
  // No reading: the whole picture faded.
  p.setOpacity(litBars < 0 ? 0.35 : 1.0);
  p.drawImage(0, 0, scene);
  return image;
}

// `step` is the number of lit cells, 0 to 10; charging adds the bolt on top of the same gauge.
QImage Battery(int step, bool charging) {
  QImage image = Opaque(120, 75);
  QPainter p(&image);
  FillPanel(p, image.rect(), QPoint(173, 65));
  p.setRenderHint(QPainter::Antialiasing);

  // Nub first; the body's outline covers its left end.
  p.setPen(Qt::NoPen);
  p.setBrush(kOutline);
  p.drawRoundedRect(QRectF(108, 27, 7, 21), 2, 2);
  const QRectF body(3.5, 8.5, 106, 58);
  p.setPen(QPen(kOutline, 1));
  p.setBrush(TopDown(body, QColor(0xF1, 0xF4, 0xF6), 106));
  p.drawRoundedRect(body, 6, 6);

  for (int cell = 0; cell < 10; ++cell) {
    // Cells are 9 wide on a 10-pixel pitch, so one pixel stays free between them and the last one
    // ends at x 106, inside the body's edge at 109.5.
    const QRect r(7 + 10 * cell, 12, 9, 51);
    const bool lit = cell < step;
    // Lit cells share the colour of the whole step, unlike the antenna's bars: step 4 gives four
    // yellow cells, step 5 five green ones.
    const QColor fill = lit ? StepColor(step) : kUnlit;
    Cell(p, r, fill, lit ? fill.darker(125) : kUnlit.darker(112));
  }

  if (charging) {
    QPainterPath bolt;
    BoltPath(bolt);
    // The wide white stroke goes under the dark bolt. It reaches 1.5 pixels outward and the dark
    // outline 0.5, which leaves a 1-pixel rim that separates the bolt from the cells.
    p.setPen(QPen(QColor(255, 255, 255, 230), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bolt);
    p.setPen(QPen(kBolt, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kBolt);
    p.drawPath(bolt);
  }
  return image;
}

// Builds the 16-pixel icon in layers, halo, outline, white inside, track and bolt, where each
// later layer overwrites pixels of the earlier ones. Reordering the loops changes the picture.
QImage TrayBattery(int step, bool charging) {
  QImage image = Transparent(16, 16);
  auto set = [&](int x, int y, const QColor& c) {
    // Pixels outside the image are dropped, since setPixelColor() accepts valid positions only.
    if (x >= 0 && y >= 0 && x < 16 && y < 16) image.setPixelColor(x, y, c);
  };
  const QColor halo(255, 255, 255, 190);
  // Light halo one pixel round the battery, so it reads on dark panels too.
  for (int y = 2; y <= 13; ++y)
    for (int x = 0; x <= 15; ++x) set(x, y, halo);
  // Clears the halo's corners so it follows the rounded shape of the battery.
  for (QPoint corner : {QPoint(0, 2), QPoint(15, 2), QPoint(0, 13), QPoint(15, 13)})
    set(corner.x(), corner.y(), Qt::transparent);
  set(15, 3, Qt::transparent);
  set(15, 12, Qt::transparent);
  // Outline: body x 1..14, y 3..12; nub x 15, y 6..9.
  for (int x = 1; x <= 14; ++x) {
    set(x, 3, kOutline);
    set(x, 12, kOutline);
  }
  for (int y = 3; y <= 12; ++y) {
    set(1, y, kOutline);
    set(14, y, kOutline);
  }
  for (int y = 6; y <= 9; ++y) set(15, y, kOutline);
  // Lighter corner pixels stand in for rounding, which the grid is too coarse to show.
  for (QPoint corner : {QPoint(1, 3), QPoint(14, 3), QPoint(1, 12), QPoint(14, 12)})
    set(corner.x(), corner.y(), kOutline.lighter(150));
  // Inside: white, a track of ten pixels (five cells of two) lit by the step.
  for (int y = 4; y <= 11; ++y)
    for (int x = 2; x <= 13; ++x) set(x, y, Qt::white);
  const QColor fill = StepColor(step);
  for (int y = 5; y <= 10; ++y) {
    for (int i = 0; i < 10; ++i) {
      // Each step lights one pixel column, starting at x 3: step 5 fills x 3 to 7 and leaves x 8
      // to 12 unlit.
      const bool lit = i < step;
      QColor c = lit ? fill : kUnlit;
      // The lowest lit row is darker, to give the bar some depth.
      if (lit && y == 10) c = fill.darker(115);
      set(3 + i, y, c);
    }
  }
  if (charging) {
    // A one-pixel bolt with a white edge left and right of each stroke.
    static constexpr std::array<std::array<int, 2>, 11> kBoltPixels = {{{10, 3},
                                                                        {9, 4},
                                                                        {8, 5},
                                                                        {7, 6},
                                                                        {8, 6},
                                                                        {9, 6},
                                                                        {10, 6},
                                                                        {9, 7},
                                                                        {8, 8},
                                                                        {7, 9},
                                                                        {6, 10}}};
    auto isBolt = [](int x, int y) {
      return std::any_of(kBoltPixels.begin(), kBoltPixels.end(),
                         [&](const auto& px) { return px[0] == x && px[1] == y; });
    };
    for (const auto& px : kBoltPixels) {
      for (int dx : {-1, 1}) {
        const int x = px[0] + dx, y = px[1];
        // White stays within the battery's inside, x 2 to 13 and y 4 to 11. The bolt's top pixel
        // at (10, 3) lies on the outline and so gets no white edge.
        if (!isBolt(x, y) && y >= 4 && y <= 11 && x >= 2 && x <= 13) set(x, y, Qt::white);
      }
    }
    // The bolt comes last, over the track, the white edges and one pixel of the outline.
    for (const auto& px : kBoltPixels) set(px[0], px[1], kBolt);
  }
  return image;
}

// Draws the 200 by 20 bar for one resource id; the id selects which words appear and in which
// colour.
QImage ConnectionStrip(int id) {
  QImage image = Opaque(200, 20);
  QPainter p(&image);
  FillPanel(p, image.rect(), QPoint(60, 150));
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kUnlit, 1));
  p.setBrush(kStrip);
  p.drawRoundedRect(QRectF(0.5, 0.5, 199, 19), 4, 4);
  p.setRenderHint(QPainter::TextAntialiasing);

  // The window's switch button (60 px wide) stands over x 70..130 of the strip whenever both
  // words are shown, so each word is centred in the free part on its side.
  const QRect leftWord(0, 0, 70, 20);
  const QRect rightWord(130, 0, 70, 20);
  const QString wimaxText = QStringLiteral("WiMAX");
  const QString lanText = QStringLiteral("公衆無線LAN");
  // Both words in one face and size, the window's Japanese face, small enough that the
  // longer one keeps two pixels clear on either side (at 12 pixels it would overrun its part).
  QFont words = Font("IPAPGothic", 12, false);
  // Shrinks from 12 pixels until the longer word fits 66 of the 70 pixels, and stops at 9 even if
  // it is still too wide. The shorter word takes the same size without being measured.
  while (words.pixelSize() > 9 &&
         QFontMetrics(words).horizontalAdvance(lanText) > rightWord.width() - 4) {
    words.setPixelSize(words.pixelSize() - 1);
  }
  p.setFont(words);
  auto wimax = [&](const QColor& c) {
    p.setPen(c);
    p.drawText(leftWord, Qt::AlignCenter, wimaxText);
  };
  auto lan = [&](const QColor& c) {
    p.setPen(c);
    p.drawText(rightWord, Qt::AlignCenter, lanText);
  };
  switch (id) {
    case 221:
      // This single text is centred in the whole 200-pixel bar, so it goes back to 12 pixels
      // instead of the size fitted to the side parts.
      p.setFont(Font("IPAPGothic", 12, false));
      p.setPen(kInactive);
      p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("インターネット未接続"));
      break;
    case 222:
      // Grey and accent colour tell the words apart: here the right one stands out, 224 reverses
      // that, and 223 leaves the right one out.
      wimax(kInactive);
      lan(kAccent);
      break;
    case 223:
      wimax(kAccent);
      break;
    case 224:
      wimax(kAccent);
      lan(kInactive);
      break;
    // An id not listed above also ends here and yields the bar without words.
    default:
      break;  // 232: the empty bar
  }
  return image;
}

QImage NoticeBar() {
  QImage image = Opaque(320, 20);
  image.fill(kNotice);
  return image;
}

QImage Panel() {
  QImage image = Opaque(320, 180);
  QPainter p(&image);
  // With the origin at (0, 0) the gradient lies unshifted; the other pictures' backdrops are cut
  // from this one.
  FillPanel(p, image.rect(), QPoint(0, 0));
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(Font("DejaVu Sans", 10, false));
  p.setPen(kInactive);
  p.drawText(QRect(8, 4, 200, 14), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Korvo WiMAX Tool"));
  return image;
}

QImage DetailBackground() {
  QImage image = Opaque(320, 95);
  image.fill(kDetail);
  QPainter p(&image);
  p.setPen(kUnlit);
  // Without antialiasing the line fills exactly the top row, x 0 to 319, and marks the border to
  // what lies above.
  p.drawLine(0, 0, 319, 0);
  return image;
}

namespace {

// Draws the symbol centred in `box`; the caller chooses the colour and may shift the box to move
// the symbol.
void Pictogram(QPainter& p, ButtonKind kind, QRectF box, const QColor& c) {
  const QPointF centre = box.center();
  QPen pen(c, 2.4, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
  p.setBrush(Qt::NoBrush);
  // Fills an arrowhead. `tip` is the middle of its base, while the point lies `size` further along
  // the unit vector `dir`. It leaves the painter without a pen, so strokes that follow must set
  // theirs again.
  auto head = [&](QPointF tip, QPointF dir, double size) {
    const QPointF n(-dir.y(), dir.x());
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF({tip + dir * size, tip + n * size, tip - n * size}));
    p.setBrush(Qt::NoBrush);
  };
  switch (kind) {
    case ButtonKind::Reload: {
      const double r = 7.5;
      // The arc runs counter-clockwise from 70 to 350 degrees and leaves an 80-degree gap at the
      // upper right for the arrowhead.
      const double start = 70, span = 280;
      p.setPen(pen);
      p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), int(start * 16),
                int(span * 16));
      const double end = qDegreesToRadians(start + span);
      // Screen y grows downwards, hence the minus before the sine. At 350 degrees the arc ends
      // about 7.4 right of and 1.3 below the centre.
      const QPointF at(centre.x() + r * std::cos(end), centre.y() - r * std::sin(end));
      // Direction of travel at the arc's end, about (0.17, -0.98): the head points up into the
      // gap.
      const QPointF tangent(-std::sin(end), -std::cos(end));
      head(at, tangent, 4.2);
      break;
    }
    case ButtonKind::Switch: {
      const double half = 12;
      p.setPen(pen);
      p.drawLine(QPointF(centre.x() - half, centre.y() - 4),
                 QPointF(centre.x() + half - 3, centre.y() - 4));
      // The shaft stops 3 short of the full half width because the head reaches 4.2 beyond it; the
      // lower arrow mirrors this.
      head(QPointF(centre.x() + half - 3, centre.y() - 4), QPointF(1, 0), 4.2);
      p.setPen(pen);
      p.drawLine(QPointF(centre.x() + half, centre.y() + 4),
                 QPointF(centre.x() - half + 3, centre.y() + 4));
      head(QPointF(centre.x() - half + 3, centre.y() + 4), QPointF(-1, 0), 4.2);
      break;
    }
    case ButtonKind::DetailDown:
    case ButtonKind::DetailUp: {
      // The sign alone flips the chevron: with 3.5 the middle point lies below the ends, with -3.5
      // above them.
      const double dy = kind == ButtonKind::DetailDown ? 3.5 : -3.5;
      QPen chevron(c, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
      p.setPen(chevron);
      p.drawPolyline(
          QPolygonF({QPointF(centre.x() - 7, centre.y() - dy), QPointF(centre.x(), centre.y() + dy),
                     QPointF(centre.x() + 7, centre.y() - dy)}));
      break;
    }
  }
}

}  // namespace

QImage Button(ButtonKind kind, ButtonLook look) {
  const int w = kind == ButtonKind::Switch ? 60 : 40;
  const int h = 33;
  // Positions on the panel. The switch button at x 130 covers x 70 to 130 of the connection strip,
  // which begins at 60, so moving or widening it also affects where ConnectionStrip() may put its
  // words.
  const int x = kind == ButtonKind::Reload ? 5 : kind == ButtonKind::Switch ? 130 : 275;
  QImage image = Opaque(w, h);
  QPainter p(&image);
  FillPanel(p, image.rect(), QPoint(x, 143));

  QImage layer = Transparent(w, h);
  {
    QPainter s(&layer);
    s.setRenderHint(QPainter::Antialiasing);
    const bool disabled = look == ButtonLook::Disabled;
    const bool pressed = look == ButtonLook::Pressed;
    // The inset leaves room for the focus frame, whose 2-pixel line covers the second and third
    // pixel from the edge.
    const QRectF body(2.5, 2.5, w - 5, h - 5);
    QColor top(0xFF, 0xFF, 0xFF), bottom(0xE6, 0xEC, 0xF1), outline = kOutline;
    QColor mark = kAccent;
    if (pressed) {
      top = QColor(0xE4, 0xEA, 0xEF);
      bottom = QColor(0xD0, 0xD8, 0xDF);
      outline = kOutline.darker(115);
      mark = kAccent.darker(115);
    }
    if (disabled) {
      top = QColor(0xF4, 0xF4, 0xF4);
      bottom = QColor(0xE2, 0xE2, 0xE2);
      outline = QColor(0x80, 0x80, 0x80);
      mark = QColor(0x70, 0x70, 0x70);
    }
    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    s.setPen(QPen(outline, 1));
    s.setBrush(fill);
    s.drawRoundedRect(body, 6, 6);
    // Focus keeps the normal colours and lays an accent frame over the body's outline.
    if (look == ButtonLook::Focused) {
      s.setPen(QPen(kAccent, 2));
      s.setBrush(Qt::NoBrush);
      s.drawRoundedRect(QRectF(2, 2, w - 4, h - 4), 6.5, 6.5);
    }
    // While pressed, the symbol moves one pixel right and down but the body stays, which makes the
    // button look pushed in.
    const QRectF box = pressed ? body.translated(1, 1) : body;
    Pictogram(s, kind, box, mark);
  }
  p.setOpacity(look == ButtonLook::Disabled ? 0.4 : 1.0);
  // Fading the finished layer lets the panel's gradient show evenly through a disabled button,
  // while the backdrop itself keeps full strength.
  p.drawImage(0, 0, layer);
  return image;
}

// Has two ways to draw: a fixed 16 by 16 grid for the small size and a scaled vector drawing for
// larger ones. A change of design has to be made in both.
QImage ProgramIcon(int size) {
  QImage image = Transparent(size, size);
  if (size <= 16) {
    // Drawn pixel by pixel: a scaled-down mark would blur at this size.
    auto set = [&](int x, int y, const QColor& c) {
      if (x >= 0 && y >= 0 && x < size && y < size) image.setPixelColor(x, y, c);
    };
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const bool edge = x == 0 || y == 0 || x == 15 || y == 15;
        set(x, y, edge ? kOutline : (y < 8 ? Qt::white : kPanelBottom));
      }
    for (QPoint c : {QPoint(0, 0), QPoint(15, 0), QPoint(0, 15), QPoint(15, 15)})
      set(c.x(), c.y(), Qt::transparent);
    // Colouring the pixels diagonally inside the cleared corners closes the outline again and
    // rounds it.
    for (QPoint c : {QPoint(1, 1), QPoint(14, 1), QPoint(1, 14), QPoint(14, 14)})
      set(c.x(), c.y(), kOutline);
    // Ball, mast and base.
    for (QPoint px : {QPoint(7, 4), QPoint(8, 4), QPoint(7, 5), QPoint(8, 5)})
      set(px.x(), px.y(), kAccent);
    for (int y = 6; y <= 12; ++y) {
      set(7, y, kAccent);
      set(8, y, kAccent);
    }
    // The base is six wide, x 5 to 10, around the two-pixel mast at x 7 and 8. Mirroring with 15 -
    // x keeps the waves symmetrical too.
    for (int x = 5; x <= 10; ++x) set(x, 12, kAccent);
    set(6, 11, kAccent);
    set(9, 11, kAccent);
    // One wave each side.
    for (QPoint px :
         {QPoint(4, 2), QPoint(3, 3), QPoint(3, 4), QPoint(3, 5), QPoint(3, 6), QPoint(4, 7)}) {
      set(px.x(), px.y(), kAccent);
      set(15 - px.x(), px.y(), kAccent);
    }
    // Paler pixels soften the inner side of each wave, as antialiasing would.
    for (QPoint px : {QPoint(5, 3), QPoint(5, 6)}) {
      set(px.x(), px.y(), kAccent.lighter(160));
      set(15 - px.x(), px.y(), kAccent.lighter(160));
    }
    return image;
  }
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size / 256.0;
  p.scale(s, s);
  const QRectF tile(8, 8, 240, 240);
  QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
  fill.setColorAt(0, kPanelTop);
  fill.setColorAt(1, kPanelBottom);
  // Dividing by s undoes the painter's scaling, so the outline is at least one real pixel: 1 at
  // size 64, and 256 / 96, about 2.7, at size 256.
  p.setPen(QPen(kOutline, 1.0 / s * std::max(1.0, size / 96.0)));
  p.setBrush(fill);
  p.drawRoundedRect(tile, 44, 44);
  // Mark() gets its scale and offset in real pixels, so the painter's own scaling has to go first,
  // or it would be applied twice.
  p.resetTransform();
  // The x offset centres the mark: at size 256, 128 * 0.86 + 17.92 gives 128.
  Mark(p, kAccent, kAccent, 0.86 * s, QPointF(size * 0.07, size * 0.04));
  return image;
}

QImage Logo() {
  const QImage mark = ProgramIcon(64);
  QImage image = Opaque(64, 64);
  const QColor key(255, 0, 0);
  // The dialog keys out pure red: edge pixels are either fully the mark (composited over
  // white) or fully the key, so no reddish fringe survives.
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const QColor c = mark.pixelColor(x, y);
      // Less than half opaque counts as background and becomes the key colour; the rest is treated
      // as part of the mark.
      if (c.alpha() < 128) {
        image.setPixelColor(x, y, key);
        continue;
      }
      const double a = c.alphaF();
      // Blends the pixel over white: a black one at half alpha becomes mid grey, and a fully
      // opaque one keeps its colour.
      QColor over = QColor::fromRgbF(c.redF() * a + (1 - a), c.greenF() * a + (1 - a),
                                     c.blueF() * a + (1 - a));
      // A mark pixel that comes out as the key itself would vanish in the dialog, so it moves one
      // level away.
      if (over == key) over = QColor(254, 0, 0);
      image.setPixelColor(x, y, over);
    }
  }
  return image;
}

QImage HandCursor() {
  QImage image = Transparent(32, 32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  auto rounded = [](QRectF r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
  };
  // Fingers, palm, thumb and wrist overlap and are united into one path, so the black outline
  // follows the hand's contour and does not cross it where the parts meet.
  QPainterPath hand = rounded(QRectF(9, 1, 5, 17), 2.5);
  hand = hand.united(rounded(QRectF(13.5, 8.5, 5, 11), 2.5));
  hand = hand.united(rounded(QRectF(18, 9.5, 5, 10), 2.5));
  hand = hand.united(rounded(QRectF(22.5, 11.5, 4.5, 9), 2.25));
  hand = hand.united(rounded(QRectF(9, 15, 18, 11), 4));
  QPainterPath thumb;
  thumb.moveTo(10, 17);
  thumb.lineTo(5.5, 13.2);
  thumb.cubicTo(3.5, 11.8, 1.5, 14, 3, 16);
  thumb.lineTo(9.5, 24);
  thumb.closeSubpath();
  hand = hand.united(thumb);
  hand = hand.united(rounded(QRectF(11, 24, 14, 7), 1.5));
  hand = hand.simplified();
  p.setPen(QPen(Qt::black, 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::white);
  p.drawPath(hand);
  // Creases between the fingers and at the wrist.
  p.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::RoundCap));
  // The union removed the edges between the fingers, so short lines bring back just the parts that
  // should be seen.
  p.drawLine(QPointF(14, 12), QPointF(14, 17));
  p.drawLine(QPointF(18.5, 13), QPointF(18.5, 17.5));
  p.drawLine(QPointF(22.8, 14.5), QPointF(22.8, 18));
  p.drawLine(QPointF(11.5, 24.5), QPointF(24.5, 24.5));
  return image;
}

}  // namespace korvo::draw
