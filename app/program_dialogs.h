// The program's own options and About dialogs for the main window.
#pragma once

#include "app/window_services.h"

namespace korvo {

class MessageBoxes;
class ModalRunner;

class ProgramDialogs : public WindowDialogs {
 public:
  ProgramDialogs(MessageBoxes& messages, ModalRunner& modal) : messages_(messages), modal_(modal) {}

  std::unique_ptr<QDialog> CreateOptionsDialog(QWidget* parent, AppSettings& record, bool setupMode,
                                               bool retryMode) override;
  std::unique_ptr<QDialog> CreateAboutDialog(QWidget* parent) override;

 private:
  MessageBoxes& messages_;
  ModalRunner& modal_;
};

}  // namespace korvo
