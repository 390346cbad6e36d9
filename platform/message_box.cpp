#include "platform/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTranslator>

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

MsgAnswer ShowOnThisThread(QWidget* parent, int stringId, MsgButtons buttons, MsgIcon icon) {
  std::unique_ptr<QMessageBox> box = QtMessageBoxes::Build(parent, stringId, buttons, icon);
  return QtMessageBoxes::AnswerFor(box->exec(), buttons);
}

}  // namespace

QString MessageCaption() {
  QString name = QCoreApplication::applicationName();
  if (name.isEmpty()) name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  return name;
}

bool InstallJapaneseTranslation(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_ja"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

std::unique_ptr<QMessageBox> QtMessageBoxes::Build(QWidget* parent, int stringId,
                                                   MsgButtons buttons, MsgIcon icon) {
  const std::string_view text = LoadString(stringId);
  auto box = std::make_unique<QMessageBox>(
      ToQtIcon(buttons, icon), MessageCaption(),
      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::NoButton,
      parent);
  // The string table holds plain text with line breaks, never markup.
  box->setTextFormat(Qt::PlainText);
  // A box belongs to its window, as the original's boxes belong to the main window: the
  // program's other windows (the notification icon's menu above all) keep working meanwhile.
  if (parent != nullptr) box->setWindowModality(Qt::WindowModal);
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
  }
  // Words only on the buttons: the style's stock pictures beside "OK" and "キャンセル" add
  // nothing and look out of place next to the program's own pictures.
  for (QAbstractButton* button : box->buttons()) button->setIcon(QIcon());
  return box;
}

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
    default:
      // Closed some other way: the refusing answer, or Ok when there is nothing else.
      if (buttons == MsgButtons::Ok) return MsgAnswer::Ok;
      return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Cancel;
  }
}

MsgAnswer QtMessageBoxes::Show(QWidget* parent, int stringId, MsgButtons buttons, MsgIcon icon) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    return ShowOnThisThread(parent, stringId, buttons, icon);
  }
  // Widgets live on the UI thread only: show the box there and wait for the answer.
  MsgAnswer answer = buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::Cancel;
  QPointer<QWidget> guardedParent(parent);
  QMetaObject::invokeMethod(
      app, [&] { answer = ShowOnThisThread(guardedParent.data(), stringId, buttons, icon); },
      Qt::BlockingQueuedConnection);
  return answer;
}

void ScriptedMessageBoxes::QueueAnswer(MsgAnswer answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}

MsgAnswer ScriptedMessageBoxes::Show(QWidget*, int stringId, MsgButtons buttons, MsgIcon icon) {
  std::lock_guard lock(mutex_);
  shown_.push_back({stringId, buttons, icon});
  if (!answers_.empty()) {
    const MsgAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  switch (buttons) {
    case MsgButtons::Ok:
      return MsgAnswer::Ok;
    case MsgButtons::OkCancel:
      return MsgAnswer::Cancel;
    case MsgButtons::YesNo:
      return MsgAnswer::No;
  }
  return MsgAnswer::Cancel;
}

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

size_t ScriptedMessageBoxes::PendingAnswers() const {
  std::lock_guard lock(mutex_);
  return answers_.size();
}

}  // namespace korvo
