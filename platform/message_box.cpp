/*
 * Puts questions to the user and returns the choice as a MsgAnswer, either with real Qt boxes or
 * from a test's script. The real path resolves the text, moves to the UI thread if needed, builds
 * the box, runs it and translates the button it ended with. The scripted path creates no widget:
 * it records the box, lets a callback look, then takes a queued answer, with a mutex guarding its
 * state. Both fall back on the same refusing choice when no button gave an answer.
 */
#include "platform/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTranslator>
#include <algorithm>

#include "platform/ui_text.h"
#include "res/strings.h"

namespace korvo {
namespace {

QMessageBox::Icon ToQtIcon(MsgButtons buttons, MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Information:
      return QMessageBox::Information;
    case MsgIcon::Warning:
      return QMessageBox::Warning;
    case MsgIcon::Error:
      return QMessageBox::Critical;
    case MsgIcon::Question:
      return QMessageBox::Question;
    case MsgIcon::None:
      break;
  }
  // A Yes/No box without an icon gets the question mark, as the class library does.
  return buttons == MsgButtons::YesNo ? QMessageBox::Question : QMessageBox::NoIcon;
}

// Breaks `line` after any of `marks` where it is too wide; the parts, in order.
QStringList BreakAfter(const QString& line, const QString& marks, const QFontMetrics& metrics,
                       int width) {
  QStringList parts;
  QString current;
  int start = 0;
  for (int i = 0; i < line.size(); ++i) {
    // A phrase ends at a mark or at the line's last character, so text after the last mark is
    // kept.
    if (!marks.contains(line[i]) && i != line.size() - 1) continue;
    const QString phrase = line.mid(start, i + 1 - start);
    start = i + 1;
    // Phrases are joined for as long as they fit. With room for 10 and phrases 4, 5 and 3 wide,
    // the first two share a part (9) and the third starts a new one (12 would be too wide). A
    // single phrase that is too wide stays whole.
    if (!current.isEmpty() && metrics.horizontalAdvance(current + phrase) > width) {
      parts << current;
      current.clear();
    }
    current += phrase;
  }
  if (!current.isEmpty()) parts << current;
  return parts;
}

// The width a box's text may take before Qt wraps it itself: about half the screen, at most
// 500 pixels, less the icon and the margins beside the text.
int UnwrappedTextWidth(QWidget* parent) {
  // A screen 1920 wide gives min(960, 500) - 110 = 390, one 800 wide gives 290. On a screen 500
  // wide the sum is 140, and the floor of 160 applies.
  const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
  const int screenWidth = screen != nullptr ? screen->availableGeometry().width() : 800;
  return std::max(160, std::min(screenWidth / 2, 500) - 110);
}

MsgAnswer ShowOnThisThread(QWidget* parent, const QString& text, MsgButtons buttons, MsgIcon icon) {
  // exec() runs a nested event loop and returns once the box closes, so other events are handled
  // in the meantime.
  std::unique_ptr<QMessageBox> box = QtMessageBoxes::BuildText(parent, text, buttons, icon);
  return QtMessageBoxes::AnswerFor(box->exec(), buttons);
}

// Widgets live on the UI thread only: a call from another thread shows the box there and
// waits for the answer.
MsgAnswer ShowOnUiThread(QWidget* parent, const QString& text, MsgButtons buttons, MsgIcon icon) {
  QCoreApplication* app = QCoreApplication::instance();
  // The UI thread has to call directly: a blocking queued call to its own thread would wait for
  // itself forever.
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    return ShowOnThisThread(parent, text, buttons, icon);
  }
  MsgAnswer answer = buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::Cancel;
  // The parent may be destroyed before the UI thread gets to the call; the pointer is then null
  // and the box opens without a parent.
  QPointer<QWidget> guardedParent(parent);
  // Capturing by reference works because this thread, and so its stack frame, waits until the
  // lambda is done. For the same reason a caller must not hold a lock the UI thread may need.
  QMetaObject::invokeMethod(
      app, [&] { answer = ShowOnThisThread(guardedParent.data(), text, buttons, icon); },
      Qt::BlockingQueuedConnection);
  return answer;
}

