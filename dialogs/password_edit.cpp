#include "dialogs/password_edit.h"

#include <sodium.h>

#include <QByteArray>
#include <QFocusEvent>
#include <string_view>

namespace korvo {

PasswordEdit::PasswordEdit(QWidget* parent) : QLineEdit(parent) {
  setEchoMode(QLineEdit::Password);
}

PasswordEdit::~PasswordEdit() {
  wipe();
}

SecretString PasswordEdit::secretText() const {
  // text() shares the field's buffer: no copy of its own to wipe. The UTF-8 one is fresh, so
  // writing to it touches no other holder's bytes.
  QByteArray utf8 = text().toUtf8();
  SecretString password(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
  if (!utf8.isEmpty()) sodium_memzero(utf8.data(), static_cast<size_t>(utf8.size()));
  return password;
}

void PasswordEdit::setSecretText(const SecretString& password) {
  const std::string_view bytes = password.view();
  setText(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

void PasswordEdit::wipe() {
  QString held = text();
  // setText, unlike clear(), keeps no undo step with the old text.
  setText(QString());
  WipeText(held);
}

void PasswordEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  emit focusGained();
}

bool WipeText(QString& text) {
  if (text.isEmpty() || !text.isDetached()) {
    text = QString();
    return false;
  }
  // The only holder: data() writes in place, it makes no copy.
  sodium_memzero(text.data(), static_cast<size_t>(text.size()) * sizeof(QChar));
  text = QString();
  return true;
}

}  // namespace korvo
