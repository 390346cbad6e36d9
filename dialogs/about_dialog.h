// The About dialog: product name and version, the maker's copyright, the product logo and
// the "詳細..." link to the version details.
#pragma once

#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <string_view>

#include "dialogs/link_label.h"
#include "platform/dialog_base.h"

namespace korvo {

class ModalRunner;

// The product name and version as the About dialog and --version show them.
inline constexpr std::string_view kVersionText = "Korvo WiMAX Tool Version " KORVO_VERSION;

class AboutDialog : public DialogBase {
  Q_OBJECT

 public:
  enum : int { IDC_VERSION = 1023, IDC_DETAIL_LINK = 1018 };
  // Where the logo is drawn, in client pixels.
  static constexpr QPoint kLogoPos{10, 10};

  // `modal` runs the version detail dialog.
  explicit AboutDialog(ModalRunner& modal, QWidget* parent = nullptr);
  ~AboutDialog() override;

  // The link font and the logo. Runs once, when the dialog is first shown.
  bool OnInitDialog();
  // The link was clicked: the version details, modally.
  void OnDetailClicked();

  QFont linkFont;
  QPixmap logo;  // its pure red background is keyed out

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;  // OnPaint
  void changeEvent(QEvent* event) override;

 private:
  void UpdateLinkColour();

  ModalRunner& modal_;
  QLabel versionLabel_;
  QLabel copyrightLabel_;
  QPushButton okButton_;
  LinkLabel detailLabel_;
  QPixmap scaledLogo_;  // the logo for a screen of another ratio, keyed out
  bool initialised_ = false;
};

}  // namespace korvo
