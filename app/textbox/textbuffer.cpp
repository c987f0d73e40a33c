#include "textbuffer.h"

#include <QChar>
#include <QStringView>
#include <algorithm>

namespace quorvane {
namespace {

// Word classes for moving and double-clicking by words, as the stock boxes
// have them: blanks, the ASCII punctuation Qt's layout counts as word
// separators, and everything else (letters, CJK, emoji, other punctuation)
// as words.
enum class CharClass { Blank, Word, Break, Separator };

constexpr bool IsWordSeparator(char16_t c) {
  constexpr std::u16string_view kSeparators =
      u".,?!@#$:;-<>[](){}=/+%&^*'\"`~|\\";
  return kSeparators.find(c) != std::u16string_view::npos;
}

CharClass ClassOf(char16_t unit) {
  if (IsLineBreak(unit)) return CharClass::Break;
  if (QChar::isSpace(unit)) return CharClass::Blank;
  if (IsWordSeparator(unit)) return CharClass::Separator;
  return CharClass::Word;
}

// `text` with every LF that does not follow a CR made CR LF, copied run by
// run between the LFs, which Qt's search finds many units at a time.
Text CrLfForLf(std::u16string_view text) {
  const QStringView units(text.data(), static_cast<qsizetype>(text.size()));
  Text out;
  // Room for a CR every 32 units, more than lines of text need; a text
  // denser in line breaks grows.
  out.reserve(text.size() + text.size() / 32 + 1);
  std::size_t from = 0;
  for (qsizetype i = units.indexOf(u'\n'); i >= 0;
       i = units.indexOf(u'\n', i + 1)) {
    const auto at = static_cast<std::size_t>(i);
    if (at > 0 && text[at - 1] == u'\r') continue;
    out.append(text.substr(from, at - from));
    out += u'\r';
    from = at;  // the LF goes with the next run
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace

Text CopiedText(std::u16string_view text) {
  Text out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (!CrLfAt(text, static_cast<qsizetype>(i))) continue;
    out.append(text.substr(from, i - from));
    from = i + 1;  // keep the LF
  }
  out.append(text.substr(from));
  return out;
}

Text TextBuffer::typed(std::u16string_view text) const {
  text = BeforeNul(text);
  return multi_line_ ? CrLfForLf(text) : Text(text);
}

void TextBuffer::setText(Text&& text) {
  text_ = std::move(text);
  undo_.clear();
  redo_.clear();
}

std::u16string_view TextBuffer::replace(qsizetype position, qsizetype length,
                                        Text&& with, EditKind kind,
                                        UndoCursors cursors) {
  const auto at = static_cast<std::size_t>(position);
  const auto count = static_cast<std::size_t>(length);
  const qsizetype inserted = static_cast<qsizetype>(with.size());
  UndoStep* last = undo_.empty() ? nullptr : &undo_.back();
  redo_.clear();
  if (kind == EditKind::Typing && length == 0 && last != nullptr &&
      last->typing_end == position && last->stored_at == stored_) {
    // Only units put in count as stored (typing nothing stores nothing).
    if (inserted > 0) ++stored_;
    last->stored_at = stored_;
    last->remove += inserted;
    last->typing_end += inserted;
    if (last->carets.redone >= 0) last->carets.redone += inserted;
    text_.replace(at, count, with);
    return {};
  }
  if (kind == EditKind::Deleting && multi_line_ &&
      std::any_of(text_.begin() + position, text_.begin() + position + length,
                  IsParagraphBreak)) {
    // A paragraph break deleted is a step of its own, as the stock memo
    // keeps the removal of a paragraph apart from the characters deleted
    // beside it.
    kind = EditKind::Other;
  }
  if (kind == EditKind::Deleting && inserted == 0 && last != nullptr &&
      last->kind == EditKind::Deleting && last->remove == 0 &&
      (position == last->position || position + length == last->position)) {
    // Delete again at the same place adds to the end of what goes back;
    // Backspace again, to its start.
    const bool forward = position == last->position;
    const std::size_t old_size = last->restore.size();
    const Text removed = text_.substr(at, count);
    if (forward) {
      last->restore += removed;
    } else {
      last->restore.insert(0, removed);
      last->position = position;
    }
    text_.erase(at, count);
    return std::u16string_view(last->restore)
        .substr(forward ? old_size : 0, count);
  }
  const bool typed_on = kind == EditKind::Typing || kind == EditKind::Input;
  const qsizetype typing_end = typed_on ? position + inserted : -1;
  if (inserted > 0) ++stored_;
  if (position == 0 && length == size()) {
    // A paste over everything: the old text moves into the history whole.
    undo_.push_back({position,
                     std::move(text_),
                     inserted,
                     kind,
                     {},
                     typing_end,
                     stored_,
                     cursors});
    text_ = std::move(with);
    return undo_.back().restore;
  }
  undo_.push_back({position,
                   text_.substr(at, count),
                   inserted,
                   kind,
                   {},
                   typing_end,
                   stored_,
                   cursors});
  text_.replace(at, count, with);
  return undo_.back().restore;
}

void TextBuffer::endTypingRun() {
  if (!undo_.empty()) undo_.back().typing_end = -1;
}

void TextBuffer::joinLast(int count, StepCarets carets) {
  if (count < 1 || undo_.size() < static_cast<std::size_t>(count)) return;
  while (count-- > 1) {
    // `later` was made on the text `earlier` left; both become one step
    // over the span either touched, in the text before `earlier`.
    UndoStep later = std::move(undo_.back());
    undo_.pop_back();
    UndoStep& earlier = undo_.back();
    const auto later_old = static_cast<qsizetype>(later.restore.size());
    // Units of the text between the two steps, read from the text now.
    const auto between = [&](qsizetype from, qsizetype to) {
      Text out;
      for (qsizetype i = from; i < to; ++i) {
        if (i < later.position) {
          out += at(i);
        } else if (i < later.position + later_old) {
          out += later.restore[static_cast<std::size_t>(i - later.position)];
        } else {
          out += at(i - later_old + later.remove);
        }
      }
      return out;
    };
    const qsizetype start = std::min(earlier.position, later.position);
    const qsizetype end =
        std::max(earlier.position + earlier.remove, later.position + later_old);
    Text restore = between(start, earlier.position);
    restore += earlier.restore;
    restore += between(earlier.position + earlier.remove, end);
    earlier.remove = end - start - later_old + later.remove;
    earlier.position = start;
    earlier.restore = std::move(restore);
    earlier.kind = EditKind::Other;
    earlier.typing_end = later.typing_end;
    earlier.stored_at = later.stored_at;
  }
  undo_.back().carets = carets;
}

std::optional<TextEdit> TextBuffer::undo() { return applyStep(undo_, redo_); }

std::optional<TextEdit> TextBuffer::redo() { return applyStep(redo_, undo_); }

std::optional<TextEdit> TextBuffer::applyStep(std::vector<UndoStep>& from,
                                              std::vector<UndoStep>& to) {
  if (from.empty()) return std::nullopt;
  UndoStep step = std::move(from.back());
  from.pop_back();
  const auto at = static_cast<std::size_t>(step.position);
  const qsizetype inserted = static_cast<qsizetype>(step.restore.size());
  // The opposite step puts back what this one replaces.
  to.push_back({step.position,
                text_.substr(at, static_cast<std::size_t>(step.remove)),
                inserted, EditKind::Other,
                StepCarets{step.carets.redone, step.carets.undone},
                step.typing_end, step.stored_at, step.opposite, step.cursors});
  text_.replace(at, static_cast<std::size_t>(step.remove), step.restore);
  const qsizetype caret =
      step.carets.undone >= 0 ? step.carets.undone : step.position + inserted;
  return TextEdit{step.position, to.back().restore, inserted, caret,
                  step.cursors};
}

// --- Positions ---------------------------------------------------------------

qsizetype TextBuffer::validPosition(qsizetype position) const {
  const qsizetype p = std::clamp<qsizetype>(position, 0, size());
  // Never inside a CR LF or a surrogate pair.
  if (p > 0 && p < size() &&
      (crLfAt(p - 1) ||
       (QChar::isLowSurrogate(at(p)) && QChar::isHighSurrogate(at(p - 1))))) {
    return p - 1;
  }
  return p;
}

bool TextBuffer::crLfAt(qsizetype position) const {
  // One line break in a memo; two characters on one line.
  return multi_line_ && CrLfAt(text_, position);
}

char32_t TextBuffer::codePointAt(qsizetype position) const {
  return CodePointAt(text_, position);
}

qsizetype TextBuffer::nextPosition(qsizetype position) const {
  return NextClusterStart(text_, position, multi_line_);
}

qsizetype TextBuffer::previousPosition(qsizetype position) const {
  return PreviousClusterStart(text_, position, multi_line_);
}

qsizetype TextBuffer::previousCodePoint(qsizetype position) const {
  return PreviousCodePoint(text_, position);
}

qsizetype TextBuffer::backspaceFrom(qsizetype position) const {
  return position > 0 && IsLineBreak(at(position - 1))
             ? previousPosition(position)
             : previousCodePoint(position);
}

qsizetype TextBuffer::nextWord(qsizetype position) const {
  if (position >= size()) return size();
  const CharClass start = ClassOf(at(position));
  if (start == CharClass::Break) return nextPosition(position);
  while (position < size() && ClassOf(at(position)) == start) ++position;
  while (position < size() && ClassOf(at(position)) == CharClass::Blank) {
    ++position;
  }
  return validPosition(position);
}

qsizetype TextBuffer::previousWord(qsizetype position) const {
  if (position <= 0) return 0;
  if (IsLineBreak(at(position - 1))) return previousPosition(position);
  --position;
  while (position > 0 && ClassOf(at(position)) == CharClass::Blank) {
    --position;
  }
  const CharClass start = ClassOf(at(position));
  // Blanks back to a line's start stop there, as in the stock boxes.
  if (start == CharClass::Break) return validPosition(position + 1);
  while (position > 0 && ClassOf(at(position - 1)) == start) --position;
  return validPosition(position);
}

std::pair<qsizetype, qsizetype> TextBuffer::wordAt(qsizetype position) const {
  position = validPosition(position);
  // Words as Qt's layout skips them: a run of separators or a run of other
  // characters that are not blanks, inside one paragraph (a memo's line, an
  // edit box's whole text).
  const Span block =
      multi_line_ ? ParagraphAt(text_, position) : Span{0, size()};
  qsizetype block_end = block.end;
  if (multi_line_) {
    block_end = position;
    while (block_end < size() && !IsLineBreak(at(block_end))) ++block_end;
  }
  const auto blank = [this](qsizetype i) { return QChar::isSpace(at(i)); };
  const auto separator = [this](qsizetype i) { return IsWordSeparator(at(i)); };
  const auto previous_word = [&](qsizetype p) {
    while (p > block.start && blank(p - 1)) --p;
    if (p > block.start && separator(p - 1)) {
      while (p > block.start && separator(p - 1)) --p;
    } else {
      while (p > block.start && !blank(p - 1) && !separator(p - 1)) --p;
    }
    return p;
  };
  const auto word_end = [&](qsizetype p) {
    if (p < block_end && separator(p)) {
      while (p < block_end && separator(p)) ++p;
    } else {
      while (p < block_end && !blank(p) && !separator(p)) ++p;
    }
    return p;
  };
  if (!multi_line_) {
    // As a QLineEdit: the word before the unit after the press, to its
    // end less trailing blanks.
    const qsizetype start = previous_word(std::min(position + 1, block_end));
    qsizetype end = word_end(start);
    while (end < block_end && blank(end)) ++end;
    while (end > position && end > start && blank(end - 1)) --end;
    return {validPosition(start), validPosition(std::max(start, end))};
  }
  // As QPlainTextEdit's word under the cursor: back to the word's start
  // (nothing at a line's end after a blank or separator), then on to its
  // end; a blank selects nothing.
  qsizetype start = position;
  if (position > block.start &&
      !(position == block_end &&
        (blank(position - 1) || separator(position - 1)))) {
    start = previous_word(position < block_end ? position + 1 : position);
  }
  return {validPosition(start), validPosition(word_end(start))};
}

std::pair<qsizetype, qsizetype> TextBuffer::lineAt(qsizetype position) const {
  if (!multi_line_) return {0, size()};
  const Span line = ParagraphAt(text_, validPosition(position));
  return {line.start, line.end};
}

}  // namespace quorvane
