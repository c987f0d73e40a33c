#include "textcontrol.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextCharFormat>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "qtext.h"

namespace quorvane {
namespace {

// How far around the cursor an input method sees the text.
constexpr qsizetype kSurroundingUnits = 1024;

// Whether a key's text is typed, as the stock boxes judge it: printable
// characters, format characters such as ZWNJ (which Persian keyboards
// type), private-use characters and whole surrogate pairs. Tab moves the
// focus and is never typed.
bool IsTyped(const QString& text) {
  if (text.isEmpty()) return false;
  const QChar first = text.front();
  return first.isPrint() || first.category() == QChar::Other_Format ||
         first.category() == QChar::Other_PrivateUse ||
         (first.isHighSurrogate() && text.size() > 1 &&
          text.at(1).isLowSurrogate());
}

}  // namespace

TextControl::TextControl(QWidget* widget, TextControlView* view)
    : QObject(widget), widget_(widget), view_(view), accessible_(widget) {}

void TextControl::setText(Text&& text) {
  // Exactly as given, up to the first U+0000.
  Text held = std::move(text);
  held.resize(BeforeNul(held).size());
  if (held == buffer_.text()) return;
  accessible_.textReplaced(buffer_.view(), held);
  copied_.reset();
  buffer_.setText(std::move(held));
  // An edit box puts the cursor after a new text, a memo before it.
  anchor_ = cursor_ = isSingleLine() ? buffer_.size() : 0;
  after_wrap_ = false;
  view_->textReset();
  notifySelection();
  emit changed();
}

void TextControl::setReadOnly(bool read_only) {
  read_only_ = read_only;
  accessible_.readOnlyChanged();
}

// --- Selection ---------------------------------------------------------------

qsizetype TextControl::selectionStart() const {
  return std::min(anchor_, cursor_);
}

qsizetype TextControl::selectionEnd() const {
  return std::max(anchor_, cursor_);
}

QString TextControl::selectedText() const {
  return ToQString(CopiedText(buffer_.view().substr(
      static_cast<std::size_t>(selectionStart()),
      static_cast<std::size_t>(selectionEnd() - selectionStart()))));
}

void TextControl::setCursor(qsizetype position, bool keep_anchor,
                            bool after_wrap) {
  cursor_ = buffer_.validPosition(position);
  if (!keep_anchor) anchor_ = cursor_;
  after_wrap_ = after_wrap;
  preferred_x_ = -1;
  view_->caretMoved(true);
  notifySelection();
}

void TextControl::setSelection(qsizetype anchor, qsizetype cursor) {
  anchor_ = buffer_.validPosition(anchor);
  setCursor(cursor, true);
}

void TextControl::selectAll() {
  // As the memo did: the view stays where it is (and a long text need not
  // be laid out to its end).
  anchor_ = 0;
  cursor_ = buffer_.size();
  after_wrap_ = false;
  preferred_x_ = -1;
  view_->caretMoved(false);
  notifySelection();
}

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
  const auto [start, end] = buffer_.lineAt(position);
  if (start < first_start) {
    setSelection(first_end, start);
  } else {
    setSelection(first_start, std::max(end, first_end));
  }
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

void TextControl::offerPrimary() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (hasSelection() && clipboard->supportsSelection()) {
    clipboard->setMimeData(new CopiedMimeData(copiedSelection()),
                           QClipboard::Selection);
  }
}

std::shared_ptr<const CopiedUnits> TextControl::copiedSelection() {
  // Megabytes are converted only when another program reads them, and
  // only once for both places they were offered.
  if (!copied_ || copied_start_ != selectionStart() ||
      copied_end_ != selectionEnd()) {
    copied_start_ = selectionStart();
    copied_end_ = selectionEnd();
    copied_ = std::make_shared<const CopiedUnits>(Text(buffer_.view().substr(
        static_cast<std::size_t>(copied_start_),
        static_cast<std::size_t>(copied_end_ - copied_start_))));
  }
  return copied_;
}

