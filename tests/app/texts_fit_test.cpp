// Every text fits the control that shows it, in Japanese and in English, on screens of 1x,
// 1.5x and 2x with the faces the program sets them in: the text buttons keep their room
// inside the frame, the notices and detail lines stay inside the window, the words of the
// connection strip clear the switch button, the dialogs' labels, buttons and links are not
// cut and the history's texts do not run into each other. The window keeps its size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <cmath>
#include <optional>

#include "app/history_window.h"
#include "controls/notice_bar.h"
#include "dialogs/about_dialog.h"
#include "dialogs/options_dialog.h"
#include "platform/modal_runner.h"
#include "res/pictures.h"
#include "res/resource_ids.h"
#include "res/string_ids.h"
#include "res/strings.h"
#include "support/english.h"
#include "support/window_harness.h"

namespace korvo {
namespace {

constexpr double kRatios[] = {1.0, 1.5, 2.0};
constexpr int kScreenWidth = 1600;  // device pixels, each screen

// Three screens side by side, one for each ratio, on the offscreen platform.
QApplication& App() {
  static QApplication* app = [] {
    static QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QString screens;
    for (size_t i = 0; i < std::size(kRatios); ++i) {
      screens += QStringLiteral(
                     "%1{\"name\":\"screen%2\",\"x\":%3,\"y\":0,\"width\":%4,\"height\":1200,"
                     "\"logicalDpi\":%5,\"logicalBaseDpi\":96}")
                     .arg(i == 0 ? "" : ",")
                     .arg(i)
                     .arg(static_cast<int>(i) * kScreenWidth)
                     .arg(kScreenWidth)
                     .arg(96 * kRatios[i]);
    }
    QFile file(config);
    if (file.open(QIODevice::WriteOnly)) {
      file.write(QStringLiteral("{\"screens\":[%1]}").arg(screens).toUtf8());
    }
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    static int argc = 1;
    static char name[] = "texts_fit_test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);  // left for the process end
  }();
  return *app;
}

QScreen* ScreenWithRatio(double ratio) {
  for (QScreen* screen : QGuiApplication::screens()) {
    if (std::abs(screen->devicePixelRatio() - ratio) < 1e-6) return screen;
  }
  return nullptr;
}

// The width of `text` as `widget` lays it out in `font`, without the access key marker.
int Width(const QString& text, const QFont& font, QWidget* widget) {
  QString shown = text;
  shown.remove(QLatin1Char('&'));
  return QFontMetrics(font, widget).horizontalAdvance(shown);
}

struct LanguageCase {
  const char* name;
  bool english;
};
constexpr LanguageCase kLanguages[] = {{"Japanese", false}, {"English", true}};
void PrintTo(const LanguageCase& language, std::ostream* out) {
  *out << language.name;
}

class TextsFit : public ::testing::TestWithParam<LanguageCase> {
 protected:
  static void SetUpTestSuite() { App(); }
  void SetUp() override {
    if (GetParam().english) {
      locale_.emplace();
      ASSERT_TRUE(locale_->InEnglish());
    }
  }
  void TearDown() override { locale_.reset(); }

