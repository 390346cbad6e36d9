#include "app/program_dialogs.h"

#include "dialogs/about_dialog.h"
#include "dialogs/options_dialog.h"

namespace korvo {

std::unique_ptr<QDialog> ProgramDialogs::CreateOptionsDialog(QWidget* parent, AppSettings& record,
                                                             bool setupMode, bool retryMode) {
  return std::make_unique<OptionsDialog>(record, parent, setupMode, retryMode, messages_);
}

std::unique_ptr<QDialog> ProgramDialogs::CreateAboutDialog(QWidget* parent) {
  return std::make_unique<AboutDialog>(modal_, parent);
}

}  // namespace korvo
