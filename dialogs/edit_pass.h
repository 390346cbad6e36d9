// The password field of the options dialog. Every character the edit accepts can be typed;
// it reports when it gets the focus so the dialog can select the whole password.
#pragma once

#include <QLineEdit>

namespace korvo {

class CEditPass : public QLineEdit {
  Q_OBJECT

 public:
  explicit CEditPass(QWidget* parent = nullptr);

 signals:
  void focusGained();

 protected:
  void focusInEvent(QFocusEvent* event) override;
};

}  // namespace korvo
