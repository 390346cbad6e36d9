// Every window under a light and two dark desktop palettes (Fusion, as KDE's Breeze Dark and
// qt6ct's "darker" scheme give them): each text it draws reaches 4.5:1 against what lies
// under it, measured on the window's own pixels. The main window keeps its light look under
// every palette; dialogs, History and About follow the palette.
//
// A text is measured by painting its window twice, with the text and without it: the
// pixels that differ are the text's, and each is compared with what shows there without
// the text. Disabled controls are left out, as is the greyed word of the network not in use
// on the connection strip: both are grey on purpose.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/history_window.h"
#include "dialogs/about_dialog.h"
#include "dialogs/options_dialog.h"
#include "dialogs/version_details_dialog.h"
#include "platform/message_box.h"
#include "platform/modal_runner.h"
#include "platform/palette.h"
#include "res/pictures.h"
#include "res/resource_ids.h"
#include "support/window_harness.h"

namespace korvo {
namespace {

constexpr double kMinimum = 4.5;

// Palettes in the order of QPalette::ColorRole, as qt6ct writes them.
QPalette PaletteOf(const std::vector<const char*>& active, const char* disabledText) {
  QPalette palette;
  for (size_t role = 0; role < active.size(); ++role) {
    if (role == QPalette::NoRole) continue;
    const QColor colour(QString::fromLatin1(active[role]));
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      palette.setColor(group, static_cast<QPalette::ColorRole>(role), colour);
    }
  }
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, QColor(QString::fromLatin1(disabledText)));
  }
  return palette;
}

QPalette NamedPalette(const std::string& name) {
  if (name == "breeze-dark") {
    return PaletteOf({"#fcfcfc", "#31363b", "#40464c", "#3a4045", "#1e2124", "#2c3034", "#fcfcfc",
                      "#ffffff", "#fcfcfc", "#1b1e20", "#2a2e32", "#0f1012", "#3daee9", "#fcfcfc",
                      "#1d99f3", "#9b59b6", "#232629", "#000000", "#31363b", "#fcfcfc", "#a1a9b1"},
                     "#6e7175");
  }
  if (name == "qt6ct-darker") {
    return PaletteOf(
        {"#ffffff", "#424245", "#979797", "#5e5c5b", "#302f2e", "#4a4947", "#ffffff",
         "#ffffff", "#ffffff", "#3d3d3d", "#222020", "#e7e4e0", "#12608a", "#f9f9f9",
         "#0986d3", "#a70b06", "#5c5b5a", "#000000", "#3f3f36", "#ffffff", "#80ffffff"},
        "#808080");
  }
  std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
  return fusion->standardPalette();
}

QImage Rgb(const QPixmap& pixmap) {
  return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

// The strongest contrast between a pixel of the text and the same pixel without it, within
// `area`; 0 when no pixel differs (no text drawn there).
double TextContrast(const QImage& with, const QImage& without, const QRect& area) {
  double best = 0;
  const QRect r = area & with.rect() & without.rect();
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb a = with.pixel(x, y);
      const QRgb b = without.pixel(x, y);
      if (a != b) best = std::max(best, ContrastRatio(QColor(a), QColor(b)));
    }
  }
  return best;
}

// The strongest contrast of a pixel of `area` against the area's most frequent colour (for
// texts drawn straight onto a flat or gently shaded ground).
double ContrastOnGround(const QImage& image, const QRect& area) {
  std::map<QRgb, int> counts;
  const QRect r = area & image.rect();
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) ++counts[image.pixel(x, y)];
  }
  if (counts.empty()) return 0;
  const QRgb ground =
      std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      })->first;
  double best = 0;
  for (const auto& [colour, count] : counts) {
    best = std::max(best, ContrastRatio(QColor(colour), QColor(ground)));
  }
  return best;
}

struct Sample {
  std::string what;
  double contrast;
};

