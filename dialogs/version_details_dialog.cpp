/*
 * Builds a modal dialog with a read-only text and an OK button, and keeps both placed by the
 * window's size. The constructor sets fonts, sizes and ids; the text itself is loaded only at the
 * first show event. Layout then places the controls in pixels, at that first showing and after
 * each resize, finding them by the ids the constructor registered.
 */
#include "dialogs/version_details_dialog.h"

#include <QResizeEvent>
#include <QShowEvent>

#include "platform/fonts.h"
#include "platform/ui_text.h"
#include "res/string_ids.h"
#include "res/strings.h"

namespace korvo {
namespace {}  // namespace

VersionDetailsDialog::VersionDetailsDialog(QWidget* parent)
    : DialogBase(parent), okButton_(QStringLiteral("OK"), this), text_(this) {
  setObjectName(QStringLiteral("VersionDetailsDialog"));
  setWindowTitle(Text(kDetailsTitle));
  // Modal frame and caption; no close box and no sizing border.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFont(ProgramFont("MS Shell Dlg", 11));
  SetBaseUnits(BaseUnits(TemplateMetricsFont("MS Shell Dlg", 11)));

  okButton_.setObjectName(QStringLiteral("okButton"));
  okButton_.setDefault(true);
  // Only the size lasts: Layout moves the button but works from the width and height set here.
  okButton_.setGeometry(MapDialogRect(QRect(7, 234, 50, 14)));
  connect(&okButton_, &QPushButton::clicked, this, [this] { accept(); });

  text_.setObjectName(QStringLiteral("licenceText"));
  // Reads the title back, so it has to follow setWindowTitle.
  text_.setAccessibleName(windowTitle());  // the box has no label of its own
  text_.setReadOnly(true);
  text_.setFrameShape(QFrame::StyledPanel);
  text_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The notices are longer than the box: a scroll bar appears so all of them can be read.
  text_.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  text_.setLineWrapMode(QPlainTextEdit::WidgetWidth);
  text_.setGeometry(MapDialogRect(QRect(7, 7, 325, 224)));
  setTabOrder(&okButton_, &text_);

  SetDlgItem(1, &okButton_);
  SetDlgItem(IDC_TEXT, &text_);
  setFixedSize(MapDialogRect(QRect(0, 0, 339, 255)).size());
}

VersionDetailsDialog::~VersionDetailsDialog() = default;

bool VersionDetailsDialog::OnInitDialog() {
  Layout();
  const std::string_view text = LoadString(kLicences);
  text_.setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  return true;
}

void VersionDetailsDialog::Layout() {
  const QRect client = rect();
  if (QWidget* ok = GetDlgItem(1)) {
    const int w = ok->width();
    const int h = ok->height();
    // Halving first makes the width even: 75 gives a half of 37 and a width of 74, which later
    // calls leave at 74.
    const int half = w / 2;
    ok->setGeometry(client.width() / 2 - half, client.height() - 5 - h, 2 * half, h);
    ok->update();
  }
  if (QWidget* text = GetDlgItem(IDC_TEXT)) {
    // In a client area 400 high the text runs from 10 to 360, which leaves 40 pixels for the
    // button and its margin.
    text->setGeometry(client.left() + 10, client.top() + 10, client.width() - 20,
                      client.height() - 50);
    text->update();
  }
}

void VersionDetailsDialog::showEvent(QShowEvent* event) {
  // Qt sends a show event at every showing, so the flag keeps a reopened dialog from loading the
  // text again.
  if (!initialised_) {
    initialised_ = true;
    OnInitDialog();
  }
  DialogBase::showEvent(event);
}

void VersionDetailsDialog::resizeEvent(QResizeEvent* event) {
  DialogBase::resizeEvent(event);
  // Layout moves only the child controls, never the dialog, so it cannot set off another resize
  // from here.
  Layout();
}

}  // namespace korvo
