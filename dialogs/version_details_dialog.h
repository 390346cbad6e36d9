// The version details behind the About dialog: the licence notices of the libraries and
// fonts the program uses, in a read-only text.
#pragma once

#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/dialog_base.h"

namespace korvo {

class VersionDetailsDialog : public DialogBase {
  Q_OBJECT

 public:
  enum : int { IDC_TEXT = 1011 };

  explicit VersionDetailsDialog(QWidget* parent = nullptr);
  ~VersionDetailsDialog() override;

  // Lays out the controls and fills the text. Runs once, when the dialog is first shown.
  bool OnInitDialog();
  // OK centred 5 pixels above the bottom edge; the text 10 pixels in from the edges, with
  // 50 pixels below it for the button.
  void Layout();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;  // OnSize

 private:
  QPushButton okButton_;
  QPlainTextEdit text_;
  bool initialised_ = false;
};

}  // namespace korvo