void TextControl::notifySelection() {
  emit selectionChanged();
  accessible_.caretMoved(cursor_, selectionStart(), selectionEnd());
}

// --- Clipboard and editing ---------------------------------------------------

void TextControl::copy() {
  if (hasSelection()) {
    QGuiApplication::clipboard()->setMimeData(
        new CopiedMimeData(copiedSelection()));
  }
}

void TextControl::cut() {
  if (read_only_ || !hasSelection()) return;
  copy();
  deleteSelection();
}

void TextControl::paste() {
  if (read_only_) return;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr || !data->hasText()) return;
  // The clipboard's QString goes first: kept, it would live through the
  // change, a second copy of megabytes while the page converts.
  Text text;
  {
    const QString pasted = data->text();
    text = buffer_.typed(ViewOf(pasted));
  }
  insertTyped(std::move(text));
}

void TextControl::deleteSelection() {
  if (read_only_ || !hasSelection()) return;
  replace(selectionStart(), selectionEnd() - selectionStart(), Text(),
          EditKind::Other);
}

void TextControl::deleteTo(qsizetype other_end) {
  if (read_only_) return;
  if (hasSelection()) {
    deleteSelection();
  } else if (other_end != cursor_) {
    const qsizetype from = std::min(cursor_, other_end);
    replace(from, std::max(cursor_, other_end) - from, Text(),
            EditKind::Deleting);
  }
}

void TextControl::insertText(const QString& text) {
  if (read_only_) return;
  insertTyped(buffer_.typed(ViewOf(text)));
}

void TextControl::insertTyped(Text&& text) {
  if (text.empty() && !hasSelection()) return;
  // One typed character joins the typing before it in the undo history;
  // one typed over a selection starts a run that the next ones join.
  const bool typing = text.size() <= 2 && text != u"\r\n";
  replace(selectionStart(), selectionEnd() - selectionStart(), std::move(text),
          typing ? EditKind::Typing : EditKind::Other);
}

void TextControl::replace(qsizetype position, qsizetype length, Text&& with,
                          EditKind kind) {
  const qsizetype inserted = static_cast<qsizetype>(with.size());
  const std::u16string_view removed = buffer_.replace(
      position, length, std::move(with), kind, cursor_, anchor_);
  anchor_ = cursor_ = position + inserted;
  applied(position, removed.empty() ? std::u16string_view() : removed,
          inserted);
}

void TextControl::applied(qsizetype position, std::u16string_view removed,
                          qsizetype inserted) {
  copied_.reset();
  after_wrap_ = false;
  preferred_x_ = -1;
  // The lines a triple-click took move with the text, as a stock text
  // cursor does, for a later Shift+click.
  if (first_line_end_ >= 0) {
    const auto removed_units = static_cast<qsizetype>(removed.size());
    const auto moved = [&](qsizetype p) {
      if (p >= position + removed_units) {
        p -= removed_units;
      } else if (p > position) {
        p = position;
      }
      return p >= position ? p + inserted : p;
    };
    first_line_start_ = moved(first_line_start_);
    first_line_end_ = moved(first_line_end_);
    if (first_line_end_ <= first_line_start_) first_line_end_ = -1;
  }
  const auto removed_units = static_cast<qsizetype>(removed.size());
  view_->textReplaced(position, removed_units, inserted);
  accessible_.textEdited(
      position, removed,
      buffer_.view().substr(static_cast<std::size_t>(position),
                            static_cast<std::size_t>(inserted)));
  view_->caretMoved(true);
  notifySelection();
  emit changed();
}

void TextControl::moveWith(const TextEdit& step) {
  // As the stock boxes: the caret after what the step put back, nothing
  // selected.
  anchor_ = cursor_ = step.position + step.inserted;
}

