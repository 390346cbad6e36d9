/*
 * Creates each dialog on the heap and gives the caller ownership; the message and modal services
 * are passed on by reference, so they must outlive this factory.
 */
#include "app/program_dialogs.h"

#include "dialogs/about_dlg.h"
#include "dialogs/option_dlg.h"

namespace korvo {

std::unique_ptr<QDialog> ProgramDialogs::CreateOptionsDialog(QWidget* parent, AppSettings& record,
                                                             bool setupMode, bool retryMode) {
  return std::make_unique<COptionDlg>(record, parent, setupMode, retryMode, messages_);
}

std::unique_ptr<QDialog> ProgramDialogs::CreateAboutDialog(QWidget* parent) {
  return std::make_unique<CAboutDlg>(modal_, parent);
}

}  // namespace korvo
