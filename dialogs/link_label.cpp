/*
 * Brings mouse, keyboard and screen reader input together in one signal, `activated`, so a dialog
 * connects to that alone. The first label constructed registers a factory with Qt's accessibility,
 * which then wraps each LinkLabel it is asked about in an interface with the link role.
 */
#include "dialogs/link_label.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <mutex>

namespace korvo {
namespace {

// A link with its text as its name and a press action.
class LinkLabelAccessible : public QAccessibleWidget {
 public:
  explicit LinkLabelAccessible(LinkLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

  QString text(QAccessible::Text t) const override {
    // An accessible name set on the widget wins; the label's text is only the fallback.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return Label()->text();
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (widget()->isEnabled()) names.prepend(pressAction());
    return names;
  }
  void doAction(const QString& actionName) override {
    // Checked again here, since the label may have been disabled after a client read the action
    // names.
    if (actionName == pressAction() && widget()->isEnabled()) {
      emit Label()->activated();
      return;
    }
    QAccessibleWidget::doAction(actionName);
  }

 private:
  // The cast holds because the factory builds this interface for a LinkLabel only.
  LinkLabel* Label() const { return static_cast<LinkLabel*>(widget()); }
};

QAccessibleInterface* LinkLabelFactory(const QString&, QObject* object) {
  if (auto* label = qobject_cast<LinkLabel*>(object)) return new LinkLabelAccessible(label);
  // Null lets Qt go on to other factories for this object.
  return nullptr;
}

}  // namespace

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  static std::once_flag installed;
  // Once per process: another installFactory call for each label would be redundant.
  std::call_once(installed, [] { QAccessible::installFactory(LinkLabelFactory); });
  setFocusPolicy(Qt::TabFocus);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  // A press released outside the label does not activate it, so the user can still back out by
  // dragging away.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit activated();
    event->accept();
    return;
  }
  QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      // Enter on the numeric pad carries KeypadModifier; combinations such as Ctrl+Enter fall
      // through to QLabel.
      if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        emit activated();
        event->accept();
        return;
      }
      break;
    default:
      break;
  }
  QLabel::keyPressEvent(event);
}

void LinkLabel::paintEvent(QPaintEvent* event) {
  // The text goes first, so the focus frame lies on top of it.
  QLabel::paintEvent(event);
  if (!hasFocus()) return;
  QStylePainter painter(this);
  QStyleOptionFocusRect focus;
  focus.initFrom(this);
  focus.backgroundColor = palette().color(backgroundRole());
  painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
}

}  // namespace korvo