// Every text a window's own controls draw: labels, buttons, line and text edits, menu bar
// titles. Each text is taken away in turn and the window painted again.
std::vector<Sample> ControlTexts(QWidget& window) {
  std::vector<Sample> samples;
  auto measure = [&](QWidget& control, const std::string& what, const std::function<void()>& hide,
                     const std::function<void()>& restore, QRect area = {}) {
    const QImage with = Rgb(window.grab());
    hide();
    const QImage without = Rgb(window.grab());
    restore();
    if (area.isNull()) area = control.rect();
    area = QRect(control.mapTo(&window, area.topLeft()), area.size());
    samples.push_back({what, TextContrast(with, without, area)});
  };
  for (QLabel* label : window.findChildren<QLabel*>()) {
    if (!label->isVisibleTo(&window) || !label->isEnabled() || label->text().isEmpty()) continue;
    const QString text = label->text();
    measure(
        *label, "label " + text.toStdString(), [label] { label->setText(QString()); },
        [label, text] { label->setText(text); });
  }
  for (QPushButton* button : window.findChildren<QPushButton*>()) {
    if (!button->isVisibleTo(&window) || !button->isEnabled() || button->text().isEmpty()) {
      continue;
    }
    const QString text = button->text();
    measure(
        *button, "button " + text.toStdString(), [button] { button->setText(QString()); },
        [button, text] { button->setText(text); });
  }
  for (QLineEdit* edit : window.findChildren<QLineEdit*>()) {
    if (!edit->isVisibleTo(&window) || !edit->isEnabled() || edit->text().isEmpty()) continue;
    const QString text = edit->text();
    edit->clearFocus();  // no caret in either picture
    measure(
        *edit, "edit " + text.toStdString(), [edit] { edit->setText(QString()); },
        [edit, text] { edit->setText(text); });
  }
  for (QPlainTextEdit* edit : window.findChildren<QPlainTextEdit*>()) {
    if (!edit->isVisibleTo(&window) || edit->toPlainText().isEmpty()) continue;
    const QString text = edit->toPlainText();
    edit->clearFocus();
    measure(
        *edit, "text " + text.left(20).toStdString(), [edit] { edit->setPlainText(QString()); },
        [edit, text] { edit->setPlainText(text); });
  }
  for (QMenuBar* bar : window.findChildren<QMenuBar*>()) {
    for (QAction* action : bar->actions()) {
      const QString text = action->text();
      measure(
          *bar, "menu bar " + text.toStdString(),
          [action] { action->setText(QStringLiteral(" ")); },
          [action, text] { action->setText(text); }, bar->actionGeometry(action));
    }
  }
  return samples;
}

// The items of a drop-down menu, as it shows when opened.
std::vector<Sample> MenuTexts(QMenu& menu) {
  menu.ensurePolished();
  menu.resize(menu.sizeHint());
  std::vector<Sample> samples;
  const QImage with = Rgb(menu.grab());
  std::vector<std::pair<QAction*, QString>> texts;
  for (QAction* action : menu.actions()) {
    if (action->isSeparator() || !action->isEnabled() || !action->isVisible()) continue;
    texts.emplace_back(action, action->text());
  }
  std::vector<std::pair<QAction*, QRect>> places;
  for (const auto& [action, text] : texts) places.emplace_back(action, menu.actionGeometry(action));
  for (const auto& [action, text] : texts) action->setText(QString());
  const QImage without = Rgb(menu.grab());
  for (const auto& [action, text] : texts) action->setText(text);
  for (size_t i = 0; i < texts.size(); ++i) {
    samples.push_back({"menu item " + texts[i].second.toStdString(),
                       TextContrast(with, without, places[i].second)});
  }
  return samples;
}

void ExpectReadable(const std::vector<Sample>& samples, size_t atLeast) {
  EXPECT_GE(samples.size(), atLeast) << "texts found";
  for (const Sample& sample : samples) {
    EXPECT_GE(sample.contrast, kMinimum) << sample.what;
  }
}

