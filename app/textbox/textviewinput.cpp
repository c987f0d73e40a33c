// How the view hands the user's input to its control: keys, input methods,
// the mouse and the wheel, the context menu, focus and the caret's blink,
// and dropped text. What each input does to the text is the control's; the
// view only adds what needs its lines (scrolling, the drop caret).
#include <QApplication>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStyleHints>

#include "linegeometry.h"
#include "textview.h"

namespace quorvane {

// --- Keys, input methods and the caret's blink ------------------------------

void TextView::restartBlink() {
  caret_shown_ = true;
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  if (hasFocus() && flash > 0) {
    blink_.start(flash / 2, this);
  } else {
    blink_.stop();
  }
}

bool TextView::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride &&
      control_->takesShortcut(static_cast<QKeyEvent*>(event))) {
    // Keys the text box takes itself win over shortcuts.
    event->accept();
    return true;
  }
  return QAbstractScrollArea::event(event);
}

void TextView::keyPressEvent(QKeyEvent* event) {
  if (control_->keyPress(event)) {
    event->accept();
  } else if (!isSingleLine() && isReadOnly() &&
             (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
    // In an output, Up or Down with modifiers the control leaves scroll a
    // line, as the read-only stock memo's scroll area does.
    scrollToLine(top_ + (event->key() == Qt::Key_Up ? -1 : 1));
    event->accept();
  } else {
    event->ignore();
  }
}

void TextView::inputMethodEvent(QInputMethodEvent* event) {
  if (control_->isReadOnly()) {
    event->ignore();
    return;
  }
  control_->inputMethodEvent(event);
  event->accept();
}

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const {
  const QVariant answer = control_->inputMethodQuery(query);
  return answer.isValid() ? answer
                          : QAbstractScrollArea::inputMethodQuery(query);
}

// --- Mouse -------------------------------------------------------------------

void TextView::mousePressEvent(QMouseEvent* event) {
  drag_outside_ = false;
  control_->mousePress(event);
  event->accept();
}

void TextView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  const bool selecting = geometry_->wraps() && control_->isMouseSelecting() &&
                         (event->buttons() & Qt::LeftButton);
  drag_outside_ = selecting && !viewport()->rect().contains(point);
  if (selecting && (point.y() < 0 || point.y() >= viewport()->height())) {
    // Past the top or the bottom: scroll on while the button is held.
    drag_point_ = point;
    if (!drag_scroll_.isActive()) drag_scroll_.start(50, this);
    autoScroll(drag_point_);
    return;
  }
  drag_scroll_.stop();
  control_->mouseMove(event);
}

void TextView::autoScroll(const QPoint& at) {
  const bool up = at.y() < 0;
  scrollToLine(top_ + (up ? -1 : 1));
  const qsizetype index =
      layout_.clampLine(up ? top_ : top_ + visibleLines() - 1);
  control_->dragSelectionTo(positionInLine(index, at.x()), at.x());
}

void TextView::mouseReleaseEvent(QMouseEvent* event) {
  const bool show = event->button() == Qt::LeftButton && drag_outside_ &&
                    control_->isMouseSelecting();
  if (event->button() == Qt::LeftButton) {
    drag_scroll_.stop();
    drag_outside_ = false;
  }
  control_->mouseRelease(event);
  // Past the left or right edge nothing scrolled during the drag; the
  // caret it moved off the rows shown comes into view now.
  if (show) ensureCursorVisible();
  event->accept();
}

void TextView::mouseDoubleClickEvent(QMouseEvent* event) {
  control_->mouseDoubleClick(event);
  event->accept();
  emit doubleClicked();
}

void TextView::wheelEvent(QWheelEvent* event) {
  if (!geometry_->wraps()) {
    event->ignore();
    return;
  }
  wheel_remainder_ += event->angleDelta().y();
  const int steps = wheel_remainder_ / QWheelEvent::DefaultDeltasPerStep;
  wheel_remainder_ %= QWheelEvent::DefaultDeltasPerStep;
  if (steps != 0) {
    scrollToLine(top_ - static_cast<qsizetype>(steps) *
                            QApplication::wheelScrollLines());
  }
  event->accept();
}

void TextView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
  event->accept();
}

void TextView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // An edit box entered by the keyboard has its text selected.
  const Qt::FocusReason reason = event->reason();
  if (isSingleLine() && !control_->hasSelection() &&
      (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
       reason == Qt::ShortcutFocusReason)) {
    selectAll();
  }
  restartBlink();
  viewport()->update();
}

void TextView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  blink_.stop();
  viewport()->update();
}

void TextView::timerEvent(QTimerEvent* event) {
  if (event->timerId() == blink_.timerId()) {
    caret_shown_ = !caret_shown_;
    // The shown lines are shaped already; finding the caret's line might
    // mean laying out far below.
    viewport()->update();
  } else if (event->timerId() == drag_scroll_.timerId()) {
    autoScroll(drag_point_);
  } else {
    QAbstractScrollArea::timerEvent(event);
  }
}

// --- Dropping text -----------------------------------------------------------

// A drop caret of its own shows where the text would go; the caret and the
// selection stay as they are. What a drop does is the control's.

void TextView::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void TextView::dragMoveEvent(QDragMoveEvent* event) {
  if (control_->takesDrop(event->mimeData())) {
    drop_position_ = positionAt(event->position());
    viewport()->update();
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TextView::dragLeaveEvent(QDragLeaveEvent* event) {
  drop_position_ = -1;
  viewport()->update();
  event->accept();
}

void TextView::dropEvent(QDropEvent* event) {
  drop_position_ = -1;
  viewport()->update();
  if (control_->takesDrop(event->mimeData())) {
    control_->drop(event, positionAt(event->position()));
  } else {
    event->ignore();
  }
}

}  // namespace quorvane
