#include "textunits.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace quorvane {

bool ExtendsCluster(char32_t c) {
  if (c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) ||
      (c >= 0xE0100 && c <= 0xE01EF)) {
    return true;
  }
  const QChar::Category category = QChar::category(c);
  return category == QChar::Mark_NonSpacing ||
         category == QChar::Mark_SpacingCombining ||
         category == QChar::Mark_Enclosing;
}

qsizetype UnitsFrom(std::u16string_view text, qsizetype position,
                    qsizetype count) {
  const auto size = static_cast<qsizetype>(text.size());
  for (; count > 0 && position <= size; --count) {
    position = CrLfAt(text, position) ? position + 2 : position + 1;
  }
  for (; count < 0 && position >= 0; ++count) {
    position = CrLfAt(text, position - 2) ? position - 2 : position - 1;
  }
  return position < 0 || position > size ? -1 : position;
}

bool ParagraphReadsRightToLeft(std::u16string_view text, qsizetype start,
                               qsizetype* reach) {
  const auto size = static_cast<qsizetype>(text.size());
  const qsizetype limit = std::min(size, start + kDirectionReach);
  for (qsizetype i = start; i < limit;) {
    const char16_t unit = text[static_cast<std::size_t>(i)];
    if (IsParagraphBreak(unit)) {
      *reach = i + 1;
      return false;
    }
    int length = 1;
    const char32_t cp = CodePointAt(text, i, &length);
    // A lone high surrogate looked at the unit after it for a pair.
    const qsizetype read =
        i + length + (length == 1 && QChar::isHighSurrogate(unit));
    switch (QChar::direction(cp)) {
      case QChar::DirL:
        *reach = read;
        return false;
      case QChar::DirR:
      case QChar::DirAL:
        *reach = read;
        return true;
      default:
        break;
    }
    i += length;
  }
  *reach = limit < size ? limit : size + 1;
  return false;
}

namespace {

// How far around a position grapheme clusters are worked out; a longer
// cluster is cut.
constexpr qsizetype kClusterReach = 64;

// The grapheme cluster boundary after (`forward`) or before `i`, by
// Unicode's extended grapheme clusters as the stock boxes move their caret:
// a flag, a skin tone or a ZWJ sequence is one stop.
qsizetype ClusterBoundary(std::u16string_view text, qsizetype i, bool forward) {
  const auto size = static_cast<qsizetype>(text.size());
  qsizetype from = std::max<qsizetype>(0, i - kClusterReach);
  if (from > 0 && QChar::isLowSurrogate(text[static_cast<std::size_t>(from)])) {
    --from;
  }
  const qsizetype to = std::min(size, i + kClusterReach);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme,
                             reinterpret_cast<const QChar*>(text.data() + from),
                             to - from);
  finder.setPosition(i - from);
  const qsizetype found =
      forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
  if (found < 0) return forward ? to : from;
  return from + found;
}

}  // namespace

qsizetype NextClusterStart(std::u16string_view text, qsizetype i,
                           bool multi_line) {
  const auto size = static_cast<qsizetype>(text.size());
  if (i >= size) return size;
  if (IsLineBreak(text[static_cast<std::size_t>(i)])) {
    return multi_line ? AfterLineBreak(text, i) : i + 1;
  }
  // A whole grapheme cluster, never past a line break or into a pair.
  const qsizetype next = ClusterBoundary(text, i, true);
  qsizetype end = i + CodePointLength(text, i);
  while (end < next && !IsLineBreak(text[static_cast<std::size_t>(end)])) {
    end += CodePointLength(text, end);
  }
  return std::min(end, size);
}

qsizetype PreviousClusterStart(std::u16string_view text, qsizetype i,
                               bool multi_line) {
  if (i <= 0) return 0;
  if (multi_line && CrLfAt(text, i - 2)) return i - 2;
  qsizetype start = PreviousCodePoint(text, i);
  if (IsLineBreak(text[static_cast<std::size_t>(start)])) return start;
  // A mark right after a line break starts a cluster of its own.
  const qsizetype previous = ClusterBoundary(text, i, false);
  while (start > previous &&
         !IsLineBreak(text[static_cast<std::size_t>(start - 1)])) {
    start = PreviousCodePoint(text, start);
  }
  return start;
}

}  // namespace quorvane
