#include "dialogs/about_dialog.h"

#include <QBitmap>
#include <QPainter>
#include <QShowEvent>

#include "dialogs/version_details_dialog.h"
#include "platform/fonts.h"
#include "platform/modal_runner.h"
#include "platform/palette.h"
#include "platform/ui_text.h"
#include "res/pictures.h"
#include "res/resource_ids.h"
#include "res/string_ids.h"
#include "res/strings.h"

namespace korvo {
namespace {

// The logo without its pure red background.
QPixmap KeyedOut(QPixmap picture) {
  if (!picture.isNull()) {
    picture.setMask(picture.createMaskFromColor(QColor(255, 0, 0), Qt::MaskInColor));
  }
  return picture;
}

}  // namespace

AboutDialog::AboutDialog(ModalRunner& modal, QWidget* parent)
    : DialogBase(parent),
      modal_(modal),
      versionLabel_(
          QString::fromUtf8(kVersionText.data(), static_cast<qsizetype>(kVersionText.size())),
          this),
      copyrightLabel_(QStringLiteral("Copyright (C) Pellmont Co., Ltd.\n"
                                     "All rights reserved."),
                      this),
      okButton_(QStringLiteral("OK"), this),
      detailLabel_(Text(kAboutDetails), this) {
  setObjectName(QStringLiteral("AboutDialog"));
  setWindowTitle(Text(kAboutTitle));
  // Modal frame, caption and close box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFont(ProgramFont("MS UI Gothic", 12));
  SetBaseUnits(BaseUnits(TemplateMetricsFont("MS UI Gothic", 12)));

  struct Place {
    QWidget* control;
    QRect units;
    const char* name;
  };
  const Place places[] = {
      {&versionLabel_, {61, 10, 119, 8}, "versionLabel"},
      {&copyrightLabel_, {61, 26, 170, 18}, "copyrightLabel"},
      {&okButton_, {192, 7, 50, 16}, "okButton"},
      {&detailLabel_, {214, 47, 28, 11}, "detailLabel"},
  };
  for (const Place& place : places) {
    place.control->setGeometry(MapDialogRect(place.units));
    place.control->setObjectName(QLatin1String(place.name));
  }
  setFixedSize(MapDialogRect(QRect(0, 0, 249, 65)).size());

  for (QLabel* label :
       std::initializer_list<QLabel*>{&versionLabel_, &copyrightLabel_, &detailLabel_}) {
    label->setTextFormat(Qt::PlainText);  // no markup, no mnemonic
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  okButton_.setDefault(true);
  connect(&okButton_, &QPushButton::clicked, this, [this] { accept(); });

  // The link: blue, the hand cursor over it, a click opens the details. Shown, so the
  // licence notices can be read.
  UpdateLinkColour();
  detailLabel_.setCursor(LoadCursor(IDC_HAND_CURSOR));
  // Also from the keyboard (it follows OK in the tab order) and for screen readers.
  connect(&detailLabel_, &LinkLabel::activated, this, [this] { OnDetailClicked(); });

  SetDlgItem(1, &okButton_);
  SetDlgItem(IDC_VERSION, &versionLabel_);
  SetDlgItem(IDC_DETAIL_LINK, &detailLabel_);
}

AboutDialog::~AboutDialog() = default;

bool AboutDialog::OnInitDialog() {
  // The system font's weight, underlined, 12 pixels high, in the face of kFaceLink.
  linkFont = ProgramFont(LoadString(kFaceLink), 12, false, true);
  detailLabel_.setFont(linkFont);
  // A text wider than the template's box (the English one) takes room to its left: the link
  // keeps its right edge under OK.
  const int wider = detailLabel_.sizeHint().width() - detailLabel_.width();
  if (wider > 0) detailLabel_.setGeometry(detailLabel_.geometry().adjusted(-wider, 0, 0, 0));

  logo = KeyedOut(LoadBitmap(IDB_LOGO));
  okButton_.setFocus(Qt::OtherFocusReason);
  return true;
}

void AboutDialog::UpdateLinkColour() {
  // Blue as the original draws it where that reads on the dialog's background; on a dark
  // theme the theme's own link colour, made light enough to read.
  const QColor background = palette().color(QPalette::Window);
  const QColor blue(0, 0, 255);
  const QColor link = ContrastRatio(blue, background) >= 4.5
                          ? blue
                          : ReadableOn(palette().color(QPalette::Link), background);
  QPalette linkPalette = detailLabel_.palette();
  linkPalette.setColor(QPalette::WindowText, link);
  detailLabel_.setPalette(linkPalette);
}

void AboutDialog::changeEvent(QEvent* event) {
  DialogBase::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) UpdateLinkColour();
}

void AboutDialog::OnDetailClicked() {
  VersionDetailsDialog detail(this);
  modal_.RunModal(detail);
}

void AboutDialog::showEvent(QShowEvent* event) {
  if (!initialised_) {
    initialised_ = true;
    OnInitDialog();
  }
  DialogBase::showEvent(event);
}

void AboutDialog::paintEvent(QPaintEvent* event) {
  DialogBase::paintEvent(event);
  if (logo.isNull()) return;
  QPainter painter(this);
  const double ratio = NormalizedRatio(PaintRatio(painter));
  if (ratio == NormalizedRatio(logo.devicePixelRatio())) {
    painter.drawPixmap(kLogoPos, logo);
    return;
  }
  // The logo drawn for this screen's ratio, keyed out the same way.
  if (scaledLogo_.isNull() || NormalizedRatio(scaledLogo_.devicePixelRatio()) != ratio) {
    scaledLogo_ = KeyedOut(BitmapForRatio(IDB_LOGO, logo, ratio));
  }
  painter.drawPixmap(kLogoPos, scaledLogo_);
}

}  // namespace korvo
