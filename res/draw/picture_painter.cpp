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
#include <string_view>

#include "res/draw/picture_colors.h"
#include "res/font_loading.h"
#include "res/picture_catalog.h"

namespace korvo::draw {
namespace {

using namespace colors;

// Room a word of a connection strip keeps to the switch button and to the strip's end.
constexpr int kWordClearance = 7;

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

// Pixels for `logical` units at `ratio`; a fractional edge gets a whole pixel.
int DevicePixels(int logical, double ratio) {
  return std::max(1, static_cast<int>(std::ceil(logical * ratio - 1e-6)));
}

QImage Canvas(int w, int h, double ratio, QImage::Format format, const QColor& fill) {
  QImage image(DevicePixels(w, ratio), DevicePixels(h, ratio), format);
  image.setDevicePixelRatio(ratio);
  image.fill(fill);
  return image;
}

QImage Opaque(int w, int h, double ratio = 1.0) {
  return Canvas(w, h, ratio, QImage::Format_RGB32, Qt::white);
}

QImage Transparent(int w, int h, double ratio = 1.0) {
  return Canvas(w, h, ratio, QImage::Format_ARGB32_Premultiplied, Qt::transparent);
}

// The ratio a painter draws at (the device pixel ratio of its image).
double RatioOf(const QPainter& p) {
  return p.device() != nullptr ? p.device()->devicePixelRatioF() : 1.0;
}

// At a fractional ratio a logical edge falls inside a device pixel and would be drawn half
// covered; these put edges and outlines on whole device pixels. At ratio 1 they change
// nothing.
double Snap(double logical, double ratio) {
  return std::round(logical * ratio) / ratio;
}

QRectF Snap(const QRectF& r, double ratio) {
  const double left = Snap(r.left(), ratio);
  const double top = Snap(r.top(), ratio);
  return {left, top, Snap(r.right(), ratio) - left, Snap(r.bottom(), ratio) - top};
}

// An outline of `logical` pixels, as a whole number of device pixels, in logical units.
double LineWidth(double logical, double ratio) {
  return std::max(1.0, std::round(logical * ratio)) / ratio;
}

// The rectangle an outline of width `width` is stroked on so that it lies just inside `outer`.
QRectF StrokeRect(const QRectF& outer, double width) {
  return outer.adjusted(width / 2, width / 2, -width / 2, -width / 2);
}

// Fills the whole of `image` (also the partly covered last device pixels of a fractional
// ratio) with the panel's gradient as it lies under a picture placed at `origin` of the
// panel, so the opaque pictures sit on the panel without a seam.
void FillPanel(QPainter& p, const QImage& image, QPoint origin) {
  QLinearGradient gradient(0, -origin.y(), 0, kPanelHeight - origin.y());
  gradient.setColorAt(0, kPanelTop);
  gradient.setColorAt(1, kPanelBottom);
  p.fillRect(QRectF(QPointF(0, 0), image.deviceIndependentSize()), gradient);
}

// Shades from a brighter top to the plain colour at the bottom; `lighterBy` is a percentage, so
// 110 means a tenth brighter and 100 would be flat.
QLinearGradient TopDown(const QRectF& r, const QColor& color, int lighterBy = 110) {
  QLinearGradient gradient(r.topLeft(), r.bottomLeft());
  gradient.setColorAt(0, color.lighter(lighterBy));
  gradient.setColorAt(1, color);
  return gradient;
}

QFont Font(const QString& family, int pixelSize, bool bold) {
  QFont font(family);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  font.setHintingPreference(QFont::PreferFullHinting);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

// `font` set narrower, in steps down to 80 % of its width, until `text` fits `width` pixels.
QFont Narrowed(QFont font, const QString& text, int width) {
  for (int stretch = 100; stretch > 80; stretch -= 5) {
    font.setStretch(stretch);
    if (QFontMetrics(font).horizontalAdvance(text) <= width) return font;
  }
  font.setStretch(80);
  return font;
}

// A crisp bar or cell: whole-pixel fill, 1-pixel darker outline.
void Cell(QPainter& p, const QRect& r, const QColor& fill, const QColor& outline) {
  const double ratio = RatioOf(p);
  const QRectF outer = Snap(QRectF(r), ratio);
  const double line = LineWidth(1, ratio);
  p.setPen(QPen(outline, line));
  p.setBrush(TopDown(outer, fill, 108));
  p.drawRoundedRect(StrokeRect(outer, line), 1.2, 1.2);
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

QImage Antenna(int litBars, double ratio) {
  QImage image = Opaque(100, 100, ratio);
  QPainter p(&image);
  FillPanel(p, image, QPoint(42, 40));

  QImage scene = Transparent(100, 100, ratio);
  {
    QPainter s(&scene);
    s.setRenderHint(QPainter::Antialiasing);
    // The mast stands on the same ground line as the bars (y 88).
    constexpr double kScale = 0.27;
    Mark(s, kOutline, kAccent, kScale, QPointF(26 - 128 * kScale, 88 - 212 * kScale));
    for (int bar = 0; bar < 5; ++bar) {
      const int height = 14 + 10 * bar;
      const QRect r(51 + 9 * bar, 88 - height, 7, height);
      const bool lit = bar < litBars;
      Cell(s, r, lit ? BarColor(bar) : kUnlit,
           lit ? BarColor(bar).darker(125) : kUnlit.darker(115));
    }
  }
  // No reading: the whole picture faded.
  p.setOpacity(litBars < 0 ? 0.35 : 1.0);
  p.drawImage(0, 0, scene);
  return image;
}

QImage Battery(int step, bool charging, double ratio) {
  QImage image = Opaque(120, 75, ratio);
  QPainter p(&image);
  FillPanel(p, image, QPoint(173, 65));
  p.setRenderHint(QPainter::Antialiasing);

  // Nub first; the body's outline covers its left end.
  p.setPen(Qt::NoPen);
  p.setBrush(kOutline);
  p.drawRoundedRect(Snap(QRectF(108, 27, 7, 21), ratio), 2, 2);
  const double line = LineWidth(1, ratio);
  const QRectF body = StrokeRect(Snap(QRectF(3, 8, 107, 59), ratio), line);
  p.setPen(QPen(kOutline, line));
  p.setBrush(TopDown(body, QColor(0xF1, 0xF4, 0xF6), 106));
  p.drawRoundedRect(body, 6, 6);

  for (int cell = 0; cell < 10; ++cell) {
    const QRect r(7 + 10 * cell, 12, 9, 51);
    const bool lit = cell < step;
    const QColor fill = lit ? StepColor(step) : kUnlit;
    Cell(p, r, fill, lit ? fill.darker(125) : kUnlit.darker(112));
  }

  if (charging) {
    QPainterPath bolt;
    BoltPath(bolt);
    p.setPen(QPen(QColor(255, 255, 255, 230), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bolt);
    p.setPen(QPen(kBolt, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kBolt);
    p.drawPath(bolt);
  }
  return image;
}

namespace {

// The tray battery at a panel's larger sizes, on that size's own pixel grid: light halo,
// outline, nub, a white inside and the fill by step; cells once they are wide enough to
// tell apart, and the bolt while charging.
QImage LargeTrayBattery(int step, bool charging, int size) {
  QImage image = Transparent(size, size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const int halo = std::max(1, size / 32);
  const int line = std::max(1, size / 24);
  const int nubWidth = std::max(1, size / 16);
  // Even margins above and below the nub and the body, so both sit in the middle.
  const int nubHeight = 2 * static_cast<int>(std::lround(size / 8.0)) + size % 2;
  const int bodyHeight = (size * 10 + 8) / 16;
  const int pad = std::max(1, size / 24);
  const QRect body(halo, (size - bodyHeight) / 2, size - 2 * halo - nubWidth, bodyHeight);
  const QRect nub(body.right() + 1, (size - nubHeight) / 2, nubWidth, nubHeight);
  const double radius = std::max(1.0, size / 16.0);

  // Halo: the whole shape grown by `halo` pixels.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 190));
  p.drawRoundedRect(QRectF(body.adjusted(-halo, -halo, halo, halo)), radius + halo, radius + halo);
  p.drawRoundedRect(QRectF(nub.adjusted(0, -halo, halo, halo)), halo, halo);
  // Outline and nub.
  p.setBrush(kOutline);
  p.drawRoundedRect(QRectF(body), radius, radius);
  p.drawRect(nub);
  // Inside.
  const QRect inside = body.adjusted(line, line, -line, -line);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(inside), std::max(0.5, radius - line), std::max(0.5, radius - line));
  const QRect track = inside.adjusted(pad, pad, -pad, -pad);
  p.setRenderHint(QPainter::Antialiasing, false);
  const QColor fill = StepColor(step);
  const int cells = track.width() >= 40 ? 10 : track.width() >= 20 ? 5 : 1;
  const double pitch = track.width() / static_cast<double>(cells);
  const int gap = cells > 1 ? 1 : 0;
  // Lit width in tenths of the track; with fewer cells than steps a cell may be half lit.
  const int litRight = track.left() + static_cast<int>(std::lround(track.width() * step / 10.0));
  for (int cell = 0; cell < cells; ++cell) {
    const int left = track.left() + static_cast<int>(std::lround(cell * pitch));
    const int right = track.left() + static_cast<int>(std::lround((cell + 1) * pitch)) - gap;
    const QRect r(left, track.top(), right - left, track.height());
    p.fillRect(r, kUnlit);
    const QRect lit =
        r.intersected(QRect(track.left(), track.top(), litRight - track.left(), track.height()));
    if (lit.isEmpty()) continue;
    p.fillRect(lit, fill);
    // A darker bottom row, as the cells of the 16-pixel icon.
    p.fillRect(QRect(lit.left(), lit.bottom() - line + 1, lit.width(), line), fill.darker(115));
  }
  if (charging) {
    // The bolt over the middle, dark with a white edge, as tall as the inside.
    const QRectF box(inside.center().x() + 0.5 - inside.height() * 0.3, inside.top() + 0.5,
                     inside.height() * 0.6, inside.height() - 1.0);
    auto at = [&](double x, double y) {
      return QPointF(box.left() + x * box.width(), box.top() + y * box.height());
    };
    const QPolygonF bolt({at(0.62, 0.0), at(0.08, 0.58), at(0.45, 0.58), at(0.32, 1.0),
                          at(0.92, 0.38), at(0.55, 0.38), at(0.78, 0.0)});
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(
        QPen(Qt::white, std::max(1.0, size / 24.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kBolt);
    p.drawPolygon(bolt);
  }
  return image;
}

}  // namespace

QImage TrayBattery(int step, bool charging, int size) {
  if (size > 16) return LargeTrayBattery(step, charging, size);
  QImage image = Transparent(16, 16);
  auto set = [&](int x, int y, const QColor& c) {
    if (x >= 0 && y >= 0 && x < 16 && y < 16) image.setPixelColor(x, y, c);
  };
  const QColor halo(255, 255, 255, 190);
  // Light halo one pixel round the battery, so it reads on dark panels too.
  for (int y = 2; y <= 13; ++y)
    for (int x = 0; x <= 15; ++x) set(x, y, halo);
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
  for (QPoint corner : {QPoint(1, 3), QPoint(14, 3), QPoint(1, 12), QPoint(14, 12)})
    set(corner.x(), corner.y(), kOutline.lighter(150));
  // Inside: white, a track of ten pixels (five cells of two) lit by the step.
  for (int y = 4; y <= 11; ++y)
    for (int x = 2; x <= 13; ++x) set(x, y, Qt::white);
  const QColor fill = StepColor(step);
  for (int y = 5; y <= 10; ++y) {
    for (int i = 0; i < 10; ++i) {
      const bool lit = i < step;
      QColor c = lit ? fill : kUnlit;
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
        if (!isBolt(x, y) && y >= 4 && y <= 11 && x >= 2 && x <= 13) set(x, y, Qt::white);
      }
    }
    for (const auto& px : kBoltPixels) set(px[0], px[1], kBolt);
  }
  return image;
}

bool HasWords(int id) {
  return id == 221 || id == 222 || id == 224;
}

QImage ConnectionStrip(int id, double ratio, const StripWords& words) {
  QImage image = Opaque(200, 20, ratio);
  QPainter p(&image);
  FillPanel(p, image, QPoint(60, 150));
  p.setRenderHint(QPainter::Antialiasing);
  const double line = LineWidth(1, ratio);
  p.setPen(QPen(kUnlit, line));
  p.setBrush(kStrip);
  p.drawRoundedRect(StrokeRect(Snap(QRectF(0, 0, 200, 20), ratio), line), 4, 4);
  p.setRenderHint(QPainter::TextAntialiasing);

  // The window's switch button (60 px wide) stands over x 70..130 of the strip whenever both
  // words are shown, so each word is centred in the free part on its side.
  const QRect leftWord(0, 0, 70, 20);
  const QRect rightWord(130, 0, 70, 20);
  const QString wimaxText = QStringLiteral("WiMAX");
  const QString& lanText = words.publicLan;
  // Both words in the window's face at one size. The longer one is set a little narrower so
  // it keeps clear room to the button and to the strip's end, as the short one has; at full
  // width it would nearly touch both.
  const QFont wordFont = Font(words.family, words.wordSize, false);
  const QFont lanWords = Narrowed(wordFont, lanText, rightWord.width() - 2 * kWordClearance);
  auto wimax = [&](const QColor& c) {
    p.setFont(wordFont);
    p.setPen(c);
    p.drawText(leftWord, Qt::AlignCenter, wimaxText);
  };
  auto lan = [&](const QColor& c) {
    p.setFont(lanWords);
    p.setPen(c);
    p.drawText(rightWord, Qt::AlignCenter, lanText);
  };
  switch (id) {
    case 221:
      // The only words in this state: dark enough to read, still grey.
      p.setFont(Font(words.family, words.noneSize, false));
      p.setPen(kOutline);
      p.drawText(QRect(0, 0, 200, 20), Qt::AlignCenter, words.noInternet);
      break;
    case 222:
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
    default:
      break;  // 232: the empty bar
  }
  return image;
}

QImage NoticeBar(double ratio) {
  QImage image = Opaque(320, 20, ratio);
  image.fill(kNotice);
  return image;
}

QImage Panel(double ratio) {
  QImage image = Opaque(320, 180, ratio);
  QPainter p(&image);
  FillPanel(p, image, QPoint(0, 0));
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(Font("DejaVu Sans", 10, false));
  p.setPen(kPanelName);
  p.drawText(QRect(8, 4, 200, 14), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Korvo WiMAX Tool"));
  return image;
}

QImage DetailBackground(double ratio) {
  QImage image = Opaque(320, 95, ratio);
  image.fill(kDetail);
  QPainter p(&image);
  p.fillRect(QRectF(0, 0, 320, LineWidth(1, ratio)), kUnlit);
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

QImage Button(ButtonKind kind, ButtonLook look, double ratio) {
  const int w = kind == ButtonKind::Switch ? 60 : 40;
  const int h = 33;
  const int x = kind == ButtonKind::Reload ? 5 : kind == ButtonKind::Switch ? 130 : 275;
  QImage image = Opaque(w, h, ratio);
  QPainter p(&image);
  FillPanel(p, image, QPoint(x, 143));

  QImage layer = Transparent(w, h, ratio);
  {
    QPainter s(&layer);
    s.setRenderHint(QPainter::Antialiasing);
    const bool disabled = look == ButtonLook::Disabled;
    const bool pressed = look == ButtonLook::Pressed;
    const double line = LineWidth(1, ratio);
    const QRectF body = StrokeRect(Snap(QRectF(2, 2, w - 4, h - 4), ratio), line);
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
    s.setPen(QPen(outline, line));
    s.setBrush(fill);
    s.drawRoundedRect(body, 6, 6);
    if (look == ButtonLook::Focused) {
      const double ring = LineWidth(2, ratio);
      s.setPen(QPen(kAccent, ring));
      s.setBrush(Qt::NoBrush);
      s.drawRoundedRect(StrokeRect(Snap(QRectF(1, 1, w - 2, h - 2), ratio), ring), 6.5, 6.5);
    }
    const QRectF box = pressed ? body.translated(1, 1) : body;
    Pictogram(s, kind, box, mark);
  }
  p.setOpacity(look == ButtonLook::Disabled ? 0.4 : 1.0);
  p.drawImage(0, 0, layer);
  return image;
}

namespace {

// The mark at 16 pixels, pixel by pixel: a scaled-down mark would blur. The mast stands on
// two legs with a cross bar, as a radio mast does, so it does not read as a letter.
//   o outline, w tile, b accent blue, s a softer accent where an arc turns.
constexpr std::array<std::string_view, 16> kSmallMark = {
    ".oooooooooooooo.",  //
    "oowwwwwwwwwwwwoo",  //
    "owwbwwwwwwwwbwwo",  //
    "owbwwswwwwswwbwo",  //
    "owbwbwwbbwwbwbwo",  //
    "owbwbwwbbwwbwbwo",  //
    "owbwwswsswswwbwo",  //
    "owwbwwbwwbwwbwwo",  //
    "owwwwwbwwbwwwwwo",  //
    "owwwwsbwwbswwwwo",  //
    "owwwwbbbbbbwwwwo",  //
    "owwwsbwwwwbswwwo",  //
    "owwwbwwwwwwbwwwo",  //
    "owwsbwwwwwwbswwo",  //
    "oowwwwwwwwwwwwoo",  //
    ".oooooooooooooo.",  //
};

// The tile of the program icon: white to the panel's pale blue, a 1-pixel outline.
void Tile(QPainter& p, int size) {
  const double line = 1.0;
  const QRectF tile = StrokeRect(QRectF(0, 0, size, size), line);
  QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
  fill.setColorAt(0, kPanelTop);
  fill.setColorAt(1, kPanelBottom);
  p.setPen(QPen(kOutline, line));
  p.setBrush(fill);
  const double radius = size * 44.0 / 256.0;
  p.drawRoundedRect(tile, radius, radius);
}

// The mark for the small sizes of a panel or a title bar (up to 32 pixels): the shapes of the
// 16-pixel mark on a 16-unit grid, with strokes thick enough to stay solid.
void SmallMark(QPainter& p, int size) {
  const double u = size / 16.0;
  const double stroke = std::max(1.5, std::round(1.2 * u * 2) / 2);
  auto at = [&](double x, double y) { return QPointF(x * u, y * u); };
  p.save();
  p.setBrush(Qt::NoBrush);
  QPen legs(kAccent, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(legs);
  p.drawPolyline(QPolygonF({at(4.8, 13.4), at(8.0, 6.0), at(11.2, 13.4)}));
  p.drawLine(at(6.3, 10.4), at(9.7, 10.4));
  QPen wave(kAccent, stroke, Qt::SolidLine, Qt::RoundCap);
  p.setPen(wave);
  const QPointF top = at(8.0, 5.0);
  for (double r : {2.9, 5.4}) {
    const QRectF box(top.x() - r * u, top.y() - r * u, 2 * r * u, 2 * r * u);
    p.drawArc(box, -42 * 16, 84 * 16);
    p.drawArc(box, 138 * 16, 84 * 16);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(kAccent);
  p.drawEllipse(top, 1.25 * u, 1.25 * u);
  p.restore();
}

}  // namespace

QImage ProgramIcon(int size) {
  QImage image = Transparent(size, size);
  if (size <= 16) {
    for (int y = 0; y < 16 && y < size; ++y) {
      for (int x = 0; x < 16 && x < size; ++x) {
        QColor c = Qt::transparent;
        switch (kSmallMark[static_cast<size_t>(y)][static_cast<size_t>(x)]) {
          case 'o':
            c = kOutline;
            break;
          case 'w':
            c = y < 8 ? kPanelTop : kPanelBottom;
            break;
          case 'b':
            c = kAccent;
            break;
          case 's':
            c = kAccent.lighter(150);
            break;
          default:
            break;
        }
        image.setPixelColor(x, y, c);
      }
    }
    return image;
  }
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  if (size <= 32) {
    Tile(p, size);
    SmallMark(p, size);
    return image;
  }
  const double s = size / 256.0;
  p.scale(s, s);
  const QRectF tile(8, 8, 240, 240);
  QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
  fill.setColorAt(0, kPanelTop);
  fill.setColorAt(1, kPanelBottom);
  p.setPen(QPen(kOutline, 1.0 / s * std::max(1.0, size / 96.0)));
  p.setBrush(fill);
  p.drawRoundedRect(tile, 44, 44);
  p.resetTransform();
  Mark(p, kAccent, kAccent, 0.86 * s, QPointF(size * 0.07, size * 0.04));
  return image;
}

QImage Logo(double ratio) {
  // The mark drawn for the device pixels, then keyed per pixel.
  const int pixels = DevicePixels(64, ratio);
  const QImage mark = ProgramIcon(pixels);
  QImage image(pixels, pixels, QImage::Format_RGB32);
  const QColor key(255, 0, 0);
  // The dialog keys out pure red: edge pixels are either fully the mark (composited over
  // white) or fully the key, so no reddish fringe survives.
  for (int y = 0; y < pixels; ++y) {
    for (int x = 0; x < pixels; ++x) {
      const QColor c = mark.pixelColor(x, y);
      if (c.alpha() < 128) {
        image.setPixelColor(x, y, key);
        continue;
      }
      const double a = c.alphaF();
      QColor over = QColor::fromRgbF(c.redF() * a + (1 - a), c.greenF() * a + (1 - a),
                                     c.blueF() * a + (1 - a));
      if (over == key) over = QColor(254, 0, 0);
      image.setPixelColor(x, y, over);
    }
  }
  image.setDevicePixelRatio(ratio);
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

QImage BitmapById(int id, double ratio, const StripWords& words) {
  if (id == kAntennaFaded) return Antenna(-1, ratio);
  for (int bars = 0; bars <= 5; ++bars) {
    if (id == kAntennaLit[bars]) return Antenna(bars, ratio);
  }
  for (int step = 0; step <= 10; ++step) {
    if (id == kBatteryDischarge[step]) return Battery(step, false, ratio);
    if (id == kBatteryCharge[step]) return Battery(step, true, ratio);
  }
  switch (id) {
    case 221:
    case 222:
    case 223:
    case 224:
    case 232:
      return ConnectionStrip(id, ratio, words);
    case 226:
      return NoticeBar(ratio);
    case 227:
      return Panel(ratio);
    case 228:
      return DetailBackground(ratio);
    case 245:
      return Logo(ratio);
    default:
      return {};
  }
}

QImage ButtonByName(std::string_view name, double ratio) {
  struct Family {
    std::string_view base;
    ButtonKind kind;
    ButtonKind expanded;  // the kind of the "2" set
  };
  static constexpr Family kFamilies[] = {
      {"BTN_RELOAD", ButtonKind::Reload, ButtonKind::Reload},
      {"BTN_SWITCH", ButtonKind::Switch, ButtonKind::Switch},
      {"BTN_DETAIL", ButtonKind::DetailDown, ButtonKind::DetailUp},
  };
  struct Look {
    std::string_view suffix;
    ButtonLook look;
    bool expanded;
  };
  static constexpr Look kLooks[] = {
      {"_U", ButtonLook::Normal, false},  {"_D", ButtonLook::Pressed, false},
      {"_F", ButtonLook::Focused, false}, {"_X", ButtonLook::Disabled, false},
      {"_U2", ButtonLook::Normal, true},  {"_F2", ButtonLook::Focused, true},
  };
  for (const Family& family : kFamilies) {
    if (name.substr(0, family.base.size()) != family.base) continue;
    const std::string_view suffix = name.substr(family.base.size());
    for (const Look& look : kLooks) {
      if (suffix != look.suffix) continue;
      // Only the detail button has an expanded set.
      if (look.expanded && family.kind == family.expanded) return {};
      return Button(look.expanded ? family.expanded : family.kind, look.look, ratio);
    }
  }
  return {};
}

QImage IconById(int id, int size) {
  for (int step = 0; step <= 10; ++step) {
    if (id == kTrayDischarge[step]) return TrayBattery(step, false, size);
    if (id == kTrayCharge[step]) return TrayBattery(step, true, size);
  }
  if (id == 242 || id == 244) return ProgramIcon(size);
  return {};
}

}  // namespace korvo::draw
