#include "textcontrol.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <utility>

#include "qtext.h"

namespace quorvane {
namespace {

// Whether two texts hold the same units: memcmp, which runs in wide lanes,
// where the string's compare goes a unit at a time over megabytes.
bool SameUnits(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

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

TextControl::~TextControl() { letGoOfCopy(); }

void TextControl::setText(Text&& text) {
  // Exactly as given, up to the first U+0000.
  Text held = std::move(text);
  held.resize(BeforeNul(held).size());
  if (SameUnits(held, buffer_.text())) return;
  accessible_.textReplaced(buffer_.view(), held);
  letGoOfCopy();
  buffer_.setText(std::move(held));
  // An edit box puts the cursor after a new text, a memo before it.
  anchor_ = cursor_ = isSingleLine() ? buffer_.size() : 0;
  after_wrap_ = false;
  // What a double- or triple-click took went with the old text.
  first_line_end_ = -1;
  word_end_ = -1;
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
  view_->caretMoved(!hold_scroll_);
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
    copied_ = std::make_shared<CopiedUnits>(
        &buffer_.text(), static_cast<std::size_t>(copied_start_),
        static_cast<std::size_t>(copied_end_ - copied_start_));
  }
  return copied_;
}

void TextControl::letGoOfCopy() {
  if (!copied_) return;
  // Only a copy the clipboard or the X11 selection still holds is taken.
  if (copied_.use_count() > 1) copied_->keep();
  copied_.reset();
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
  insertInput(std::move(text));
}

void TextControl::deleteSelection() {
  if (read_only_ || !hasSelection()) return;
  replace(selectionStart(), selectionEnd() - selectionStart(), Text(),
          EditKind::Other, selectionCursors());
}

void TextControl::deleteTo(qsizetype other_end, EditKind kind) {
  if (read_only_) return;
  if (hasSelection()) {
    deleteSelection();
  } else if (other_end != cursor_) {
    const qsizetype from = std::min(cursor_, other_end);
    // The stock memo's Delete and Ctrl+Backspace make their cursor from
    // the caret toward the other end, Backspace and Ctrl+Delete the other
    // way round.
    const bool forward = other_end > cursor_;
    const bool stays = kind == EditKind::Deleting ? forward : !forward;
    replace(from, std::max(cursor_, other_end) - from, Text(), kind,
            stays ? UndoCursors::Stay : UndoCursors::MoveOn);
  } else {
    // Nothing to delete, but the x kept for Up and Down goes all the same,
    // as after the stock memo's deletions.
    preferred_x_ = -1;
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
          typing ? EditKind::Typing : EditKind::Other, selectionCursors());
}

void TextControl::insertInput(Text&& text) {
  if (text.empty() && !hasSelection()) return;
  buffer_.endTypingRun();
  const EditKind kind = !text.empty() && !IsParagraphBreak(text.back())
                            ? EditKind::Input
                            : EditKind::Other;
  replace(selectionStart(), selectionEnd() - selectionStart(), std::move(text),
          kind, selectionCursors());
}

void TextControl::replace(qsizetype position, qsizetype length, Text&& with,
                          EditKind kind, UndoCursors cursors) {
  const qsizetype inserted = static_cast<qsizetype>(with.size());
  letGoOfCopy();
  const std::u16string_view removed =
      buffer_.replace(position, length, std::move(with), kind, cursors);
  anchor_ = cursor_ = position + inserted;
  applied(position, removed.empty() ? std::u16string_view() : removed,
          inserted);
}

void TextControl::applied(qsizetype position, std::u16string_view removed,
                          qsizetype inserted, UndoCursors cursors) {
  after_wrap_ = false;
  preferred_x_ = -1;
  // The lines a triple-click took move with the text, as a stock text
  // cursor does, for a later Shift+click.
  // So does the word a double-click took. Text put in at such a cursor
  // goes before it, unless an undo puts back a deletion whose cursors stay.
  const auto removed_units = static_cast<qsizetype>(removed.size());
  const auto moved = [&](qsizetype p) {
    if (p >= position + removed_units) {
      p -= removed_units;
    } else if (p > position) {
      p = position;
    }
    if (p == position && cursors == UndoCursors::Stay) return p;
    return p >= position ? p + inserted : p;
  };
  const auto move_span = [&](qsizetype& start, qsizetype& end) {
    if (end < 0) return;
    start = moved(start);
    end = moved(end);
    if (end <= start) end = -1;
  };
  move_span(first_line_start_, first_line_end_);
  move_span(word_start_, word_end_);
  view_->textReplaced(position, removed_units, inserted);
  accessible_.textEdited(
      position, removed,
      buffer_.view().substr(static_cast<std::size_t>(position),
                            static_cast<std::size_t>(inserted)));
  view_->caretMoved(!hold_scroll_);
  notifySelection();
  emit changed();
}

void TextControl::moveWith(const TextEdit& step) {
  // As the stock boxes: nothing selected, the caret where the step says
  // (after what it put back, unless it was made elsewhere).
  anchor_ = cursor_ = step.caret;
}

void TextControl::undo() {
  if (read_only_ || !buffer_.canUndo()) return;
  letGoOfCopy();
  if (const auto step = buffer_.undo()) {
    moveWith(*step);
    applied(step->position, step->removed, step->inserted, step->cursors);
  }
}

void TextControl::redo() {
  if (read_only_ || !buffer_.canRedo()) return;
  letGoOfCopy();
  if (const auto step = buffer_.redo()) {
    moveWith(*step);
    applied(step->position, step->removed, step->inserted, step->cursors);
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
      // included, but still brings the caret into view (after Ctrl+A, which
      // left the view where it was), as the stock memo's key handling does.
      if (select) {
        setCursor(step == LineStep::Up ? 0 : buffer_.size(), true);
      } else {
        view_->caretMoved(!hold_scroll_);
      }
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
    deleteTo(buffer_.nextPosition(cursor_), EditKind::Deleting);
  } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
    // A word deleted is a step of its own, as in the stock memo.
    deleteTo(buffer_.nextWord(cursor_), EditKind::Other);
  } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
    deleteTo(buffer_.previousWord(cursor_), EditKind::Other);
  } else if (event->key() == Qt::Key_Backspace &&
             !(event->modifiers() & ~Qt::ShiftModifier)) {
    deleteTo(buffer_.backspaceFrom(cursor_), EditKind::Deleting);
  } else {
    const QString typed = event->text();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool command =
        (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) &&
        !(modifiers & Qt::AltModifier);  // Ctrl+Alt is AltGr
    if (command || !IsTyped(typed)) return false;
    insertText(typed);
  }
  // Any editing key shows the caret, even one that changed nothing (Ctrl+Z
  // with nothing to undo after Ctrl+A), as in the stock memo.
  if (!read_only_) view_->caretMoved(true);
  return true;
}

}  // namespace quorvane