void TextControl::undo() {
  if (read_only_) return;
  if (const auto step = buffer_.undo(cursor_, anchor_)) {
    moveWith(*step);
    applied(step->position, step->removed, step->inserted);
  }
}

void TextControl::redo() {
  if (read_only_) return;
  if (const auto step = buffer_.redo(cursor_, anchor_)) {
    moveWith(*step);
    applied(step->position, step->removed, step->inserted);
  }
}

QMenu* TextControl::createStandardContextMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  const auto add = [this, menu](const QString& text, const char* name,
                                QKeySequence::StandardKey key, bool enabled,
                                void (TextControl::*slot)()) {
    QString label = text;
    const QKeySequence shortcut(key);
    if (!shortcut.isEmpty()) {
      label += u'\t' + shortcut.toString(QKeySequence::NativeText);
    }
    QAction* action = menu->addAction(label, this, slot);
    action->setObjectName(QLatin1String(name));
    action->setEnabled(enabled);
  };
  const bool has_text = buffer_.size() > 0;
  if (!read_only_) {
    add(tr("&Undo"), "edit-undo", QKeySequence::Undo, buffer_.canUndo(),
        &TextControl::undo);
    add(tr("&Redo"), "edit-redo", QKeySequence::Redo, buffer_.canRedo(),
        &TextControl::redo);
    menu->addSeparator();
    add(tr("Cu&t"), "edit-cut", QKeySequence::Cut, hasSelection(),
        &TextControl::cut);
  }
  add(tr("&Copy"), "edit-copy", QKeySequence::Copy, hasSelection(),
      &TextControl::copy);
  if (!read_only_) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    add(tr("&Paste"), "edit-paste", QKeySequence::Paste,
        data != nullptr && data->hasText(), &TextControl::paste);
    add(tr("Delete"), "edit-delete", QKeySequence::UnknownKey, hasSelection(),
        &TextControl::deleteSelection);
  }
  menu->addSeparator();
  add(tr("Select All"), "select-all", QKeySequence::SelectAll, has_text,
      &TextControl::selectAll);
  return menu;
}

// --- Keyboard ----------------------------------------------------------------

bool TextControl::takesShortcut(const QKeyEvent* key) const {
  return key->matches(QKeySequence::Copy) ||
         key->matches(QKeySequence::SelectAll) ||
         (!read_only_ && (key->matches(QKeySequence::Paste) ||
                          key->matches(QKeySequence::Cut) ||
                          key->matches(QKeySequence::Undo) ||
                          key->matches(QKeySequence::Redo) ||
                          (IsTyped(key->text()) &&
                           !(key->modifiers() & Qt::ControlModifier))));
}

bool TextControl::keyPress(QKeyEvent* event) {
  if (event->matches(QKeySequence::SelectAll)) {
    selectAll();
    offerPrimary();  // a keyboard selection is a selection too
    return true;
  }
  if (event->matches(QKeySequence::Copy)) {
    copy();
    return true;
  }
  if (navigate(event)) {
    offerPrimary();
    return true;
  }
  return !read_only_ && edit(event);
}

