// Message boxes: the scripted answers tests rely on, and the Qt box as the user would see it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <thread>

#include "platform/message_box.h"

namespace korvo {
namespace {

// Tests both ways of asking the user. ScriptedMessageBoxes records each box and answers from a
// queue, or with a refusal when the queue is empty, so code that asks can run unattended.
// QtMessageBoxes builds the real box, whose text, buttons and icon are inspected here without
// running it modally, and AnswerFor turns the button it ended with into the program's answer.
// BreakAtPhrases, which breaks long Japanese text after punctuation, is tested through a built box
// and directly.
QApplication& App() {
  // QApplication refers to argc and argv throughout its life, so they must outlast this call.
  static int argc = 1;
  static char name[] = "KorvoWiMaxTool";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);  // left for the process end
  return *app;
}

class MessageBoxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { App(); }
};

// Answers are taken first in, first out, one per box, so the queue is empty after two. The ids are
// the numbers of the strings shown, in the order of the calls.
TEST_F(MessageBoxTest, ScriptedAnswersInOrderAndRecordsEveryBox) {
  ScriptedMessageBoxes boxes;
  boxes.QueueAnswer(MsgAnswer::Ok);
  boxes.QueueAnswer(MsgAnswer::Yes);
  EXPECT_EQ(boxes.Show(nullptr, kAskReboot, MsgButtons::OkCancel, MsgIcon::Question),
            MsgAnswer::Ok);
  EXPECT_EQ(boxes.Show(nullptr, kAskKeepTask, MsgButtons::YesNo, MsgIcon::None), MsgAnswer::Yes);
  EXPECT_EQ(boxes.PendingAnswers(), 0u);
  EXPECT_EQ(boxes.ShownIds(), (std::vector<int>{110, 161}));
  const auto shown = boxes.ShownBoxes();
  // Stops here on a wrong count, since the lines below index both entries.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].buttons, MsgButtons::OkCancel);
  EXPECT_EQ(shown[0].icon, MsgIcon::Question);
  EXPECT_EQ(shown[1].buttons, MsgButtons::YesNo);
}

// Without a queued answer the box gives the most cautious one its buttons allow: Cancel or No, and
// Ok only where it is the sole button. A test that forgot to queue an answer therefore never
// agrees to anything by accident.
TEST_F(MessageBoxTest, ScriptedRefusesWhenNothingIsQueued) {
  const struct {
    MsgButtons buttons;
    MsgAnswer answer;
  } cases[] = {{MsgButtons::Ok, MsgAnswer::Ok},
               {MsgButtons::OkCancel, MsgAnswer::Cancel},
               {MsgButtons::YesNo, MsgAnswer::No},
               {MsgButtons::RetryCancel, MsgAnswer::Cancel}};
  for (const auto& c : cases) {
    // A new object for each row, so no queue or record carries over.
    ScriptedMessageBoxes boxes;
    EXPECT_EQ(boxes.Show(nullptr, kMsgNoTray, c.buttons, MsgIcon::Warning), c.answer);
  }
}

TEST_F(MessageBoxTest, ScriptedRecordsTheFactsOfAFilledTextAndShowsItBeforeTheAnswer) {
  ScriptedMessageBoxes boxes;
  std::vector<std::string> seen;
  // The hook runs after the box is recorded as shown but before its answer is taken from the
  // queue, so an answer queued here serves the same box. It calls back into the object from within
  // Show, which therefore must not hold a lock that QueueAnswer needs.
  boxes.OnShow([&](const ScriptedMessageBoxes::Shown& shown) {
    seen.push_back(shown.text);
    boxes.QueueAnswer(MsgAnswer::Retry);  // answered while it is open
  });
  EXPECT_EQ(boxes.ShowFormatted(nullptr, kMsgFileNotSavedUnattended, {"/tmp/a.ini", "原因"},
                                MsgButtons::RetryCancel, MsgIcon::Error),
            MsgAnswer::Retry);
  // The queued Retry comes back although this box offers only OK and Cancel: scripted answers are
  // not checked against the buttons.
  EXPECT_EQ(boxes.Show(nullptr, kAskReboot, MsgButtons::OkCancel, MsgIcon::Question),
            MsgAnswer::Retry);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "設定を保存できませんでした。\n保存先： /tmp/a.ini\n原因： 原因");
  EXPECT_EQ(seen[1], "再起動を実行しますか？");
  const auto shown = boxes.ShownBoxes();
  // The inserted values are kept apart from the finished text, so a test can check them without
  // repeating the wording. A box shown without values has none.
  EXPECT_EQ(shown[0].args, (std::vector<std::string>{"/tmp/a.ini", "原因"}));
  EXPECT_TRUE(shown[1].args.empty());
}

