// The password field of the options dialog. Every character the edit accepts can be typed;
// it reports when it gets the focus so the dialog can select the whole password. The password
// goes in and out as a SecretString, and the field's own text is wiped when it is destroyed.
#pragma once

#include <QLineEdit>
#include <QString>

#include "base/secret_string.h"

namespace korvo {

class PasswordEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit PasswordEdit(QWidget* parent = nullptr);
  ~PasswordEdit() override;

  // The typed password as UTF-8; the UTF-8 copy the reading made is wiped.
  SecretString secretText() const;
  // Shows `password`; the field holds the only UTF-16 copy.
  void setSecretText(const SecretString& password);
  // Empties the field and its undo history and overwrites the text it held, where the field
  // held the last reference to it (a copy taken with text() and still kept is its holder's).
  void wipe();

 signals:
  void focusGained();

 protected:
  void focusInEvent(QFocusEvent* event) override;
};

// Overwrites `text` with zeros and empties it, where `text` is the only holder of its bytes;
// a shared text is only let go of. Returns whether the bytes were overwritten.
bool WipeText(QString& text);

}  // namespace korvo