bool TextControl::navigate(QKeyEvent* event) {
  enum class Kind {
    NextChar,
    PrevChar,
    NextWord,
    PrevWord,
    NextLine,
    PrevLine,
    NextPage,
    PrevPage,
    LineStart,
    LineEnd,
    TextStart,
    TextEnd
  };
  struct Move {
    QKeySequence::StandardKey move;
    QKeySequence::StandardKey select;
    Kind kind;
  };
  static constexpr Move kMoves[] = {
      {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar,
       Kind::NextChar},
      {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar,
       Kind::PrevChar},
      {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord,
       Kind::NextWord},
      {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord,
       Kind::PrevWord},
      {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine,
       Kind::NextLine},
      {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine,
       Kind::PrevLine},
      {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage,
       Kind::NextPage},
      {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage,
       Kind::PrevPage},
      {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine,
       Kind::LineStart},
      {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine,
       Kind::LineEnd},
      {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument,
       Kind::TextStart},
      {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument,
       Kind::TextEnd},
  };
  const Move* found = nullptr;
  bool select = false;
  for (const Move& move : kMoves) {
    if (event->matches(move.move)) {
      found = &move;
      break;
    }
    if (event->matches(move.select)) {
      found = &move;
      select = true;
      break;
    }
  }
  if (found == nullptr) return false;
  const bool vertical =
      found->kind == Kind::NextLine || found->kind == Kind::PrevLine ||
      found->kind == Kind::NextPage || found->kind == Kind::PrevPage;
  // An edit box has no lines to move between.
  if (isSingleLine() && vertical) return false;

  const auto by_line = [this, select](LineStep step) {
    const qreal x = preferred_x_ >= 0 ? preferred_x_ : view_->caretX();
    const CaretStop stop = view_->lineStop(step, x);
    if (stop.no_line && (step == LineStep::Up || step == LineStep::Down)) {
      // Selecting past the first or last line takes the rest of the text,
      // as the stock boxes do; a plain move changes nothing, the selection
      // included.
      if (select) setCursor(step == LineStep::Up ? 0 : buffer_.size(), true);
      return;
    }
    setCursor(stop.position, select, stop.after_wrap);
    preferred_x_ = x;
  };
  const auto to_line_end = [this, select](LineStep step) {
    const CaretStop stop = view_->lineStop(step, 0);
    setCursor(stop.position, select, stop.after_wrap);
  };
  switch (found->kind) {
    case Kind::NextChar:
      setCursor(hasSelection() && !select ? selectionEnd()
                                          : buffer_.nextPosition(cursor_),
                select);
      break;
    case Kind::PrevChar:
      setCursor(hasSelection() && !select ? selectionStart()
                                          : buffer_.previousPosition(cursor_),
                select);
      break;
    case Kind::NextWord:
      setCursor(buffer_.nextWord(cursor_), select);
      break;
    case Kind::PrevWord:
      setCursor(buffer_.previousWord(cursor_), select);
      break;
    case Kind::NextLine:
      by_line(LineStep::Down);
      break;
    case Kind::PrevLine:
      by_line(LineStep::Up);
      break;
    case Kind::NextPage:
      by_line(LineStep::PageDown);
      break;
    case Kind::PrevPage:
      by_line(LineStep::PageUp);
      break;
    case Kind::LineStart:
      to_line_end(LineStep::Start);
      break;
    case Kind::LineEnd:
      to_line_end(LineStep::End);
      break;
    case Kind::TextStart:
      setCursor(0, select);
      break;
    case Kind::TextEnd:
      setCursor(buffer_.size(), select);
      break;
  }
  if (!vertical) preferred_x_ = -1;
  return true;
}

bool TextControl::edit(QKeyEvent* event) {
  if (event->matches(QKeySequence::Undo)) {
    undo();
  } else if (event->matches(QKeySequence::Redo)) {
    redo();
  } else if (event->matches(QKeySequence::Cut)) {
    cut();
  } else if (event->matches(QKeySequence::Paste)) {
    paste();
  } else if (event->matches(QKeySequence::InsertParagraphSeparator) ||
             event->matches(QKeySequence::InsertLineSeparator)) {
    if (isSingleLine()) return false;  // Enter is not typed into an edit box
    insertText(QStringLiteral("\r\n"));
  } else if (event->matches(QKeySequence::Delete)) {
    deleteTo(buffer_.nextPosition(cursor_));
  } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
    deleteTo(buffer_.nextWord(cursor_));
  } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
    deleteTo(buffer_.previousWord(cursor_));
  } else if (event->key() == Qt::Key_Backspace &&
             !(event->modifiers() & ~Qt::ShiftModifier)) {
    deleteTo(buffer_.backspaceFrom(cursor_));
  } else {
    const QString typed = event->text();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool command =
        (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) &&
        !(modifiers & Qt::AltModifier);  // Ctrl+Alt is AltGr
    if (command || !IsTyped(typed)) return false;
    insertText(typed);
  }
  return true;
}

