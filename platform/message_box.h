// Message boxes with string-table texts, behind an interface so tests answer them.
#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "res/message_kinds.h"
#include "res/string_ids.h"

class QCoreApplication;
class QFontMetrics;
class QMessageBox;
class QWidget;

namespace korvo {

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Shows the text of string `stringId` modally (to `parent` only, when there is one) and
  // returns the answer.
  virtual MsgAnswer Show(QWidget* parent, StringId stringId, MsgButtons buttons, MsgIcon icon) = 0;
  // The same with each "%s" of the string filled by the next of `args` (res/strings.h
  // FormatString): for messages that name a file, a host or a cause.
  virtual MsgAnswer ShowFormatted(QWidget* parent, StringId stringId,
                                  const std::vector<std::string>& args, MsgButtons buttons,
                                  MsgIcon icon) = 0;
};

// The caption of every message box: the application name, or the program file's base name.
QString MessageCaption();

// `text` with each line wider than `width` pixels in `metrics` broken after its sentence ends
// (。？！), and a part still too wide after its commas (、): Japanese has no spaces, and a
// box that wraps on its own may cut a phrase anywhere ("実行 / しますか？").
QString BreakAtPhrases(const QString& text, const QFontMetrics& metrics, int width);

// Loads Qt's own Japanese translation (qtbase_ja) so standard buttons read in Japanese.
// Returns false when the translation is not installed.
bool InstallJapaneseTranslation(QCoreApplication& app);

class QtMessageBoxes : public MessageBoxes {
 public:
  // Runs on the UI thread; a call from another thread waits for the box shown there.
  MsgAnswer Show(QWidget* parent, StringId stringId, MsgButtons buttons, MsgIcon icon) override;
  MsgAnswer ShowFormatted(QWidget* parent, StringId stringId, const std::vector<std::string>& args,
                          MsgButtons buttons, MsgIcon icon) override;

  // The box Show runs, not yet shown: text, caption, icon, buttons, default and escape button.
  static std::unique_ptr<QMessageBox> Build(QWidget* parent, StringId stringId, MsgButtons buttons,
                                            MsgIcon icon);
  // The same with a text of the caller's.
  static std::unique_ptr<QMessageBox> BuildText(QWidget* parent, const QString& text,
                                                MsgButtons buttons, MsgIcon icon);
  // The answer for the button the box ended with.
  static MsgAnswer AnswerFor(int clickedButton, MsgButtons buttons);
};

// Answers from a queue and records every box. With the queue empty it answers the refusing
// choice (Cancel, No) or Ok for a box that has nothing else. Safe from any thread.
class ScriptedMessageBoxes : public MessageBoxes {
 public:
  struct Shown {
    StringId stringId;
    MsgButtons buttons;
    MsgIcon icon;
    std::vector<std::string> args;  // for ShowFormatted
    std::string text;               // as the box would read
  };

  void QueueAnswer(MsgAnswer answer);
  MsgAnswer Show(QWidget* parent, StringId stringId, MsgButtons buttons, MsgIcon icon) override;
  MsgAnswer ShowFormatted(QWidget* parent, StringId stringId, const std::vector<std::string>& args,
                          MsgButtons buttons, MsgIcon icon) override;
  // Runs as each box "opens", before it is answered (on the caller's thread, no lock held):
  // for tests that look at what is on screen while a box waits.
  void OnShow(std::function<void(const Shown&)> callback);

  std::vector<int> ShownIds() const;
  std::vector<Shown> ShownBoxes() const;
  size_t PendingAnswers() const;

 private:
  mutable std::mutex mutex_;
  MsgAnswer Record(const Shown& shown);

  std::deque<MsgAnswer> answers_;
  std::vector<Shown> shown_;
  std::function<void(const Shown&)> onShow_;
};

}  // namespace korvo
