/*
 * Maps the page's mode index to an EscapeMode and runs the matching conversion; only unescaped
 * text is cut here at its first U+0000.
 */
#include "escapepage.h"

#include "quorvane/escape.h"

namespace quorvane {

std::optional<EscapeMode> EscapeModeFromIndex(int index) {
  switch (index) {
    case 0:
      return EscapeMode::Escape;
    case 1:
      return EscapeMode::UnEscape;
    default:
      return std::nullopt;
  }
}

Text ConvertEscapePage(std::u16string_view input, EscapeMode mode) {
  if (mode == EscapeMode::Escape) return EscapeText(input, kEscapeKeptSet);
  Text out = UnEscapeText(input);
  out.resize(UpToNul(out).size());  // in place: no copy of a large result
  return out;
}

}  // namespace quorvane