// --- Input methods -----------------------------------------------------------

void TextControl::inputMethodEvent(QInputMethodEvent* event) {
  const bool commits =
      !event->commitString().isEmpty() || event->replacementLength() > 0;
  // Input of any kind, a composition starting included, takes the place of
  // the selection, as in the stock boxes.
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
      // A commit is a step of its own in the history, as in the stock
      // boxes, never joined to typing.
      replace(start, end - start, std::move(commit), EditKind::Other);
      setCursor(caret, false);
    }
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

// --- Mouse and drops ---------------------------------------------------------

void TextControl::mousePress(const QMouseEvent* event) {
  commitPreedit();
  const QPointF point = event->position();
  bool after_wrap = false;
  if (event->button() == Qt::LeftButton && triple_click_.isActive() &&
      (point.toPoint() - triple_point_).manhattanLength() <
          QApplication::startDragDistance()) {
    triple_click_.stop();
    selectLineAt(view_->hitTest(point, &after_wrap));
    offerPrimary();
    // Dragging on extends by lines, as stock text boxes do.
    first_line_start_ = selectionStart();
    first_line_end_ = selectionEnd();
    selecting_ = true;
  } else if (event->button() == Qt::LeftButton) {
    const qsizetype position = view_->hitTest(point, &after_wrap);
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (!shift && hasSelection() && position > selectionStart() &&
        position < selectionEnd()) {
      // Maybe the start of dragging the selection out.
      drag_pending_ = true;
      press_point_ = point.toPoint();
      return;
    }
    if (shift && first_line_end_ >= 0 && !isSingleLine()) {
      // Shift+click after a triple-click extends by whole lines, as in the
      // stock memo (a QLineEdit has no lines to extend by).
      extendLinesTo(position, first_line_start_, first_line_end_);
    } else {
      setCursor(position, shift, after_wrap);
      first_line_end_ = -1;
    }
    selecting_ = true;
  } else if (event->button() == Qt::MiddleButton && !read_only_ &&
             QGuiApplication::clipboard()->supportsSelection()) {
    // X11 middle-click paste of the selection.
    setCursor(view_->hitTest(point, &after_wrap), false);
    insertText(QGuiApplication::clipboard()->text(QClipboard::Selection));
  }
}

void TextControl::mouseMove(const QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const QPoint point = event->position().toPoint();
  if (drag_pending_) {
    if ((point - press_point_).manhattanLength() >=
        QApplication::startDragDistance()) {
      startDrag();
    }
    return;
  }
  if (!selecting_) return;
  bool after_wrap = false;
  const qsizetype position = view_->hitTest(point, &after_wrap);
  dragSelectionTo(position, after_wrap);
}

void TextControl::dragSelectionTo(qsizetype position, bool after_wrap) {
  if (first_line_end_ < 0) {
    setCursor(position, true, after_wrap);
  } else {
    extendLinesTo(position, first_line_start_, first_line_end_);
  }
}

void TextControl::mouseRelease(const QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (drag_pending_) {
    // A click inside the selection, not a drag: the caret goes there.
    drag_pending_ = false;
    bool after_wrap = false;
    const qsizetype position = view_->hitTest(event->position(), &after_wrap);
    setCursor(position, false, after_wrap);
  }
  // The lines a triple-click took stay known for a Shift+click.
  selecting_ = false;
  offerPrimary();
}

void TextControl::mouseDoubleClick(const QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  selecting_ = false;
  drag_pending_ = false;
  first_line_end_ = -1;
  bool after_wrap = false;
  selectWordAt(view_->hitTest(event->position(), &after_wrap));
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