class ThemeContrastTest : public ::testing::TestWithParam<std::string> {
 protected:
  static void SetUpTestSuite() {
    test::EnsureApplication();
    QApplication::setStyle(QStringLiteral("Fusion"));
  }
  void SetUp() override { QApplication::setPalette(NamedPalette(GetParam())); }
  static void TearDownTestSuite() { QApplication::setPalette(NamedPalette("light")); }
};

TEST_P(ThemeContrastTest, MainWindowTexts) {
  test::WindowHarness h;
  h.router.SetStatus(test::MakeStatus(5, 48, 2, 4));
  MainWindow& w = h.Open();
  w.show();
  ASSERT_TRUE(h.Settle());
  w.ToggleDetailArea();  // open: the detail lines and the three text buttons
  test::ProcessPending();

  // Menu bar titles and the text buttons, enabled after the poll.
  std::vector<Sample> samples = ControlTexts(w);
  size_t buttons = 0;
  for (const Sample& s : samples) buttons += s.what.rfind("button ", 0) == 0;
  EXPECT_EQ(buttons, 3u);
  // The drop-downs of the menu bar and the tray icon's menu.
  for (QAction* title : w.menuBar()->actions()) {
    for (const Sample& s : MenuTexts(*title->menu())) samples.push_back(s);
  }
  ASSERT_NE(w.trayMenu(), nullptr);
  for (const Sample& s : MenuTexts(*w.trayMenu())) samples.push_back(s);

  // The four detail lines, on the detail area.
  QWidget& client = w.clientArea();
  const QImage with = Rgb(client.grab());
  auto& lines = w.controller().presentationForTest().detailLines;
  const auto kept = lines;
  for (auto& line : lines) line.clear();
  const QImage without = Rgb(client.grab());
  lines = kept;
  for (size_t i = 0; i < lines.size(); ++i) {
    const QRect line(ClientArea::kDetailLineX, 180 + ClientArea::kDetailLineTops[i], 300, 14);
    samples.push_back({"detail line " + lines[i], TextContrast(with, without, line)});
  }
  // The program's name on the panel.
  samples.push_back({"panel name", ContrastOnGround(with, QRect(8, 4, 120, 14))});

  // The notice bar.
  auto& notice = *w.GetDlgItemAs<NoticeBar>(IDC_NOTICE);
  notice.text = QStringLiteral("情報の取得に失敗しました。");
  const QImage noticeWith = Rgb(notice.grab());
  notice.text.clear();
  const QImage noticeWithout = Rgb(notice.grab());
  samples.push_back({"notice", TextContrast(noticeWith, noticeWithout, notice.rect())});

  // The words of the connection strips against the empty strip; of 222 and 224 the word of
  // the network in use (the other one is greyed on purpose).
  const QImage empty = Rgb(LoadBitmap(IDB_CONNECT_EMPTY));
  const struct {
    int id;
    QRect words;
  } strips[] = {{221, {0, 0, 200, 20}},
                {222, {130, 0, 70, 20}},
                {223, {0, 0, 70, 20}},
                {224, {0, 0, 70, 20}}};
  for (const auto& strip : strips) {
    samples.push_back({"strip " + std::to_string(strip.id),
                       TextContrast(Rgb(LoadBitmap(strip.id)), empty, strip.words)});
  }

  // The battery's figures: white set on their own black edge.
  auto& battery = *w.GetDlgItemAs<BatteryIndicator>(IDC_BATTERY);
  const QImage figures = Rgb(battery.grab());
  const QImage gauge = Rgb(LoadBitmap(battery.model().PictureId()));
  double lightest = 0, darkest = 1;
  for (int y = 0; y < figures.height(); ++y) {
    for (int x = 0; x < figures.width(); ++x) {
      if (figures.pixel(x, y) == gauge.pixel(x, y)) continue;
      const double l = QColor(figures.pixel(x, y)).lightnessF();
      lightest = std::max(lightest, l);
      darkest = std::min(darkest, l);
    }
  }
  samples.push_back({"battery caption", ContrastRatio(QColor::fromHslF(0, 0, lightest),
                                                      QColor::fromHslF(0, 0, darkest))});
  ExpectReadable(samples, 20);
}