TEST_F(MessageBoxTest, ScriptedMayBeAskedFromWorkerThreads) {
  ScriptedMessageBoxes boxes;
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i) {
    // The index is captured by value because the loop changes it while the threads run. The boxes
    // are captured by reference, which holds because the threads are joined before the object
    // goes.
    workers.emplace_back([&boxes, i] {
      for (int n = 0; n < 50; ++n)
        boxes.Show(nullptr, static_cast<StringId>(100 + i), MsgButtons::Ok, MsgIcon::None);
    });
  }
  for (std::thread& t : workers) t.join();
  // Four threads with 50 boxes each make 200 records; a lost update would show as a smaller count.
  EXPECT_EQ(boxes.ShownIds().size(), 200u);
}

TEST_F(MessageBoxTest, QtBoxShowsTheStringWithTheProgramCaption) {
  EXPECT_EQ(MessageCaption(), QStringLiteral("KorvoWiMaxTool"));
  auto box = QtMessageBoxes::Build(nullptr, kAskKeepTask, MsgButtons::YesNo, MsgIcon::None);
  EXPECT_EQ(box->text(),
            QStringLiteral("常駐するとバッテリー消費が多くなります。\nよろしいですか？"));
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
  EXPECT_EQ(box->windowTitle(), QStringLiteral("KorvoWiMaxTool"));
  // Yes/No without an icon gets the question mark.
  EXPECT_EQ(box->icon(), QMessageBox::Question);
  EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
  // Escape answers No while Enter answers Yes, as the default button below shows.
  EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::No));
  EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
}

TEST_F(MessageBoxTest, LongQuestionsBreakAtPhrasesNotInside) {
  // The standby question is wider than a box grows: it breaks after its first sentence, and
  // the box then has no line of its own to wrap mid-phrase.
  auto box = QtMessageBoxes::Build(nullptr, kAskStandby, MsgButtons::YesNo, MsgIcon::Question);
  const QString original =
      QStringLiteral("休止状態に移行して、アプリケーションを終了します。実行しますか？");
  // Breaking may only insert newlines: with them removed, the text must be the original, character
  // for character.
  EXPECT_EQ(QString(box->text()).remove(QLatin1Char('\n')), original);
  const QStringList lines = box->text().split(QLatin1Char('\n'));
  // The loop below looks at the lines before the last, so with a single line it would check
  // nothing.
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(lines.last(), QStringLiteral("実行しますか？"));
  for (const QString& line : lines.mid(0, lines.size() - 1)) {
    EXPECT_TRUE(line.endsWith(QChar(u'。')) || line.endsWith(QChar(u'、'))) << line.toStdString();
  }
  // Qt decides on word wrap when it lays out a visible box, so the box is shown before its label
  // is read.
  box->show();
  // The object name Qt itself gives the label that holds the message text.
  auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  ASSERT_NE(label, nullptr);
  EXPECT_FALSE(label->wordWrap()) << "Qt had to wrap a line itself";
  box->hide();

  // Short texts and their own line breaks stay as they are.
  EXPECT_EQ(
      QtMessageBoxes::Build(nullptr, kAskReboot, MsgButtons::YesNo, MsgIcon::Question)->text(),
      QStringLiteral("再起動を実行しますか？"));
  const QFontMetrics metrics(box->font());
  const struct {
    const char* text;
    int chars;  // width in characters of the box's font
    const char* broken;
  } cases[] = {
      {"一二三。四五六？七八九", 20, "一二三。四五六？七八九"},
      {"一二三。四五六？七八九", 8, "一二三。四五六？\n七八九"},
      {"一二三。四五六？七八九", 5, "一二三。\n四五六？\n七八九"},
      {"一二、三四五、六七八。九", 7, "一二、三四五、\n六七八。\n九"},
      {"一二、三四五、六七八。九", 6, "一二、\n三四五、\n六七八。\n九"},
      {"一二三四五六七八九", 4, "一二三四五六七八九"},  // no phrase mark: Qt's own wrap
      {"一二。\n三四五六七。八", 5, "一二。\n三四五六七。\n八"},
  };
  // Full-width characters share one advance, so multiples of it give a limit of exactly that many
  // characters.
  const int em = metrics.horizontalAdvance(QStringLiteral("一"));
  for (const auto& c : cases) {
    EXPECT_EQ(BreakAtPhrases(QString::fromUtf8(c.text), metrics, c.chars * em).toStdString(),
              c.broken)
        << c.text << " in " << c.chars;
  }
}

