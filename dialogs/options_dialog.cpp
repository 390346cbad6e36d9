#include "dialogs/options_dialog.h"

#include <QKeyEvent>
#include <QShowEvent>
#include <algorithm>

#include "platform/fonts.h"
#include "platform/message_box.h"
#include "platform/ui_text.h"
#include "res/string_ids.h"
#include "res/strings.h"

namespace korvo {
OptionsDialog::OptionsDialog(AppSettings& record, QWidget* parent, bool setup, bool retry,
                             MessageBoxes& messages)
    : DialogBase(parent),
      settings(record),
      settingsAtOpen(record),
      setupMode(setup),
      retryMode(retry),
      passwordEdit(this),
      addressEdit(this),
      languageList(this),
      messages_(messages),
      okButton_(QStringLiteral("OK"), this),
      cancelButton_(Text(kOptionsCancel), this),
      userLabel_(Text(kOptionsUser), this),
      userEdit_(this),
      passwordLabel_(Text(kOptionsPassword), this),
      addressLabel_(Text(kOptionsAddress), this),
      languageLabel_(Text(kOptionsLanguage), this),
      acceptRouter_(Text(kOptionsAcceptNewRouter), this) {
  setObjectName(QStringLiteral("OptionsDialog"));
  setWindowTitle(Text(kOptionsTitle));
  // Modal frame, caption and close box; nothing to resize or maximise.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFont(ProgramFont("MS Shell Dlg", 11));
  SetBaseUnits(BaseUnits(TemplateMetricsFont("MS Shell Dlg", 11)));

  struct Place {
    QWidget* control;
    QRect units;
    const char* name;
  };
  const Place places[] = {
      // The template's buttons, a row lower for the language's row.
      {&okButton_, {155, 87, 50, 14}, "okButton"},
      {&cancelButton_, {211, 87, 50, 14}, "cancelButton"},
      {&userLabel_, {7, 18, 62, 10}, "userLabel"},
      {&userEdit_, {74, 15, 187, 12}, "userEdit"},
      {&passwordLabel_, {7, 36, 62, 10}, "passwordLabel"},
      {&passwordEdit, {74, 33, 187, 12}, "passwordEdit"},
      {&addressLabel_, {7, 53, 62, 10}, "addressLabel"},
      {&addressEdit, {74, 51, 187, 12}, "addressEdit"},
      {&languageLabel_, {7, 71, 62, 10}, "languageLabel"},
      {&languageList, {74, 69, 187, 12}, "languageList"},
      // Beside the buttons, where the template leaves room.
      {&acceptRouter_, {7, 89, 140, 10}, "acceptRouterCheck"},
  };
  for (const Place& place : places) {
    place.control->setGeometry(MapDialogRect(place.units));
    place.control->setObjectName(QLatin1String(place.name));
  }
  QSize size = MapDialogRect(QRect(0, 0, 268, 108)).size();

  // The labels' column grows when the font's labels are wider than the template allows;
  // everything to its right moves over, so no label is cut.
  int extra = 0;
  for (QLabel* label : {&userLabel_, &passwordLabel_, &addressLabel_, &languageLabel_}) {
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    extra = std::max(extra, label->sizeHint().width() - label->width());
  }
  if (extra > 0) {
    for (QLabel* label : {&userLabel_, &passwordLabel_, &addressLabel_, &languageLabel_}) {
      label->resize(label->width() + extra, label->height());
    }
    for (QWidget* right : std::initializer_list<QWidget*>{
             &userEdit_, &passwordEdit, &addressEdit, &languageList, &okButton_, &cancelButton_}) {
      right->move(right->x() + extra, right->y());
    }
    size.rwidth() += extra;
  }
  setFixedSize(size);
  // Each label names its edit for screen readers (the labels have no mnemonics to give).
  userLabel_.setBuddy(&userEdit_);
  passwordLabel_.setBuddy(&passwordEdit);
  addressLabel_.setBuddy(&addressEdit);
  languageLabel_.setBuddy(&languageList);
  // Each language by its own name; the first follows the desktop's.
  languageList.addItem(Text(kOptionsFollowDesktop), QString());
  for (Language language : {Language::Japanese, Language::English}) {
    languageList.addItem(ToQString(LanguageAutonym(language)), ToQString(LanguageCode(language)));
  }
  userEdit_.setEnabled(false);
  addressLabel_.hide();  // hidden in the template; OnInitDialog shows the row
  addressEdit.hide();

  okButton_.setDefault(true);
  connect(&okButton_, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(&cancelButton_, &QPushButton::clicked, this, [this] { reject(); });
  connect(&passwordEdit, &PasswordEdit::focusGained, this, [this] { OnSetFocusPassword(); });

  // Template order: OK first, so it is the first tab stop.
  setTabOrder(&okButton_, &cancelButton_);
  setTabOrder(&cancelButton_, &userEdit_);
  setTabOrder(&userEdit_, &passwordEdit);
  setTabOrder(&passwordEdit, &addressEdit);
  setTabOrder(&addressEdit, &languageList);
  setTabOrder(&languageList, &acceptRouter_);

  SetDlgItem(1, &okButton_);
  SetDlgItem(2, &cancelButton_);
  SetDlgItem(IDC_USER_ID, &userEdit_);
  SetDlgItem(IDC_PASSWORD, &passwordEdit);
  SetDlgItem(IDC_ADDRESS_LABEL, &addressLabel_);
  SetDlgItem(IDC_ADDRESS, &addressEdit);
  SetDlgItem(IDC_LANGUAGE, &languageList);
  SetDlgItem(IDC_ACCEPT_NEW_ROUTER, &acceptRouter_);
}

OptionsDialog::~OptionsDialog() = default;

void OptionsDialog::UpdateData(bool saveAndValidate) {
  if (saveAndValidate) {
    password = passwordEdit.secretText();
  } else {
    passwordEdit.setSecretText(password);
  }
}

bool OptionsDialog::OnInitDialog() {
  userEdit_.setText(QStringLiteral("admin"));
  password = settings.connect_rt_pw;
  UpdateData(false);
  addressEdit.setText(ToQString(settings.connect_domain));
  addressLabel_.show();
  addressEdit.show();
  // A value the dialog does not offer reads as following the desktop, as the start reads it.
  languageList.setCurrentIndex(
      std::max(0, languageList.findData(ToQString(settings.app_language))));

  acceptRouter_.setChecked(settings.accept_new_router);
  // The first password goes to the router that asks for it; there is nothing to accept.
  acceptRouter_.setEnabled(!setupMode);
  QWidget* focus = nullptr;
  if (setupMode) {
    passwordEdit.setEnabled(true);
    addressEdit.setEnabled(false);
    focus = &passwordEdit;
  } else if (retryMode) {
    passwordEdit.setEnabled(true);
    addressEdit.setEnabled(true);
  } else if (!settings.connect_rt_pw.empty()) {
    passwordEdit.setEnabled(false);
    addressEdit.setEnabled(true);
    focus = &addressEdit;
  } else {
    passwordEdit.setEnabled(true);
    addressEdit.setEnabled(true);
  }
  UpdateData(false);
  if (focus != nullptr) {
    focus->setFocus(Qt::OtherFocusReason);
    return false;
  }
  okButton_.setFocus(Qt::OtherFocusReason);
  return true;
}

void OptionsDialog::OnOK() {
  std::string address = addressEdit.text().toStdString();
  UpdateData(true);
  if (address.empty()) address = std::string(LoadString(kDefaultHost));
  if (address != settingsAtOpen.connect_domain &&
      messages_.Show(this, kAskChangeAddress, MsgButtons::YesNo, MsgIcon::Question) !=
          MsgAnswer::Yes) {
    return;
  }
  UpdateData(true);
  settings.connect_rt_pw = password;
  settings.connect_domain = address;
  settings.accept_new_router = acceptRouter_.isChecked();
  const std::string language = languageList.currentData().toString().toStdString();
  const int atOpen = std::max(0, languageList.findData(ToQString(settingsAtOpen.app_language)));
  if (languageList.currentIndex() != atOpen) {
    settings.app_language = language;
    if (ChooseLanguage(std::nullopt, language, LocaleVariables::FromProcess()) !=
        CurrentLanguage()) {
      messages_.Show(this, kMsgLanguageNextStart, MsgButtons::Ok, MsgIcon::Information);
    }
  }
  DialogBase::accept();
}

void OptionsDialog::OnSetFocusPassword() {
  // Also puts the caret at the end, which scrolls it into view.
  passwordEdit.selectAll();
}

void OptionsDialog::accept() {
  OnOK();
}

void OptionsDialog::showEvent(QShowEvent* event) {
  if (!initialised_) {
    initialised_ = true;
    OnInitDialog();
  }
  DialogBase::showEvent(event);
}

void OptionsDialog::keyPressEvent(QKeyEvent* event) {
  // Escape does not close this dialog; only Cancel and the close box do.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  DialogBase::keyPressEvent(event);
}

}  // namespace korvo