  std::optional<test::DesktopLocale> locale_;
};

// Each notice the bar can show.
constexpr StringId kNotices[] = {kNoticeReading,         kNoticeNewFirmware,
                                 kNoticeMayBeOld,        kReadFailed,
                                 kNoticeNoAdminPassword, kNoticeWrongAdminPassword,
                                 kNoticeRebooting,       kStandingBy,
                                 kNoticeSwitching,       kNoticeChecking,
                                 kNoticeRebootFailed,    kNoticeStandbyFailed,
                                 kNoticeSwitchFailed,    kCheckFailed,
                                 kNoticeLowBattery};

TEST_P(TextsFit, TheMainWindow) {
  for (double ratio : kRatios) {
    SCOPED_TRACE(ratio);
    test::WindowHarness h(
        "[application_info]\nwindow_pos_x=" +
        std::to_string(static_cast<int>(ScreenWithRatio(ratio)->geometry().left() + 40)) +
        "\nwindow_pos_y=40\n");
    // The longest values of the router's pages and the fixtures.
    RouterStatus status = test::MakeStatus();
    status.wan_address = "192.168.100.23/255.255.255.0";
    status.domain_name = "dyn.wimax.example.ne.jp";
    status.firmware_version = "1.3.2";
    status.wifi_wan_link = "しない";
    h.router.SetStatus(status);
    MainWindow& w = h.Open();
    w.show();
    ASSERT_TRUE(h.Settle());
    ASSERT_TRUE(test::ProcessUntil([&] { return w.devicePixelRatioF() == ratio; }));
    w.ToggleDetailArea();
    EXPECT_EQ(w.clientArea().size(), QSize(320, 295)) << "the window keeps its size";

    for (int id : {IDC_STANDBY, IDC_REBOOT, IDC_CHECK}) {
      auto* button = qobject_cast<QPushButton*>(w.GetDlgItem(id));
      ASSERT_NE(button, nullptr);
      EXPECT_LE(Width(button->text(), button->font(), button) + 2 * MainWindow::kPushButtonPadding,
                button->width())
          << button->text().toStdString();
    }
    auto* bar = w.GetDlgItemAs<NoticeBar>(IDC_NOTICE);
    for (StringId notice : kNotices) {
      EXPECT_LE(NoticeBar::kTextX + Width(ToQString(LoadString(notice)), bar->textFont, bar),
                bar->width() - NoticeBar::kTextX)
          << LoadString(notice);
    }
    for (const std::string& line : w.controller().presentation().detailLines) {
      EXPECT_LE(ClientArea::kDetailLineX + Width(QString::fromStdString(line),
                                                 w.clientArea().detailFont(), &w.clientArea()),
                w.clientArea().detailRect().width() - ClientArea::kDetailLineX)
          << line;
    }
    for (QAction* title : w.menuBar()->actions()) {
      EXPECT_LE(w.menuBar()->actionGeometry(title).right(), w.menuBar()->width())
          << title->text().toStdString();
    }
  }
}

// The first and last columns from `from` to `to` of `picture` (a strip, opaque) that carry
// ink inside its border: pixels unlike the strip's own colour; -1 for none.
std::pair<int, int> InkColumns(const QImage& picture, int from, int to) {
  int first = -1;
  int last = -1;
  const QRgb ground = picture.pixel(picture.width() / 2, 2);
  for (int x = from; x < to; ++x) {
    for (int y = 3; y < picture.height() - 3; ++y) {
      const QRgb pixel = picture.pixel(x, y);
      if (std::abs(qGray(pixel) - qGray(ground)) > 40) {
        if (first < 0) first = x;
        last = x;
        break;
      }
    }
  }
  return {first, last};
}

TEST_P(TextsFit, TheConnectionStripsWords) {
  for (double ratio : kRatios) {
    SCOPED_TRACE(ratio);
    const auto px = [ratio](int logical) { return static_cast<int>(std::lround(logical * ratio)); };
    // Public wireless LAN's word right of the switch button (x 130..200), clear of it and of
    // the strip's end; WiMAX left of it.
    for (int id : {222, 224}) {
      const QImage strip = LoadBitmap(id, ratio).toImage().convertToFormat(QImage::Format_RGB32);
      const auto [first, last] = InkColumns(strip, px(130), px(200) - px(2));
      ASSERT_GE(first, 0) << id << ": no word";
      EXPECT_GT(first, px(132)) << id;
      EXPECT_LT(last, px(198)) << id;
      const auto [wimaxFirst, wimaxLast] = InkColumns(strip, px(2), px(70));
      EXPECT_GT(wimaxFirst, px(2)) << id;
      EXPECT_LT(wimaxLast, px(68)) << id;
    }
    const QImage none = LoadBitmap(221, ratio).toImage().convertToFormat(QImage::Format_RGB32);
    const auto [first, last] = InkColumns(none, px(2), px(198));
    ASSERT_GE(first, 0);
    EXPECT_GT(first, px(4));
    EXPECT_LT(last, px(196));
  }
}

// Labels and buttons of a dialog are not cut: each text takes no more than its control has.
void ExpectUncut(QWidget& dialog) {
  for (QLabel* label : dialog.findChildren<QLabel*>()) {
    if (!label->isVisible() || label->text().isEmpty()) continue;
    EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
  }
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
    if (!button->isVisible()) continue;
    EXPECT_LE(Width(button->text(), button->font(), button) + 8, button->width())
        << button->text().toStdString();
  }
  for (QComboBox* list : dialog.findChildren<QComboBox*>()) {
    for (int i = 0; i < list->count(); ++i) {
      // The arrow and the frame take about as much as a line is high.
      EXPECT_LE(Width(list->itemText(i), list->font(), list) + list->height() + 8, list->width())
          << list->itemText(i).toStdString();
    }
  }
}

TEST_P(TextsFit, TheDialogs) {
  for (double ratio : kRatios) {
    SCOPED_TRACE(ratio);
    const QPoint on = ScreenWithRatio(ratio)->geometry().topLeft() + QPoint(40, 40);
    ScriptedMessageBoxes messages;
    AppSettings record;
    record.connect_domain = "korvo.setup";
    OptionsDialog options(record, nullptr, false, true, messages);
    options.move(on);
    options.show();
    ASSERT_TRUE(test::ProcessUntil([&] { return options.devicePixelRatioF() == ratio; }));
    ExpectUncut(options);

    ScriptedModalRunner modal;
    AboutDialog about(modal);
    about.move(on);
    about.show();
    ASSERT_TRUE(test::ProcessUntil([&] { return about.devicePixelRatioF() == ratio; }));
    ExpectUncut(about);
  }
}

TEST_P(TextsFit, TheHistory) {
  for (double ratio : kRatios) {
    SCOPED_TRACE(ratio);
    test::WindowHarness h(
        "[application_info]\nwindow_pos_x=" +
        std::to_string(static_cast<int>(ScreenWithRatio(ratio)->geometry().left() + 40)) +
        "\nwindow_pos_y=40\n");
    MainWindow& w = h.Open();
    ASSERT_TRUE(h.Settle());
    w.OnCommand(ID_HISTORY);
    ASSERT_TRUE(test::ProcessUntil([&] { return w.history().window() != nullptr; }));
    HistoryWindow& history = *w.history().window();
    history.move(ScreenWithRatio(ratio)->geometry().topLeft() + QPoint(40, 400));
    ASSERT_TRUE(test::ProcessUntil([&] { return history.devicePixelRatioF() == ratio; }));
    ExpectUncut(history);
    // Every text the chart paints stays clear of every other.
    history.chart().grab();
    const std::vector<QRect>& boxes = history.chart().TextBoxes();
    ASSERT_FALSE(boxes.empty());
    for (size_t i = 0; i < boxes.size(); ++i) {
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        EXPECT_FALSE(boxes[i].intersects(boxes[j]))
            << "texts at " << boxes[i].x() << "," << boxes[i].y() << " and " << boxes[j].x() << ","
            << boxes[j].y();
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, TextsFit, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvo
