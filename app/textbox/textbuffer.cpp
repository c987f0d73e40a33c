#include "textbuffer.h"

#include <QChar>
#include <algorithm>

namespace quorvane {
namespace {

// Word classes for moving and double-clicking by words.
enum class CharClass { Blank, Word, Break, Other };

CharClass ClassOf(char16_t unit) {
  const QChar c(unit);
  if (IsLineBreak(unit)) return CharClass::Break;
  if (c == u' ' || c == u'\t' || c == QChar(0x3000)) return CharClass::Blank;
  if (c.isLetterOrNumber() || c == u'_' || c.isMark()) return CharClass::Word;
  return CharClass::Other;
}

// `text` with every LF that does not follow a CR made CR LF; copied run by
// run, and only when there is such an LF.
Text CrLfForLf(Text text) {
  std::size_t lone = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) ++lone;
  }
  if (lone == 0) return text;
  Text out;
  out.reserve(text.size() + lone);
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\n' || (i > 0 && text[i - 1] == u'\r')) continue;
    out.append(text, from, i - from);
    out += u'\r';
    from = i;  // the LF goes with the next run
  }
  out.append(text, from);
  return out;
}

}  // namespace

Text CopiedText(std::u16string_view text) {
  Text out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'\r' || text[i + 1] != u'\n') continue;
    out.append(text.substr(from, i - from));
    from = i + 1;  // keep the LF
  }
  out.append(text.substr(from));
  return out;
}

Text TextBuffer::typed(Text text) const {
  text.resize(BeforeNul(text).size());
  return multi_line_ ? CrLfForLf(std::move(text)) : text;
}

void TextBuffer::setText(Text&& text) {
  text_ = std::move(text);
  undo_.clear();
  redo_.clear();
}

std::u16string_view TextBuffer::replace(qsizetype position, qsizetype length,
                                        Text&& with, bool typing,
                                        qsizetype cursor, qsizetype anchor) {
  const auto at = static_cast<std::size_t>(position);
  const auto count = static_cast<std::size_t>(length);
  const qsizetype inserted = static_cast<qsizetype>(with.size());
  const bool joins = typing && length == 0 && !undo_.empty() &&
                     undo_.back().typing && undo_.back().restore.empty() &&
                     undo_.back().position + undo_.back().remove == position;
  redo_.clear();
  if (joins) {
    undo_.back().remove += inserted;
  } else if (position == 0 && length == size()) {
    // A paste over everything: the old text moves into the history whole.
    undo_.push_back(
        {position, std::move(text_), inserted, cursor, anchor, typing});
    text_ = std::move(with);
    return undo_.back().restore;
  } else {
    undo_.push_back(
        {position, text_.substr(at, count), inserted, cursor, anchor, typing});
  }
  text_.replace(at, count, with);
  return joins ? std::u16string_view() : undo_.back().restore;
}

std::optional<TextEdit> TextBuffer::undo(qsizetype cursor, qsizetype anchor) {
  return applyStep(undo_, redo_, cursor, anchor);
}

std::optional<TextEdit> TextBuffer::redo(qsizetype cursor, qsizetype anchor) {
  return applyStep(redo_, undo_, cursor, anchor);
}

std::optional<TextEdit> TextBuffer::applyStep(std::vector<UndoStep>& from,
                                              std::vector<UndoStep>& to,
                                              qsizetype cursor,
                                              qsizetype anchor) {
  if (from.empty()) return std::nullopt;
  UndoStep step = std::move(from.back());
  from.pop_back();
  const auto at = static_cast<std::size_t>(step.position);
  const qsizetype inserted = static_cast<qsizetype>(step.restore.size());
  // The opposite step puts back what this one replaces.
  to.push_back({step.position,
                text_.substr(at, static_cast<std::size_t>(step.remove)),
                inserted, cursor, anchor, false});
  text_.replace(at, static_cast<std::size_t>(step.remove), step.restore);
  return TextEdit{step.position, to.back().restore, inserted,
                  step.cursor_before, step.anchor_before};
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
  --position;
  while (position > 0 && ClassOf(at(position)) == CharClass::Blank) {
    --position;
  }
  const CharClass start = ClassOf(at(position));
  if (start == CharClass::Break) return validPosition(position);
  while (position > 0 && ClassOf(at(position - 1)) == start) --position;
  return validPosition(position);
}

std::pair<qsizetype, qsizetype> TextBuffer::wordAt(qsizetype position) const {
  if (text_.empty()) return {0, 0};
  position = validPosition(std::min(position, size() - 1));
  const CharClass word = ClassOf(at(position));
  qsizetype start = position;
  qsizetype end = nextPosition(position);
  if (word != CharClass::Break) {
    while (start > 0 && ClassOf(at(start - 1)) == word) --start;
    while (end < size() && ClassOf(at(end)) == word) ++end;
  }
  return {validPosition(start), validPosition(end)};
}

std::pair<qsizetype, qsizetype> TextBuffer::lineAt(qsizetype position) const {
  if (!multi_line_) return {0, size()};
  const Span line = ParagraphAt(text_, validPosition(position));
  return {line.start, line.end};
}

}  // namespace quorvane
