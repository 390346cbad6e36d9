// Modal runs in tests: scripted, without a nested event loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>

#include "platform/modal_runner.h"

namespace korvo {
namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "modal_runner_test";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);  // left for the process end
  return *app;
}

// A dialog that fills its field when it is shown, as dialogs do on initialisation.
class NameDialog : public QDialog {
 public:
  NameDialog() : edit(new QLineEdit(this)) { setObjectName(QStringLiteral("NameDialog")); }
  QLineEdit* edit;
  int shows = 0;

 protected:
  void showEvent(QShowEvent* event) override {
    ++shows;
    edit->setText(QStringLiteral("initial"));
    QDialog::showEvent(event);
  }
};

class ModalRunnerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { App(); }
};

TEST_F(ModalRunnerTest, ScriptFillsFieldsAndEndsTheRun) {
  ScriptedModalRunner runner;
  runner.QueueScript([](QDialog& d) {
    auto& dialog = static_cast<NameDialog&>(d);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.edit->text(), QStringLiteral("initial"));  // set-up on showing ran
    dialog.edit->setText(QStringLiteral("typed"));
    dialog.accept();
  });
  runner.QueueScript([](QDialog& d) { d.reject(); });

  NameDialog first;
  EXPECT_EQ(runner.RunModal(first), QDialog::Accepted);
  EXPECT_EQ(first.edit->text(), QStringLiteral("typed"));
  EXPECT_FALSE(first.isVisible());

  NameDialog second;
  EXPECT_EQ(runner.RunModal(second), QDialog::Rejected);
  EXPECT_EQ(runner.Runs(), (std::vector<QString>{"NameDialog", "NameDialog"}));
}

TEST_F(ModalRunnerTest, UnscriptedOrLeftOpenCountsAsClosed) {
  ScriptedModalRunner runner;
  runner.QueueScript([](QDialog&) {});  // neither accepts nor rejects
  NameDialog leftOpen;
  EXPECT_EQ(runner.RunModal(leftOpen), QDialog::Rejected);
  EXPECT_FALSE(leftOpen.isVisible());

  // Nothing queued; a dialog accepted by an earlier run starts over as not accepted.
  NameDialog reused;
  reused.setResult(QDialog::Accepted);
  EXPECT_EQ(runner.RunModal(reused), QDialog::Rejected);
  EXPECT_FALSE(reused.isVisible());

  QDialog unnamed;
  runner.RunModal(unnamed);
  EXPECT_EQ(runner.Runs().back(), QStringLiteral("QDialog"));
}

}  // namespace
}  // namespace korvo