TEST_F(MessageBoxTest, QtBoxButtonsAndIconsByKind) {
  const struct {
    MsgButtons buttons;
    MsgIcon icon;
    QMessageBox::StandardButtons standard;
    QMessageBox::StandardButton escape;
    QMessageBox::Icon qtIcon;
  } cases[] = {
      {MsgButtons::Ok, MsgIcon::Error, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Critical},
      {MsgButtons::Ok, MsgIcon::None, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::NoIcon},
      {MsgButtons::Ok, MsgIcon::Warning, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Warning},
      {MsgButtons::Ok, MsgIcon::Information, QMessageBox::Ok, QMessageBox::Ok,
       QMessageBox::Information},
      {MsgButtons::OkCancel, MsgIcon::Question, QMessageBox::Ok | QMessageBox::Cancel,
       QMessageBox::Cancel, QMessageBox::Question},
      {MsgButtons::RetryCancel, MsgIcon::Error, QMessageBox::Retry | QMessageBox::Cancel,
       QMessageBox::Cancel, QMessageBox::Critical},
  };
  for (const auto& c : cases) {
    auto box = QtMessageBoxes::Build(nullptr, kAskReboot, c.buttons, c.icon);
    EXPECT_EQ(box->standardButtons(), c.standard);
    EXPECT_EQ(box->escapeButton(), box->button(c.escape));
    // Enter tries again, so giving up needs a deliberate choice of Cancel or Escape.
    if (c.buttons == MsgButtons::RetryCancel) {
      EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Retry)) << "saving again";
    }
    // An OK box without an icon stays without one; the question mark is supplied for Yes/No boxes.
    EXPECT_EQ(box->icon(), c.qtIcon);
    for (const QAbstractButton* button : box->buttons()) EXPECT_TRUE(button->icon().isNull());
  }
  // A number the table lacks gives an empty text, not a failure.
  EXPECT_TRUE(
      QtMessageBoxes::Build(nullptr, static_cast<StringId>(99999), MsgButtons::Ok, MsgIcon::None)
          ->text()
          .isEmpty());
}

// NoButton stands for a box that ended without a button being clicked. It maps to the same
// refusals as an empty script: No, Cancel, or Ok where there is nothing else.
TEST_F(MessageBoxTest, AnswerForTheButtonTheBoxEndedWith) {
  const struct {
    int clicked;
    MsgButtons buttons;
    MsgAnswer answer;
  } cases[] = {
      {QMessageBox::Ok, MsgButtons::OkCancel, MsgAnswer::Ok},
      {QMessageBox::Cancel, MsgButtons::OkCancel, MsgAnswer::Cancel},
      {QMessageBox::Yes, MsgButtons::YesNo, MsgAnswer::Yes},
      {QMessageBox::No, MsgButtons::YesNo, MsgAnswer::No},
      {QMessageBox::NoButton, MsgButtons::YesNo, MsgAnswer::No},
      {QMessageBox::NoButton, MsgButtons::OkCancel, MsgAnswer::Cancel},
      {QMessageBox::NoButton, MsgButtons::Ok, MsgAnswer::Ok},
      {QMessageBox::Retry, MsgButtons::RetryCancel, MsgAnswer::Retry},
      {QMessageBox::Cancel, MsgButtons::RetryCancel, MsgAnswer::Cancel},
      {QMessageBox::NoButton, MsgButtons::RetryCancel, MsgAnswer::Cancel},
  };
  for (const auto& c : cases) EXPECT_EQ(QtMessageBoxes::AnswerFor(c.clicked, c.buttons), c.answer);
}

TEST_F(MessageBoxTest, JapaneseStandardButtons) {
  // Installed before the boxes below are built, and on the application, so it stays in force for
  // tests that run later in this process.
  ASSERT_TRUE(InstallJapaneseTranslation(App()));
  auto box = QtMessageBoxes::Build(nullptr, kAskReboot, MsgButtons::OkCancel, MsgIcon::Question);
  EXPECT_EQ(box->button(QMessageBox::Cancel)->text(), QStringLiteral("キャンセル"));
  auto yesNo = QtMessageBoxes::Build(nullptr, kAskKeepTask, MsgButtons::YesNo, MsgIcon::None);
  // Looks for the word within the label, so that a mnemonic such as (&Y) beside it does no harm.
  EXPECT_TRUE(yesNo->button(QMessageBox::Yes)->text().contains(QStringLiteral("はい")));
  EXPECT_TRUE(yesNo->button(QMessageBox::No)->text().contains(QStringLiteral("いいえ")));
  auto retry = QtMessageBoxes::Build(nullptr, kMsgFileNotSavedAtExit, MsgButtons::RetryCancel,
                                     MsgIcon::Error);
  EXPECT_TRUE(retry->button(QMessageBox::Retry)->text().contains(QStringLiteral("再試行")));
}

TEST_F(MessageBoxTest, QtBoxOfAFilledTextIsPlainText) {
  // A path may hold what would be markup.
  const QString text = QStringLiteral("保存先： /home/<b>u</b>/a&b.ini");
  // BuildText takes a finished text rather than a string number, the route for messages with
  // values filled in.
  auto box = QtMessageBoxes::BuildText(nullptr, text, MsgButtons::RetryCancel, MsgIcon::Error);
  EXPECT_EQ(box->text(), text);
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
  EXPECT_EQ(box->windowTitle(), MessageCaption());
}

}  // namespace
}  // namespace korvo
