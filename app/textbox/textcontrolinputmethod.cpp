// The control's side of input methods: composing (the pre-edit and how
// it is drawn), committing, and what the input method is told of the
// text around the caret.

#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QScopedValueRollback>
#include <QTextCharFormat>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "qtext.h"
#include "textcontrol.h"

namespace quorvane {
namespace {

// How far around the cursor an input method sees the text.
constexpr qsizetype kSurroundingUnits = 1024;

}  // namespace

// --- Input methods -----------------------------------------------------------

void TextControl::inputMethodEvent(QInputMethodEvent* event) {
  // Its steps (the selection, then the commit) do not scroll: the view
  // scrolls once, as the pre-edit is set, as the stock memo does after its
  // edit block (in between, a shorter text scrolled it up).
  const QScopedValueRollback hold(hold_scroll_, true);
  const bool commits =
      !event->commitString().isEmpty() || event->replacementLength() > 0;
  if (commits && !read_only_) {
    preedit_.clear();
    commit(buffer_.typed(ToText(event->commitString())),
           event->replacementStart(), event->replacementLength());
  } else if (event->preeditString() != preedit_ && hasSelection()) {
    // A composition starting takes the place of the selection, as in the
    // stock boxes, in an undo step of its own.
    preedit_.clear();
    deleteSelection();
  }
  preedit_ = event->preeditString();
  preedit_cursor_ = preedit_.size();
  preedit_formats_.clear();
  for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
    if (attribute.type == QInputMethodEvent::Cursor) {
      preedit_cursor_ =
          std::clamp<qsizetype>(attribute.start, 0, preedit_.size());
    } else if (attribute.type == QInputMethodEvent::TextFormat) {
      const QTextCharFormat format =
          qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
      if (format.isValid() && attribute.length > 0) {
        preedit_formats_.append({attribute.start, attribute.length, format});
      }
    }
  }
  view_->preeditChanged();
}

void TextControl::commit(Text&& text, int from, int length) {
  // A commit is a step of its own, as the stock memo's edit block: it joins
  // no typing before it, and the typing after it joins it.
  buffer_.endTypingRun();
  if (hasSelection() && from == 0 && length == 0) {
    insertInput(std::move(text));
    return;
  }
  const qsizetype before = cursor_;
  const qsizetype selection_start = selectionStart();
  const qsizetype selection_end = selectionEnd();
  const bool selected = hasSelection();
  deleteSelection();
  // The replaced units are counted from the caret once the selection is
  // gone, a memo's CR LF as one. A start before the text is the text's start
  // in an edit box, as in a QLineEdit; the stock memo ignores it, and a start
  // past the text, and so does ours (a QLineEdit pads the text with blanks up
  // to it). Both ignore an end past the text.
  const std::u16string_view units = buffer_.view();
  const qsizetype size = buffer_.size();
  qsizetype start = 0;
  qsizetype end = -1;
  if (isSingleLine()) {
    start = std::clamp<qsizetype>(cursor_ + from, 0, size);
    end = start + std::max(0, length);
    if (end > size) end = -1;
  } else {
    start = UnitsFrom(units, cursor_, from);
    if (start < 0) start = cursor_;
    end = UnitsFrom(units, start, std::max(0, length));
  }
  start = buffer_.validPosition(start);
  end = end < 0 ? start : std::max(start, buffer_.validPosition(end));
  const auto inserted = static_cast<qsizetype>(text.size());
  StepCarets carets;
  if (start != end || inserted > 0) {
    // In a memo the caret moves with the text around the range, as a stock
    // text cursor does, staying before a replacement that starts after it;
    // in an edit box a commit puts it after the commit, as in a QLineEdit.
    qsizetype caret =
        cursor_ >= end ? cursor_ - (end - start) : std::min(cursor_, start);
    if (caret >= start) caret += inserted;
    if (isSingleLine() && inserted > 0) caret = start + inserted;
    const bool ends_line = inserted > 0 && IsParagraphBreak(text.back());
    const qsizetype replaced = end - start;
    replace(start, replaced, std::move(text),
            inserted > 0 && !ends_line ? EditKind::Input : EditKind::Other);
    setCursor(caret, false);
    // Undone, the caret goes back where it was unless the first change was
    // made there (the stock memo's edit block began at the caret and
    // restores it so); redone, after the commit.
    if (selected) {
      carets.undone = before == selection_start && start == selection_start
                          ? selection_end + replaced
                          : selection_end;
      carets.redone = start + inserted;
    } else if (start != before) {
      carets.undone = before;
    }
  } else if (selected) {
    carets.undone = selection_end;
  }
  if (selected || carets.undone >= 0) {
    buffer_.joinLast(selected && (start != end || inserted > 0) ? 2 : 1,
                     carets);
  }
}

void TextControl::commitPreedit() {
  if (preedit_.isEmpty()) return;
  QGuiApplication::inputMethod()->commit();
  if (preedit_.isEmpty()) return;
  const QString text = std::exchange(preedit_, QString());
  preedit_formats_.clear();
  preedit_cursor_ = 0;
  insertText(text);
  view_->preeditChanged();
  QGuiApplication::inputMethod()->reset();
}

QVariant TextControl::inputMethodQuery(Qt::InputMethodQuery query) const {
  const std::u16string_view text = buffer_.view();
  const qsizetype size = buffer_.size();
  // The cursor's paragraph, but no more than kSurroundingUnits either side.
  const auto window_start = [this, text] {
    const qsizetype floor = std::max<qsizetype>(0, cursor_ - kSurroundingUnits);
    qsizetype start = cursor_;
    while (start > floor && !IsLineBreak(text[start - 1])) --start;
    return start;
  };
  switch (query) {
    case Qt::ImEnabled:
      return !read_only_;
    case Qt::ImCursorRectangle:
      return QRectF(view_->caretRect());
    case Qt::ImFont:
      return widget_->font();
    case Qt::ImCursorPosition:
      return static_cast<int>(cursor_ - window_start());
    case Qt::ImAnchorPosition:
      return static_cast<int>(std::clamp(anchor_ - window_start(), qsizetype{0},
                                         2 * kSurroundingUnits));
    case Qt::ImSurroundingText: {
      const qsizetype start = window_start();
      const qsizetype limit = std::min(size, cursor_ + kSurroundingUnits);
      qsizetype end = cursor_;
      while (end < limit && !IsLineBreak(text[end])) ++end;
      return Slice(text, start, end);
    }
    case Qt::ImCurrentSelection:
      return selectedText();
    case Qt::ImAbsolutePosition:
      return static_cast<qlonglong>(cursor_);
    case Qt::ImTextBeforeCursor:
      return Slice(text, std::max<qsizetype>(0, cursor_ - kSurroundingUnits),
                   cursor_);
    case Qt::ImTextAfterCursor:
      return Slice(text, cursor_, std::min(size, cursor_ + kSurroundingUnits));
    case Qt::ImHints:
      return static_cast<int>(isSingleLine() ? widget_->inputMethodHints()
                                             : widget_->inputMethodHints() |
                                                   Qt::ImhMultiLine);
    default:
      return {};
  }
}

}  // namespace quorvane
