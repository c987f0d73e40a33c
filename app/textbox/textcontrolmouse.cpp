// The control's mouse editing: presses, double- and triple-clicks,
// drag-selecting, dragging the selection out, middle-click paste, and
// text dropped on the box.

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "qtext.h"
#include "textcontrol.h"

namespace quorvane {

// --- Mouse and drops ---------------------------------------------------------

void TextControl::selectWordAt(qsizetype position) {
  if (buffer_.size() == 0) return;
  const auto [start, end] = buffer_.wordAt(position);
  anchor_ = start;
  setCursor(end, true);
}

void TextControl::selectLineAt(qsizetype position) {
  const auto [start, end] = buffer_.lineAt(position);
  anchor_ = start;
  setCursor(end, true);
}

void TextControl::extendLinesTo(qsizetype position, qsizetype first_start,
                                qsizetype first_end) {
  // Within the lines first taken, either end included, they are the
  // selection as they now stand, even when an edit has since made them
  // more or less than whole lines; the view follows even in an output, as
  // the stock memo's does when it gives back its kept cursor.
  if (position >= first_start && position <= first_end) {
    const QScopedValueRollback scroll(hold_scroll_, false);
    setSelection(first_start, first_end);
    preferred_x_ = line_x_;
    return;
  }
  const auto [start, end] = buffer_.lineAt(position);
  if (start < first_start) {
    setSelection(first_end, start);
  } else {
    setSelection(first_start, std::max(end, first_end));
  }
}

void TextControl::extendWordsTo(qsizetype position, qreal x) {
  if (position >= word_start_ && position <= word_end_) {
    const QScopedValueRollback scroll(hold_scroll_, false);
    setSelection(word_start_, word_end_);
    preferred_x_ = word_x_;
    return;
  }
  // The word at the press, kept to one visual line; a press off it (on
  // blanks, past a line's end) or at a line's start, where Qt finds no
  // word start to go back to, leaves the selection as it is.
  if (position == buffer_.lineAt(position).first) return;
  const auto [start, end] = buffer_.wordAt(position);
  if (start >= end) return;
  const auto [start_line, start_x] = view_->placeOf(start);
  const auto [end_line, end_x] = view_->placeOf(end);
  if (start_line != end_line || x < start_x || x > end_x) return;
  // The double-clicked word stays selected, the press's word joins it up to
  // its nearer end.
  const qsizetype anchor = position < word_start_ ? word_end_ : word_start_;
  setSelection(anchor, x - start_x < end_x - x ? start : end);
}

void TextControl::moveSelectionTo(qsizetype position) {
  const qsizetype start = selectionStart();
  const qsizetype end = selectionEnd();
  if (read_only_ || start == end || (position >= start && position <= end)) {
    return;
  }
  Text moved(buffer_.view().substr(static_cast<std::size_t>(start),
                                   static_cast<std::size_t>(end - start)));
  deleteSelection();
  if (position > end) position -= end - start;
  setCursor(position, false);
  const qsizetype at = cursor_;
  const auto length = static_cast<qsizetype>(moved.size());
  replace(at, 0, std::move(moved), EditKind::Other);
  // The moved text stays selected, as in the stock boxes.
  setSelection(at, at + length);
}

void TextControl::mousePress(const QMouseEvent* event) {
  commitPreedit();
  const QScopedValueRollback hold(hold_scroll_, read_only_);
  const QPointF point = event->position();
  if (event->button() == Qt::LeftButton && triple_click_.isActive() &&
      (point.toPoint() - triple_point_).manhattanLength() <
          QApplication::startDragDistance()) {
    triple_click_.stop();
    selectLineAt(view_->hitTest(point));
    offerPrimary();
    // Dragging on extends by lines, as stock text boxes do.
    first_line_start_ = selectionStart();
    first_line_end_ = selectionEnd();
    line_x_ = view_->caretX();
    selecting_ = true;
  } else if (event->button() == Qt::LeftButton) {
    const qsizetype position = view_->hitTest(point);
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (!shift && pressesSelection(point, position)) {
      // Maybe the start of dragging the selection out.
      drag_pending_ = true;
      press_point_ = point.toPoint();
      return;
    }
    if (shift && first_line_end_ > first_line_start_ && !isSingleLine()) {
      // Shift+click after a triple-click extends by whole lines, as in the
      // stock memo (a QLineEdit has no lines to extend by).
      extendLinesTo(position, first_line_start_, first_line_end_);
    } else if (shift && word_end_ > word_start_ && !isSingleLine()) {
      // After a double-click, by words (a QLineEdit extends by characters).
      extendWordsTo(position, point.x());
    } else {
      setCursor(position, shift);
      first_line_end_ = -1;
      word_end_ = -1;
    }
    selecting_ = true;
  } else if (event->button() == Qt::MiddleButton && !read_only_ &&
             QGuiApplication::clipboard()->supportsSelection()) {
    // X11 middle-click paste of the selection.
    setCursor(view_->hitTest(point), false);
    const QString pasted =
        QGuiApplication::clipboard()->text(QClipboard::Selection);
    insertInput(buffer_.typed(ViewOf(pasted)));
  }
}

void TextControl::mouseMove(const QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const QPoint point = event->position().toPoint();
  if (drag_pending_) {
    if ((point - press_point_).manhattanLength() >
        QApplication::startDragDistance()) {
      startDrag();
    }
    return;
  }
  if (!selecting_) return;
  // The view stays while the pointer is inside it, as the stock memo's
  // does; past an edge it scrolls by itself.
  const QScopedValueRollback hold(hold_scroll_, true);
  dragSelectionTo(view_->hitTest(point), point.x());
}

void TextControl::dragSelectionTo(qsizetype position, qreal x) {
  // An edit box extends by characters from the selection's start whatever
  // took it, as a QLineEdit does.
  if (first_line_end_ > first_line_start_ && !isSingleLine()) {
    extendLinesTo(position, first_line_start_, first_line_end_);
  } else if (word_end_ > word_start_ && !isSingleLine()) {
    extendWordsTo(position, x);
  } else {
    setCursor(position, true);
  }
}

void TextControl::mouseRelease(const QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (drag_pending_) {
    // A click on the selection, not a drag: in a memo the caret goes where
    // the button came up; an edit box only lets go of the selection, the
    // caret staying where it was, as a QLineEdit that drags does.
    const QScopedValueRollback hold(hold_scroll_, read_only_);
    drag_pending_ = false;
    setCursor(isSingleLine() ? cursor_ : view_->hitTest(event->position()),
              false);
  }
  // The lines a triple-click took stay known for a Shift+click.
  selecting_ = false;
  offerPrimary();
}

void TextControl::mouseDoubleClick(const QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  drag_pending_ = false;
  // A memo's view stays, as the stock memo's does: a word running on past
  // the last row shown would otherwise scroll the rows under a drag that
  // goes on from here. An edit box shows its caret, as a QLineEdit.
  const QScopedValueRollback hold(hold_scroll_, read_only_ || !isSingleLine());
  selectWordAt(view_->hitTest(event->position()));
  word_start_ = selectionStart();
  word_end_ = hasSelection() ? selectionEnd() : -1;
  word_x_ = view_->caretX();
  // Dragging on extends by words in a memo, as in the stock memo, and not
  // at all when no word was taken; lines a triple-click took stay known
  // and go first, as there (the press before dropped them unless it fell
  // on the selection). An edit box extends by characters, as a QLineEdit.
  selecting_ = isSingleLine() || word_end_ > word_start_ ||
               first_line_end_ > first_line_start_;
  offerPrimary();
  triple_point_ = event->position().toPoint();
  triple_click_.start(QApplication::doubleClickInterval(), this);
}

void TextControl::timerEvent(QTimerEvent* event) {
  if (event->timerId() == triple_click_.timerId()) {
    triple_click_.stop();
  } else {
    QObject::timerEvent(event);
  }
}

bool TextControl::pressesSelection(const QPointF& point, qsizetype position) {
  if (!hasSelection()) return false;
  if (isSingleLine()) {
    // A QLineEdit asks whether the character under the pointer is selected.
    const qsizetype under = view_->characterAt(point);
    return under >= selectionStart() && under < selectionEnd();
  }
  // The stock memo asks where the caret would go, either end included.
  return position >= selectionStart() && position <= selectionEnd();
}

void TextControl::startDrag() {
  drag_pending_ = false;
  auto* data = new QMimeData;
  data->setText(selectedText());
  auto* drag = new QDrag(widget_);
  drag->setMimeData(data);
  const Qt::DropActions actions =
      read_only_ ? Qt::CopyAction : Qt::CopyAction | Qt::MoveAction;
  const Qt::DropAction done =
      drag->exec(actions, read_only_ ? Qt::CopyAction : Qt::MoveAction);
  // Moved elsewhere: the text leaves this box. A move within the box was
  // done by its own drop.
  auto* target = qobject_cast<QWidget*>(drag->target());
  if (done == Qt::MoveAction && target != widget_ &&
      !widget_->isAncestorOf(target)) {
    deleteSelection();
  }
}

bool TextControl::takesDrop(const QMimeData* data) const {
  // Text from another program may be dropped; files and links are no text.
  return !read_only_ && data != nullptr && data->hasText() && !data->hasUrls();
}

void TextControl::drop(QDropEvent* event, qsizetype position) {
  if (event->source() == widget_ && event->dropAction() == Qt::MoveAction) {
    moveSelectionTo(position);
    event->acceptProposedAction();
    return;
  }
  setCursor(position, false);
  event->acceptProposedAction();
  insertText(event->mimeData()->text());
}

}  // namespace quorvane
