#include "textunits.h"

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

qsizetype NextClusterStart(std::u16string_view text, qsizetype i,
                           bool multi_line) {
  const auto size = static_cast<qsizetype>(text.size());
  if (i >= size) return size;
  if (IsLineBreak(text[static_cast<std::size_t>(i)])) {
    return multi_line ? AfterLineBreak(text, i) : i + 1;
  }
  i += CodePointLength(text, i);
  int length = 1;
  while (i < size && ExtendsCluster(CodePointAt(text, i, &length))) {
    i += length;
  }
  return i;
}

qsizetype PreviousClusterStart(std::u16string_view text, qsizetype i,
                               bool multi_line) {
  if (i <= 0) return 0;
  if (multi_line && CrLfAt(text, i - 2)) return i - 2;
  while (i > 0) {
    i = PreviousCodePoint(text, i);
    // A mark right after a line break starts a cluster of its own.
    if (!ExtendsCluster(CodePointAt(text, i)) ||
        (i > 0 && IsLineBreak(text[static_cast<std::size_t>(i - 1)]))) {
      break;
    }
  }
  return i;
}

}  // namespace quorvane