// What a box closed some other way answers: the refusing choice, or Ok when there is no other.
MsgAnswer RefusingAnswer(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::Ok:
      return MsgAnswer::Ok;
    case MsgButtons::YesNo:
      return MsgAnswer::No;
    case MsgButtons::OkCancel:
    case MsgButtons::RetryCancel:
      break;
  }
  return MsgAnswer::Cancel;
}

}  // namespace

QString BreakAtPhrases(const QString& text, const QFontMetrics& metrics, int width) {
  QStringList lines;
  // Line breaks already in the text stay, empty lines included; each line is fitted on its own.
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    if (metrics.horizontalAdvance(line) <= width) {
      lines << line;
      continue;
    }
    for (const QString& sentence : BreakAfter(line, QStringLiteral("。？！"), metrics, width)) {
      if (metrics.horizontalAdvance(sentence) <= width) {
        lines << sentence;
      } else {
        // Reached only by a single sentence that is too wide alone, since BreakAfter joins
        // sentences just while they fit. A piece without a comma stays too wide and is left for Qt
        // to wrap.
        lines << BreakAfter(sentence, QStringLiteral("、"), metrics, width);
      }
    }
  }
  return lines.join(QLatin1Char('\n'));
}

QString MessageCaption() {
  QString name = QCoreApplication::applicationName();
  // Only the last suffix is dropped: "tool.1.bin" gives "tool.1".
  if (name.isEmpty()) name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  return name;
}

