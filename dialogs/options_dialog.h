// The settings dialog: the fixed user ID, the router's login password, its address, the
// language of the program (which the next start uses) and whether a new router is accepted. It
// edits the record its caller hands in; saving it and setting the router's password are the
// caller's work. One dialog serves ordinary editing, the first administrator password
// (`setupMode`) and re-entering a refused password (`retryMode`).
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "dialogs/password_edit.h"
#include "platform/dialog_base.h"
#include "settings/app_settings.h"

namespace korvo {

class MessageBoxes;

class OptionsDialog : public DialogBase {
  Q_OBJECT

 public:
  // Controls of template 153.
  enum : int {
    IDC_PASSWORD = 1011,
    IDC_ADDRESS = 1012,
    IDC_USER_ID = 1013,
    IDC_ADDRESS_LABEL = 1020,
    IDC_LANGUAGE = 1021,  // the language list, below the template's rows
    // Not of the template: after the router was replaced, the next device that answers as
    // the router is remembered beside the routers known (record.accept_new_router).
    IDC_ACCEPT_NEW_ROUTER = 1030,
  };

  // `messages` asks whether a changed router address is meant.
  OptionsDialog(AppSettings& record, QWidget* parent, bool setup, bool retry,
                MessageBoxes& messages);
  ~OptionsDialog() override;

  // Fills the controls and sets enabling and focus by the two modes. Runs once, when the
  // dialog is first shown. Returns true where the dialog's default focus (OK) is used.
  bool OnInitDialog();
  // OK and Enter: confirms a changed address, then writes password, address and language
  // into the record and ends the dialog. On No to the question the dialog stays open. A
  // language picked that differs from the one in use is told to come with the next start.
  void OnOK();
  // Selects the whole password whenever its field gets the focus.
  void OnSetFocusPassword();

  // An accept from anywhere (a script, the default button) goes through OnOK.
  void accept() override;

  AppSettings& settings;
  const AppSettings settingsAtOpen;
  const bool setupMode;
  const bool retryMode;
  SecretString password;
  PasswordEdit passwordEdit;
  QLineEdit addressEdit;
  // "Same as the desktop", 日本語, English: the values "", "ja" and "en" of app_language.
  QComboBox languageList;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Control texts <-> members.
  void UpdateData(bool saveAndValidate);

  MessageBoxes& messages_;
  QPushButton okButton_;
  QPushButton cancelButton_;
  QLabel userLabel_;
  QLineEdit userEdit_;
  QLabel passwordLabel_;
  QLabel addressLabel_;
  QLabel languageLabel_;
  QCheckBox acceptRouter_;
  bool initialised_ = false;
};

}  // namespace korvo
