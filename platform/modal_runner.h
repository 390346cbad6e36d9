// Modal runs of dialogs, behind an interface so tests never enter a nested event loop.
#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <vector>

class QDialog;

namespace korvo {

class ModalRunner {
 public:
  virtual ~ModalRunner() = default;
  // Runs `dialog` modally (to its parent window only, when it has one); returns its result
  // (QDialog::Accepted or QDialog::Rejected).
  virtual int RunModal(QDialog& dialog) = 0;
};

class QtModalRunner : public ModalRunner {
 public:
  int RunModal(QDialog& dialog) override;
};

// Shows the dialog, hands it to the next queued script (which may fill fields and then
// accept() or reject()) and returns its result. A dialog the script leaves open, or a run
// with no script queued, is rejected, as if the user closed it.
class ScriptedModalRunner : public ModalRunner {
 public:
  using Script = std::function<void(QDialog&)>;

  void QueueScript(Script script);
  int RunModal(QDialog& dialog) override;

  // Object names (or class names when unnamed) of the dialogs run, in order.
  const std::vector<QString>& Runs() const { return runs_; }

 private:
  std::deque<Script> scripts_;
  std::vector<QString> runs_;
};

}  // namespace korvo
