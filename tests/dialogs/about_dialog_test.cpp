// The About dialog with its logo and link, and the version details behind the link.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "dialogs/about_dialog.h"
#include "dialogs/version_details_dialog.h"
#include "platform/modal_runner.h"
#include "res/pictures.h"
#include "res/resource_ids.h"
#include "support/qt_app.h"

namespace korvo {
namespace {

using test::EnsureApplication;
using test::Grab;

// Checks the two dialogs through real widgets: the About dialog is drawn and compared pixel by
// pixel with its logo, then its link is clicked with simulated mouse events. The details dialog
// that the link opens is handled by a script queued in the runner, which also records what was
// run, so no test waits for a user. The layout test builds the details dialog itself and needs no
// runner. SetUp sees to the application first, because Qt allows no widget without one.
class AboutDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureApplication(); }
  ScriptedModalRunner modal;
};

TEST_F(AboutDialogTest, ShowsTheVersionAndTheLogoWithItsRedKeyedOut) {
  AboutDialog dialog(modal);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("バージョン情報"));
  auto* version = dialog.GetDlgItemAs<QLabel>(AboutDialog::IDC_VERSION);
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->text(), QStringLiteral("Korvo WiMAX Tool Version 2.1.2"));

  // RGB32 drops the logo's transparency and gives each pixel full alpha, as qRgb does, so the
  // exact comparisons below depend on colour alone.
  const QImage logo = LoadBitmap(IDB_LOGO).toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(logo.size(), QSize(64, 64));
  const QImage shot = Grab(dialog);
  const QPoint at = AboutDialog::kLogoPos;
  // One pixel up and left of the logo, so this is the dialog's own ground as drawn. It must not be
  // red, or a logo drawn without its key colour could not be told from one drawn with it.
  const QRgb background = shot.pixel(at.x() - 1, at.y() - 1);
  ASSERT_NE(background, qRgb(255, 0, 0));
  int red = 0;
  int markPixels = 0;
  for (int y = 0; y < logo.height(); ++y) {
    for (int x = 0; x < logo.width(); ++x) {
      const QRgb shown = shot.pixel(at.x() + x, at.y() + y);
      red += shown == qRgb(255, 0, 0) ? 1 : 0;
      if (logo.pixel(x, y) == qRgb(255, 0, 0)) {
        // Where the logo is pure red, the dialog shows through.
        EXPECT_EQ(shown, background) << x << "," << y;
      } else {
        EXPECT_EQ(shown, logo.pixel(x, y)) << x << "," << y;
        ++markPixels;
      }
    }
  }
  EXPECT_EQ(red, 0);
  // Integer division makes the limit 409, so at least 410 of the 4096 pixels must belong to the
  // mark.
  EXPECT_GT(markPixels, 64 * 64 / 10);  // the mark itself is there
  EXPECT_LT(markPixels, 64 * 64);       // and its red ground, which is keyed out
}

TEST_F(AboutDialogTest, DetailLinkIsShownAsALinkAndOpensTheLicences) {
  AboutDialog dialog(modal);
  dialog.show();
  auto* link = dialog.GetDlgItemAs<QLabel>(AboutDialog::IDC_DETAIL_LINK);
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(link->isVisible());
  EXPECT_EQ(link->text(), QStringLiteral("詳細..."));
  EXPECT_TRUE(link->font().underline());
  EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  EXPECT_EQ(link->cursor().pixmap().toImage(), LoadCursor(IDC_HAND_CURSOR).pixmap().toImage());
  EXPECT_EQ(link->cursor().hotSpot(), LoadCursor(IDC_HAND_CURSOR).hotSpot());

  QString text;
  bool readOnly = false;
  // Queued before the click, because the checks after the click already need its results. An
  // ASSERT in here leaves only the lambda: the text then stays empty and the later checks fail
  // too.
  modal.QueueScript([&](QDialog& detail) {
    auto* detailsDialog = qobject_cast<VersionDetailsDialog*>(&detail);
    ASSERT_NE(detailsDialog, nullptr);
    auto* edit = detailsDialog->GetDlgItemAs<QPlainTextEdit>(VersionDetailsDialog::IDC_TEXT);
    ASSERT_NE(edit, nullptr);
    text = edit->toPlainText();
    readOnly = edit->isReadOnly();
    detail.accept();
  });
  QTest::mouseClick(link, Qt::LeftButton);
  ASSERT_EQ(modal.Runs(), std::vector<QString>{QStringLiteral("VersionDetailsDialog")});
  EXPECT_TRUE(readOnly);
  // The notices of what the program really uses, and of nothing it does not.
  for (const char* expected : {"■Qt", "LGPLv3", "■libsodium", "ISC License",
                               "IPA Font License Agreement v1.0", "■DejaVu"}) {
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
  }
  EXPECT_FALSE(text.contains(QStringLiteral("libxml2")));

  // A click elsewhere opens nothing.
  QTest::mouseClick(dialog.GetDlgItem(AboutDialog::IDC_VERSION), Qt::LeftButton);
  // Still the one run from the link.
  EXPECT_EQ(modal.Runs().size(), 1u);
}

TEST_F(AboutDialogTest, VersionDetailsCentreTheButtonAboveTheBottomAndFillTheRest) {
  VersionDetailsDialog dialog;
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("詳細情報"));
  QWidget* ok = dialog.GetDlgItem(1);
  QWidget* text = dialog.GetDlgItem(VersionDetailsDialog::IDC_TEXT);
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(text, nullptr);

  struct Case {
    QSize client;
    QSize button;  // before the layout
    QRect buttonAfter;
  };
  // The button keeps 5 pixels below it and is centred by halves. For 400x300 with 80x24, x is 200
  // - 40 = 160 and y is 300 - 24 - 5 = 271. For 401x301 with 75x20, the halves are 200 and 37,
  // giving x 163, width 74 and y 276.
  const Case cases[] = {
      {{400, 300}, {80, 24}, {160, 271, 80, 24}},
      // An odd width loses a pixel; an odd client width centres on its lower half.
      {{401, 301}, {75, 20}, {163, 276, 74, 20}},
      {{120, 80}, {60, 30}, {30, 45, 60, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.client.width() << "x" << c.client.height());
    // Set anew for each case and before the dialog's size, since the layout starts from the
    // button's present size and may change it, as with 75 becoming 74.
    ok->resize(c.button);
    dialog.setFixedSize(c.client);
    test::ProcessPending();
    ASSERT_EQ(dialog.size(), c.client);
    EXPECT_EQ(ok->geometry(), c.buttonAfter);
    // Margins of 10 at the left, top and right, and 40 left free below: at 120x80 the text ends at
    // y 40 and the button starts at 45.
    EXPECT_EQ(text->geometry(), QRect(10, 10, c.client.width() - 20, c.client.height() - 50));
  }
}

}  // namespace
}  // namespace korvo
