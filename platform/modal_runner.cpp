#include "platform/modal_runner.h"

#include <QDialog>

namespace korvo {

int QtModalRunner::RunModal(QDialog& dialog) {
  // Modal to the window it belongs to only: the tray icon and its menu keep
  // working while a dialog is open. A dialog without a parent blocks the whole program.
  if (dialog.parentWidget() != nullptr) dialog.setWindowModality(Qt::WindowModal);
  return dialog.exec();
}

void ScriptedModalRunner::QueueScript(Script script) {
  scripts_.push_back(std::move(script));
}

int ScriptedModalRunner::RunModal(QDialog& dialog) {
  runs_.push_back(dialog.objectName().isEmpty()
                      ? QString::fromLatin1(dialog.metaObject()->className())
                      : dialog.objectName());
  dialog.setResult(QDialog::Rejected);
  // Shown as exec() would show it, modal to its window as QtModalRunner makes it, so the
  // dialog's own set-up on showing runs; no event loop.
  if (dialog.parentWidget() != nullptr) dialog.setWindowModality(Qt::WindowModal);
  dialog.show();
  if (!scripts_.empty()) {
    Script script = std::move(scripts_.front());
    scripts_.pop_front();
    if (script) script(dialog);
  }
  if (dialog.isVisible()) dialog.reject();
  return dialog.result();
}

}  // namespace korvo
