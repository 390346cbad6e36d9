#include "app/save_and_exit.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "app/tray_presenter.h"
#include "platform/message_box.h"
#include "res/string_ids.h"
#include "res/strings.h"
#include "settings/key_store.h"

namespace korvo {

SaveAndExit::SaveAndExit(QWidget& window, const SettingsFiles& files, AppSettings& settings,
                         MessageBoxes* messages, TrayPresenter& tray,
                         std::function<QPoint()> windowPos, const std::atomic<bool>& windowGoing)
    : window_(window),
      files_(files),
      settings_(settings),
      messages_(messages),
      tray_(tray),
      windowPos_(std::move(windowPos)),
      windowGoing_(windowGoing) {}

SaveResult SaveAndExit::SaveNow() {
  const SaveResult saved = SaveSettings(files_, settings_);
  // The password went into the file unless it was the trouble itself.
  if (saved || saved.problem == SaveProblem::ValueRefused) passwordUnsaved_ = false;
  if (saved) lastDesktopFailure_.clear();
  return saved;
}

SaveResult SaveAndExit::SaveAtEnd() {
  const QPoint pos = windowPos_();
  settings_.window_pos_x = pos.x();
  settings_.window_pos_y = pos.y();
  // The stored password is sealed again with the key from the keyring. A keyring that does
  // not answer at once must not keep the desktop waiting for the program to end: the
  // password then keeps its stored form and every other value is still written.
  const int usual = KeyringCallTimeout();
  SetKeyringCallTimeout(std::min(usual, kEndKeyringTimeoutMs));
  const SaveResult saved = SaveNow();
  SetKeyringCallTimeout(usual);
  return saved;
}

bool SaveAndExit::SavedEnough(const SaveResult& result) const {
  // A password that could not be sealed again keeps its stored form: when it is the one the
  // file holds already (a keyring slow to answer at the end), nothing is lost.
  return result || (result.problem == SaveProblem::PasswordNotProtected && !passwordUnsaved_);
}

bool SaveAndExit::OfferToSaveAgain(const SaveResult& result, SaveMoment moment) {
  // Straight to the boxes: at the end, where no other box is shown any more, this one still
  // comes before the window goes.
  if (IsRefusedValue(result)) {
    messages_->Show(&window_, kMsgValueRefused, MsgButtons::Ok, MsgIcon::Error);
    return false;  // the same value would be refused again
  }
  const FilledMessage message = SaveFailureMessage(result, moment);
  return messages_->ShowFormatted(&window_, message.stringId, message.args, MsgButtons::RetryCancel,
                                  MsgIcon::Error) == MsgAnswer::Retry;
}

void SaveAndExit::TellOnDesktop(const SaveResult& result) {
  std::string text;
  if (IsRefusedValue(result)) {
    text = std::string(LoadString(kMsgValueRefused));
  } else {
    const FilledMessage message = SaveFailureMessage(result, SaveMoment::Unattended);
    text = FormatString(message.stringId, message.args);
  }
  // The session end and the signal after it would tell the same twice.
  if (text == lastDesktopFailure_) return;
  lastDesktopFailure_ = text;
  tray_.Notify(QString::fromStdString(text));
}

bool SaveAndExit::SaveWhileRunning() {
  SaveResult saved = SaveNow();
  while (!SavedEnough(saved) && !windowGoing_.load() &&
         OfferToSaveAgain(saved, SaveMoment::Running)) {
    saved = SaveNow();
  }
  return SavedEnough(saved);
}

bool SaveAndExit::End() {
  ending_ = true;
  // Dialogs and boxes are modal to the window only, so the end can be asked for (the tray
  // menu, a signal) while one is open; nobody is left to answer them.
  CloseOpenDialogs();
  // The settings are saved while the window is still there to say what failed.
  if (endSaving_) {
    // Asked to end again while the box of the first end waits (a signal, the standby tick):
    // that end goes on; a signal means nobody may answer its box.
    return false;
  }
  if (!loaded_ || endSaved_) return true;
  endSaving_ = true;
  SaveResult saved = SaveAtEnd();
  if (!SavedEnough(saved)) {
    if (unattended_) {
      TellOnDesktop(saved);
    } else {
      while (!SavedEnough(saved) && !unattended_ && OfferToSaveAgain(saved, SaveMoment::Exit)) {
        saved = SaveAtEnd();
      }
    }
  }
  endSaving_ = false;
  endSaved_ = true;
  return true;
}

void SaveAndExit::SaveAtSessionEnd() {
  if (!loaded_) return;
  const SaveResult saved = SaveAtEnd();
  if (!SavedEnough(saved)) TellOnDesktop(saved);
}

void SaveAndExit::SaveAtWindowEnd() {
  if (!loaded_ || endSaved_) return;
  const SaveResult saved = SaveAtEnd();
  if (!SavedEnough(saved)) TellOnDesktop(saved);
}

void SaveAndExit::CloseOpenDialogs() {
  // Innermost first; bounded, in case one will not close.
  for (int i = 0; i < 8; ++i) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == &window_) return;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
  }
}

}  // namespace korvo
