// What the main window tells when something went wrong that the user can act on: a stored
// administrator password that cannot be opened, and a router name that led outside the local
// network, so nothing was sent. A save that failed is told by app/save_and_exit.cpp.
#include "app/main_window.h"
#include "platform/message_box.h"
#include "res/string_ids.h"

namespace korvo {

void MainWindow::TellKeyProblem() {
  const AppSettings& settings = controller_->settings();
  if (settings.rtPwKeyProblem == KeyProblem::None || keyProblemTold_) return;
  keyProblemTold_ = true;
  const FilledMessage message = KeyProblemMessage(settings.rtPwKeyProblem, settings.rtPwKeyPlace,
                                                  services_.settingsFiles.profilePath);
  // Posted: start-up (the layout, the first poll) does not wait for the answer.
  PostToUi([this, message] { ShowFilled(message, MsgButtons::Ok, MsgIcon::Warning); });
}

void MainWindow::OnRunEnded(WorkerOperation operation, LinkResult result,
                            const LinkFailure& failure) {
  // The run's result is on the screen at once: a change waits for its settle time only while
  // a run may still take it back.
  paints_.PaintNow();
  if (!notLocalMessageDue_.RunEnded(operation, result, failure)) return;
  ShowFilled(NotLocalMessage(failure), MsgButtons::Ok, MsgIcon::Warning);
}

MsgAnswer MainWindow::ShowFilled(const FilledMessage& message, MsgButtons buttons, MsgIcon icon) {
  // Once the end is under way no box holds it up.
  if (saveAndExit_.ending() || destroying_.load()) {
    return buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::Cancel;
  }
  return services_.messages->ShowFormatted(this, message.stringId, message.args, buttons, icon);
}

}  // namespace korvo