bool InstallJapaneseTranslation(QCoreApplication& app) {
  // The application owns the translator, which has to live as long as it is installed. One that
  // fails to load is deleted at once.
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_ja"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

std::unique_ptr<QMessageBox> QtMessageBoxes::Build(QWidget* parent, StringId stringId,
                                                   MsgButtons buttons, MsgIcon icon) {
  return BuildText(parent, ToQString(LoadString(stringId)), buttons, icon);
}

std::unique_ptr<QMessageBox> QtMessageBoxes::BuildText(QWidget* parent, const QString& text,
                                                       MsgButtons buttons, MsgIcon icon) {
  auto box = std::make_unique<QMessageBox>(ToQtIcon(buttons, icon), MessageCaption(), text,
                                           QMessageBox::NoButton, parent);
  // The string table holds plain text with line breaks, never markup.
  box->setTextFormat(Qt::PlainText);
  // The text is set a second time because the breaks depend on the box's own font, known only once
  // the box exists.
  box->setText(BreakAtPhrases(box->text(), QFontMetrics(box->font()), UnwrappedTextWidth(parent)));
  // A box belongs to its window, as the original's boxes belong to the main window: the
  // program's other windows (the tray icon's menu above all) keep working meanwhile.
  if (parent != nullptr) box->setWindowModality(Qt::WindowModal);
  // The default button answers Enter, the escape button answers Esc and closing the window. Each
  // escape button here matches RefusingAnswer; keep the two in step.
  switch (buttons) {
    case MsgButtons::Ok:
      box->setStandardButtons(QMessageBox::Ok);
      box->setDefaultButton(QMessageBox::Ok);
      box->setEscapeButton(QMessageBox::Ok);
      break;
    case MsgButtons::OkCancel:
      box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      box->setDefaultButton(QMessageBox::Ok);
      box->setEscapeButton(QMessageBox::Cancel);
      break;
    case MsgButtons::YesNo:
      box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box->setDefaultButton(QMessageBox::Yes);
      box->setEscapeButton(QMessageBox::No);
      break;
    case MsgButtons::RetryCancel:
      box->setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
      box->setDefaultButton(QMessageBox::Retry);
      box->setEscapeButton(QMessageBox::Cancel);
      break;
  }
  // Words only on the buttons: the style's stock pictures beside "OK" and "キャンセル" add
  // nothing and look out of place next to the program's own pictures.
  for (QAbstractButton* button : box->buttons()) button->setIcon(QIcon());
  return box;
}

// `clickedButton` is what exec() returned, a standard button's value. Anything else counts as
// refusing, for example No for a Yes/No box.
MsgAnswer QtMessageBoxes::AnswerFor(int clickedButton, MsgButtons buttons) {
  switch (clickedButton) {
    case QMessageBox::Ok:
      return MsgAnswer::Ok;
    case QMessageBox::Yes:
      return MsgAnswer::Yes;
    case QMessageBox::No:
      return MsgAnswer::No;
    case QMessageBox::Cancel:
      return MsgAnswer::Cancel;
    case QMessageBox::Retry:
      return MsgAnswer::Retry;
    default:
      return RefusingAnswer(buttons);
  }
}

MsgAnswer QtMessageBoxes::Show(QWidget* parent, StringId stringId, MsgButtons buttons,
                               MsgIcon icon) {
  // The text is looked up on the calling thread; only the finished string goes to the UI thread.
  return ShowOnUiThread(parent, ToQString(LoadString(stringId)), buttons, icon);
}

MsgAnswer QtMessageBoxes::ShowFormatted(QWidget* parent, StringId stringId,
                                        const std::vector<std::string>& args, MsgButtons buttons,
                                        MsgIcon icon) {
  return ShowOnUiThread(parent, QString::fromStdString(FormatString(stringId, args)), buttons,
                        icon);
}

void ScriptedMessageBoxes::QueueAnswer(MsgAnswer answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}

// The parent is ignored, so tests may pass null.
MsgAnswer ScriptedMessageBoxes::Show(QWidget*, StringId stringId, MsgButtons buttons,
                                     MsgIcon icon) {
  return Record({stringId, buttons, icon, {}, std::string(LoadString(stringId))});
}

MsgAnswer ScriptedMessageBoxes::ShowFormatted(QWidget*, StringId stringId,
                                              const std::vector<std::string>& args,
                                              MsgButtons buttons, MsgIcon icon) {
  return Record({stringId, buttons, icon, args, FormatString(stringId, args)});
}

// Replaces the earlier callback; an empty function turns it off.
void ScriptedMessageBoxes::OnShow(std::function<void(const Shown&)> callback) {
  std::lock_guard lock(mutex_);
  onShow_ = std::move(callback);
}

// The order matters: the box is recorded first, so the callback already finds it in ShownBoxes,
// and the answer is taken last, so the callback can still queue the answer for this very box.
MsgAnswer ScriptedMessageBoxes::Record(const Shown& shown) {
  std::function<void(const Shown&)> onShow;
  {
    std::lock_guard lock(mutex_);
    shown_.push_back(shown);
    // Copied so it can run after the lock is released. The mutex is not recursive, and a callback
    // that calls QueueAnswer or ShownIds under it would deadlock.
    onShow = onShow_;
  }
  if (onShow) onShow(shown);
  std::lock_guard lock(mutex_);
  if (!answers_.empty()) {
    // Answers leave in the order they were queued and are returned as they are, whichever buttons
    // the box has.
    const MsgAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  return RefusingAnswer(shown.buttons);
}

// In the order shown, with repeated boxes repeated. The result is a copy, so later boxes do not
// change it.
std::vector<int> ScriptedMessageBoxes::ShownIds() const {
  std::lock_guard lock(mutex_);
  std::vector<int> ids;
  for (const Shown& s : shown_) ids.push_back(s.stringId);
  return ids;
}

std::vector<ScriptedMessageBoxes::Shown> ScriptedMessageBoxes::ShownBoxes() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

// Above zero at the end of a test, it means fewer boxes opened than answers were queued.
size_t ScriptedMessageBoxes::PendingAnswers() const {
  std::lock_guard lock(mutex_);
  return answers_.size();
}

}  // namespace korvo
