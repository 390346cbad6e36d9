// What the main window tells when something went wrong that the user can act on: a save that
// failed (and the offer to save again), a stored administrator password that cannot be opened,
// and a router name that led outside the local network, so nothing was sent.
#include "app/main_window.h"
#include "platform/message_box.h"
#include "platform/tray_icon.h"
#include "platform/ui_text.h"
#include "res/resource_ids.h"
#include "res/string_ids.h"
#include "res/strings.h"

namespace korvo {
SaveResult MainWindow::SaveNow() {
  const SaveResult saved = SaveSettings(services_.settingsFiles, controller_->settings());
  // The password went into the file unless it was the trouble itself.
  if (saved || saved.problem == SaveProblem::ValueRefused) rtPwUnsaved_ = false;
  if (saved) lastDesktopSaveFailure_.clear();
  return saved;
}

bool MainWindow::SavedEnough(const SaveResult& result) const {
  // A password that could not be sealed again keeps its stored form: when it is the one the
  // file holds already (a keyring slow to answer at the end), nothing is lost.
  return result || (result.problem == SaveProblem::PasswordNotProtected && !rtPwUnsaved_);
}

bool MainWindow::OfferToSaveAgain(const SaveResult& result, SaveMoment moment) {
  // Straight to the boxes: at the end, where no other box is shown any more, this one still
  // comes before the window goes.
  if (IsRefusedValue(result)) {
    services_.messages->Show(this, kMsgValueRefused, MsgButtons::Ok, MsgIcon::Error);
    return false;  // the same value would be refused again
  }
  const FilledMessage message = SaveFailureMessage(result, moment);
  return services_.messages->ShowFormatted(this, message.stringId, message.args,
                                           MsgButtons::RetryCancel,
                                           MsgIcon::Error) == MsgAnswer::Retry;
}

void MainWindow::SendSaveFailureDesktopNotification(const SaveResult& result) {
  std::string text;
  if (IsRefusedValue(result)) {
    text = std::string(LoadString(kMsgValueRefused));
  } else {
    const FilledMessage message = SaveFailureMessage(result, SaveMoment::Unattended);
    text = FormatString(message.stringId, message.args);
  }
  // The session end and the signal after it would tell the same twice.
  if (text == lastDesktopSaveFailure_) return;
  lastDesktopSaveFailure_ = text;
  if (services_.trayIcon != nullptr) {
    services_.trayIcon->ShowDesktopNotification(Text(kProgramName), QString::fromStdString(text));
  }
}

bool MainWindow::SaveWhileRunning() {
  SaveResult saved = SaveNow();
  while (!SavedEnough(saved) && !destroying_.load() &&
         OfferToSaveAgain(saved, SaveMoment::Running)) {
    saved = SaveNow();
  }
  return SavedEnough(saved);
}

bool MainWindow::SaveBeforeEnd() {
  if (endSaving_) {
    // Asked to end again while the box of the first end waits (a signal, the standby tick):
    // that end goes on; a signal means nobody may answer its box.
    return false;
  }
  if (!initialised_ || endSaved_) return true;
  endSaving_ = true;
  SaveResult saved = SaveSettingsAtEnd();
  if (!SavedEnough(saved)) {
    if (unattendedEnd_) {
      SendSaveFailureDesktopNotification(saved);
    } else {
      while (!SavedEnough(saved) && !unattendedEnd_ && OfferToSaveAgain(saved, SaveMoment::Exit)) {
        saved = SaveSettingsAtEnd();
      }
    }
  }
  endSaving_ = false;
  endSaved_ = true;
  return true;
}

void MainWindow::OnEndSignal() {
  unattendedEnd_ = true;
  OnCommand(ID_EXIT);
}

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
  PaintChanges();
  if (!notLocalMessageDue_.RunEnded(operation, result, failure)) return;
  ShowFilled(NotLocalMessage(failure), MsgButtons::Ok, MsgIcon::Warning);
}

MsgAnswer MainWindow::ShowFilled(const FilledMessage& message, MsgButtons buttons, MsgIcon icon) {
  // Once the end is under way no box holds it up.
  if (ending_ || destroying_.load()) {
    return buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::Cancel;
  }
  return services_.messages->ShowFormatted(this, message.stringId, message.args, buttons, icon);
}

}  // namespace korvo
