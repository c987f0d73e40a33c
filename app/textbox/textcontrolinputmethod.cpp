// The control's side of input methods: composing (the pre-edit and how
// it is drawn), committing, and what the input method is told of the
// text around the caret.

#include <QGuiApplication>
#include <QInputMethodEvent>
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
  bool commits =
      !event->commitString().isEmpty() || event->replacementLength() > 0;
  // Input of any kind, a composition starting included, takes the place of
  // the selection, as in the stock boxes; a plain commit does so in one undo
  // step, as the stock memo's edit block.
  if (commits && hasSelection() && !read_only_ &&
      event->replacementStart() == 0 && event->replacementLength() == 0) {
    preedit_.clear();
    insertTyped(buffer_.typed(ToText(event->commitString())));
    commits = false;
  }
  if ((commits || event->preeditString() != preedit_) && hasSelection()) {
    preedit_.clear();
    deleteSelection();
  }
  if (commits) {
    preedit_.clear();
    // The replaced units are counted from the caret; in a memo the caret
    // moves with the text around them as a stock text cursor does, staying
    // before a replacement that starts after it.
    const qsizetype start =
        buffer_.validPosition(cursor_ + event->replacementStart());
    const qsizetype end =
        buffer_.validPosition(start + std::max(0, event->replacementLength()));
    Text commit = buffer_.typed(ToText(event->commitString()));
    if (start != end || !commit.empty()) {
      const auto inserted = static_cast<qsizetype>(commit.size());
      qsizetype caret =
          cursor_ >= end ? cursor_ - (end - start) : std::min(cursor_, start);
      if (caret >= start) caret += inserted;
      // An edit box, as a QLineEdit, puts the caret after the commit.
      if (isSingleLine()) caret = start + inserted;
      // A plain commit joins the typing around it, as in the stock memo;
      // one that replaces text is a step of its own.
      const bool typing = start == end && start == cursor_ && inserted <= 2;
      replace(start, end - start, std::move(commit),
              typing ? EditKind::Typing : EditKind::Other);
      setCursor(caret, false);
    }
  }
  // A composition starting ends the run of typing before it.
  if (preedit_.isEmpty() && !event->preeditString().isEmpty()) {
    buffer_.endTypingRun();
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
  if (!preedit_.isEmpty() && preedit_formats_.isEmpty()) {
    // Composed text must not pass for committed text.
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    preedit_formats_.append({0, static_cast<int>(preedit_.size()), underline});
  }
  view_->preeditChanged();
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
