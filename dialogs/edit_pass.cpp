/*
 * A masked line edit that emits focusGained once QLineEdit has finished its own focus handling.
 */
#include "dialogs/edit_pass.h"

#include <QFocusEvent>

namespace korvo {

CEditPass::CEditPass(QWidget* parent) : QLineEdit(parent) {
  setEchoMode(QLineEdit::Password);
}

void CEditPass::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  emit focusGained();
}

}  // namespace korvo
