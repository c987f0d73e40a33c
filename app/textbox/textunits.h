// The units a text box holds and the rules it reads them by: what a line
// break is, where the unit after one starts, what joins a character to the
// one before it, and where code points start. The buffer, the layout, the
// view and what accessibility tools see all ask here, and nowhere else.
#ifndef QUORVANE_TEXTBOX_TEXTUNITS_H
#define QUORVANE_TEXTBOX_TEXTUNITS_H

#include <QChar>
#include <QStringView>
#include <QtGlobal>
#include <algorithm>
#include <string>
#include <string_view>

namespace quorvane {

// Text as a text box holds it: UTF-16 code units (the codecs' Text, the same
// type, so the window hands texts over without a copy).
using Text = std::u16string;

// The part of `text` before its first U+0000, where a text box's text ends.
// Searched by Qt, many units at a time: pastes of megabytes go through it.
[[nodiscard]] inline std::u16string_view BeforeNul(std::u16string_view text) {
  const qsizetype nul =
      QStringView(text.data(), static_cast<qsizetype>(text.size()))
          .indexOf(QChar(0));
  return nul < 0 ? text : text.substr(0, static_cast<std::size_t>(nul));
}

// --- Line breaks -------------------------------------------------------------

// Units that end a line in a multi-line box: CR (with the LF after it, when
// there is one), LF, NEL, U+2028 and U+2029, as Unicode's mandatory breaks.
[[nodiscard]] constexpr bool IsLineBreak(char16_t c) {
  return c == u'\r' || c == u'\n' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Whether a CR LF, one line break in a multi-line box, starts at `i`; false
// out of range.
[[nodiscard]] constexpr bool CrLfAt(std::u16string_view text, qsizetype i) {
  return i >= 0 && i + 1 < static_cast<qsizetype>(text.size()) &&
         text[static_cast<std::size_t>(i)] == u'\r' &&
         text[static_cast<std::size_t>(i) + 1] == u'\n';
}

// Where the unit after the line break at `i` (IsLineBreak(text[i])) starts:
// past a CR LF whole, else past the one unit; a lone CR is one unit whatever
// follows it.
[[nodiscard]] constexpr qsizetype AfterLineBreak(std::u16string_view text,
                                                 qsizetype i) {
  return CrLfAt(text, i) ? i + 2 : i + 1;
}

// The position `count` units on from `position` (back when `count` is
// negative) in a multi-line text, a CR LF counted as one unit as the stock
// memo counts its paragraph break (an input method's replacement ranges are
// counted so); -1 when that falls outside the text. `position` is never
// inside a CR LF.
[[nodiscard]] qsizetype UnitsFrom(std::u16string_view text, qsizetype position,
                                  qsizetype count);

// Units that end a paragraph: every line break but U+2028, Unicode's line
// separator, which breaks the line inside its paragraph (the stock memo
// reads it so too). What screen readers are told a paragraph is.
[[nodiscard]] constexpr bool IsParagraphBreak(char16_t c) {
  return IsLineBreak(c) && c != 0x2028;
}

// How far into a paragraph its direction is looked for, so that no
// keystroke reads a long line whole.
inline constexpr qsizetype kDirectionReach = 4096;

// Whether the paragraph starting at `start` reads right to left, as the
// stock memo decides: by its first strong character, left to right when
// none comes before its end (IsParagraphBreak) or within kDirectionReach
// units. *reach is one past the last unit it read (the text's end counts as
// a unit).
[[nodiscard]] bool ParagraphReadsRightToLeft(std::u16string_view text,
                                             qsizetype start, qsizetype* reach);

// The stretch holding `i` between units for which `ends` holds: from after
// the break before it to after the break that ends it (AfterLineBreak), or
// to the end of the text. `i` is clamped to the text; inside a CR LF it
// reads as at the CR.
struct Span {
  qsizetype start = 0;
  qsizetype end = 0;
  friend bool operator==(const Span&, const Span&) = default;
};
[[nodiscard]] constexpr Span SpanBetweenBreaks(std::u16string_view text,
                                               qsizetype i,
                                               bool (*ends)(char16_t)) {
  const auto size = static_cast<qsizetype>(text.size());
  i = std::clamp<qsizetype>(i, 0, size);
  // Inside a CR LF: the paragraph the pair ends.
  if (CrLfAt(text, i - 1)) --i;
  qsizetype start = i;
  while (start > 0 && !ends(text[static_cast<std::size_t>(start - 1)])) {
    --start;
  }
  qsizetype end = i;
  while (end < size && !ends(text[static_cast<std::size_t>(end)])) {
    ++end;
  }
  return {start, end < size ? AfterLineBreak(text, end) : end};
}

// The line between hard breaks holding `i` (every IsLineBreak ends it), as
// SpanBetweenBreaks.
[[nodiscard]] constexpr Span ParagraphAt(std::u16string_view text,
                                         qsizetype i) {
  return SpanBetweenBreaks(text, i, [](char16_t c) { return IsLineBreak(c); });
}

// --- Code points and clusters ------------------------------------------------

// The code point at `i` (in range) and the units it takes: a surrogate pair
// whole, a lone surrogate as itself.
[[nodiscard]] inline char32_t CodePointAt(std::u16string_view text, qsizetype i,
                                          int* length = nullptr) {
  const auto at = static_cast<std::size_t>(i);
  const char16_t c = text[at];
  if (QChar::isHighSurrogate(c) && at + 1 < text.size() &&
      QChar::isLowSurrogate(text[at + 1])) {
    if (length != nullptr) *length = 2;
    return QChar::surrogateToUcs4(c, text[at + 1]);
  }
  if (length != nullptr) *length = 1;
  return c;
}

// The units the code point at `i` takes (CodePointAt).
[[nodiscard]] inline int CodePointLength(std::u16string_view text,
                                         qsizetype i) {
  int length = 1;
  static_cast<void>(CodePointAt(text, i, &length));
  return length;
}

// Where the code point before `i` starts (a surrogate pair whole), not
// before `floor`.
[[nodiscard]] constexpr qsizetype PreviousCodePoint(std::u16string_view text,
                                                    qsizetype i,
                                                    qsizetype floor = 0) {
  if (i - 2 >= floor &&
      QChar::isLowSurrogate(text[static_cast<std::size_t>(i - 1)]) &&
      QChar::isHighSurrogate(text[static_cast<std::size_t>(i - 2)])) {
    return i - 2;
  }
  return std::max(floor, i - 1);
}

// Whether code point `c` joins the character before it (a combining mark,
// a joiner or a variation selector), so no line or cursor stops before it.
// Nothing joins a line break.
[[nodiscard]] bool ExtendsCluster(char32_t c);

// Where the cursor stop after `i` is: past a whole extended grapheme
// cluster (a base and its marks, a flag, a ZWJ sequence), as the stock
// boxes stop, but never past a line break; past a line break (AfterLineBreak in
// a multi-line text, where CR LF is one stop; one unit on a single line). `i`
// at or past the end gives the end.
[[nodiscard]] qsizetype NextClusterStart(std::u16string_view text, qsizetype i,
                                         bool multi_line);
// The cursor stop before `i` (0 at or before the start).
[[nodiscard]] qsizetype PreviousClusterStart(std::u16string_view text,
                                             qsizetype i, bool multi_line);

}  // namespace quorvane

#endif