TEST_P(ThemeContrastTest, MainWindowKeepsItsLightLookUnderEveryPalette) {
  test::WindowHarness h;
  MainWindow& w = h.Open();
  w.show();
  ASSERT_TRUE(h.Settle());
  const QImage shown = Rgb(w.grab());
  QApplication::setPalette(NamedPalette("light"));
  const QImage light = Rgb(w.grab());
  EXPECT_EQ(shown, light);
  // And its drop-downs, in the bar's face and size.
  for (QAction* title : w.menuBar()->actions()) {
    ASSERT_NE(title->menu(), nullptr);
    EXPECT_EQ(title->menu()->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(title->menu()->font(), w.menuBar()->font());
  }
}

TEST_P(ThemeContrastTest, OptionsDialogInEveryMode) {
  ScriptedMessageBoxes messages;
  const struct {
    bool setup, retry;
    const char* stored;
  } modes[] = {{false, false, "secret"}, {true, false, ""}, {false, true, "secret"}};
  for (const auto& mode : modes) {
    SCOPED_TRACE(std::to_string(mode.setup) + std::to_string(mode.retry));
    AppSettings record;
    record.connect_rt_pw = mode.stored;
    record.connect_domain = "192.168.100.1";
    OptionsDialog dialog(record, nullptr, mode.setup, mode.retry, messages);
    dialog.show();
    test::ProcessPending();
    ExpectReadable(ControlTexts(dialog), 5);
  }
}

TEST_P(ThemeContrastTest, AboutAndVersionDetails) {
  ScriptedModalRunner modal;
  AboutDialog about(modal);
  about.show();
  test::ProcessPending();
  // The version, the copyright, OK and the "詳細..." link.
  ExpectReadable(ControlTexts(about), 4);
  VersionDetailsDialog detail;
  detail.show();
  test::ProcessPending();
  ExpectReadable(ControlTexts(detail), 2);
}

TEST_P(ThemeContrastTest, HistoryWindowAndItsChart) {
  test::FakeClock clock;
  HistoryStore store("");
  const int64_t now = clock.Now();
  for (int64_t t = now - 3000; t <= now; t += 20) {
    HistoryRecord r;
    r.time = t;
    r.battery_percent = static_cast<int32_t>(60 - (now - t) / 100);
    r.battery_bars = r.battery_percent / 10;
    r.radio_level = 4;
    r.connection_type = 2;
    store.Append(r);
  }
  HistoryWindow window(store, clock, [] { return int64_t{21}; });
  window.SetSpan(HistoryWindow::Span::Hour);
  window.show();
  test::ProcessPending();
  // The span buttons and the estimate under the charts.
  std::vector<Sample> samples = ControlTexts(window);
  // Every text of the chart.
  const QImage chart = Rgb(window.chart().grab());
  const std::vector<QRect> boxes = window.chart().TextBoxes();
  EXPECT_GE(boxes.size(), 15u);
  for (const QRect& box : boxes) {
    samples.push_back({"chart text at " + std::to_string(box.x()) + "," + std::to_string(box.y()),
                       ContrastOnGround(chart, box)});
  }
  ExpectReadable(samples, 19);
}

TEST_P(ThemeContrastTest, MessageBoxes) {
  for (StringId id : {kAskStandby, kMsgLowBattery, kMsgPasswordRefused}) {
    SCOPED_TRACE(id);
    auto box = QtMessageBoxes::Build(nullptr, id, MsgButtons::YesNo, MsgIcon::Question);
    box->show();
    test::ProcessPending();
    ExpectReadable(ControlTexts(*box), 3);
    box->hide();
  }
}

INSTANTIATE_TEST_SUITE_P(Palettes, ThemeContrastTest,
                         ::testing::Values("light", "breeze-dark", "qt6ct-darker"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace korvo
