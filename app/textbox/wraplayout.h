// Where the visual lines of a text start when it wraps at a width, worked
// out from cached advances of single characters and only as far as asked.
// Nothing here shapes text: a long paragraph costs a table look-up per
// character, and only the lines that are shown get shaped (by the view).
#ifndef QUORVANE_TEXTBOX_WRAPLAYOUT_H
#define QUORVANE_TEXTBOX_WRAPLAYOUT_H

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <array>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QPaintDevice;

namespace quorvane {

// Advances of single characters in one font, each measured once: the basic
// plane in pages of 256, the other planes in a hash.
class AdvanceCache {
 public:
  AdvanceCache();

  // Forgets every advance; later ones are measured in `font` on `device`.
  void setFont(const QFont& font, const QPaintDevice* device);

  // A code point's advance on its own, as QFontMetricsF measures it
  // (fallback fonts included; a lone surrogate measures as itself), and
  // how far its glyph reaches past that advance (its negative right
  // bearing, else 0): Qt's layout counts the overhang when the glyph ends a
  // line, so the line breaks do too.
  struct Metrics {
    float advance;
    float overhang;
  };

  [[nodiscard]] Metrics metricsOf(char32_t cp) {
    if (cp < 0x10000) {
      if (const Metrics* page = pages_[cp >> 8].get()) {
        const Metrics known = page[cp & 0xFF];
        // not NaN: measured before
        if (known.advance == known.advance) return known;
      }
    }
    return measure(cp);
  }
  [[nodiscard]] qreal advance(char32_t cp) { return metricsOf(cp).advance; }

 private:
  Metrics measure(char32_t cp);

  QFontMetricsF metrics_;
  std::array<std::unique_ptr<Metrics[]>, 256> pages_;
  QHash<char32_t, Metrics> astral_;
};

// One visual line: the units [start, end) of the text. A hard line break,
// when one ends the line, is the unit at `end` and belongs to no line.
// `right_to_left` is its paragraph's direction (ParagraphReadsRightToLeft;
// U+2028 does not end a paragraph), which every line of it shares.
struct VisualLine {
  qsizetype start = 0;
  qsizetype end = 0;
  bool right_to_left = false;
};

// The visual lines of a text wrapped at a width, laid out lazily. Lines break
// after blanks (space, tab, ideographic and other breaking spaces,
// zero-width space) and next to CJK characters, never before closing or
// after opening punctuation; a word wider than the line breaks between two
// characters (never inside a surrogate pair or before a combining mark).
// Blanks at the end of a line may reach past the width. CR LF, lone CR,
// lone LF, NEL, U+2028 and U+2029 break lines. Tabs stop every kTabStop
// pixels from the line's start.
//
// The lines laid out are one run from the start of a paragraph (a line
// after a hard break, or the text's first): a paragraph's breaks depend on
// it alone, so the run grows at either end, and jumpToward can move it to a
// far place without laying out the megabytes before it. Line indices count
// from the run's first paragraph, so they may be negative; they hold while
// the run grows and after edits, until numbering() changes.
class WrapLayout {
 public:
  static constexpr qreal kTabStop = 80;

  // Lays out `text`, which the caller keeps alive and tells about changes
  // through invalidateFrom or reset. Null means an empty text.
  void setText(const std::u16string* text);
  void setFont(const QFont& font, const QPaintDevice* device);
  // The width lines wrap at; at most 0 wraps only at hard breaks.
  void setWidth(qreal width);
  // One line holding the whole text, line breaks and all.
  void setSingleLine(bool single);
  [[nodiscard]] qreal width() const { return width_; }

  // Drops every line; the text's first line is line 0 again.
  void reset();
  // The text changed from unit `position` on (inserted or removed there):
  // drops every line whose break read a unit at or after `position`, and
  // all lines after it. A break may depend on characters well past its
  // line's end (the one that did not fit), so this can reach more than one
  // line back. An edit before the lines laid out (or at their start, where
  // the break before them may change) starts them afresh from its
  // paragraph, which changes numbering().
  void invalidateFrom(qsizetype position);

  // Whether line `index` exists, laying lines out up to it.
  [[nodiscard]] bool hasLine(qsizetype index);
  // Line `index`; hasLine(index) must have been true since the last change.
  [[nodiscard]] const VisualLine& line(qsizetype index) const {
    return lines_[static_cast<std::size_t>(index - first_)];
  }
  // The line nearest `index` that exists: `index` itself, else the text's
  // first or last line, laying out as far as it takes.
  [[nodiscard]] qsizetype clampLine(qsizetype index);
  // The index of the text's first line, laying out back to it.
  [[nodiscard]] qsizetype firstLine();
  // The number of lines, laying out the whole text. An empty text and a
  // text ending in a line break end with an empty line.
  [[nodiscard]] qsizetype lineCount();
  // The line that shows the cursor position `position` (clamped to the
  // text): a position where a line wraps belongs to the line it starts.
  [[nodiscard]] qsizetype lineOf(qsizetype position);
  // Whether the line ends where the next one starts, without a hard break.
  [[nodiscard]] bool wrapsAtEnd(qsizetype index);

  // Which way jumpToward moved the lines laid out.
  enum class Jump { kNone, kForward, kBack };
  // Positions this far from the lines laid out are worth a jump.
  static constexpr qsizetype kFar = 64 * 1024;
  // When `position` lies more than kFar units before the lines laid out,
  // or after them past at least `lines` hard breaks and kFar units, drops
  // them and lays out from the paragraph holding `position` instead, so
  // that the text between is laid out only if asked for. A jump changes
  // numbering().
  Jump jumpToward(qsizetype position, qsizetype lines);
  // Changes whenever line indices stop meaning what they meant.
  [[nodiscard]] quint64 numbering() const { return numbering_; }
  // The lines laid out, [first, last), laying out nothing.
  [[nodiscard]] std::pair<qsizetype, qsizetype> laidOut() const {
    return {first_, first_ + static_cast<qsizetype>(lines_.size())};
  }

  // The advance of code point `cp`, from the cache.
  [[nodiscard]] qreal advance(char32_t cp) { return advances_.advance(cp); }

 private:
  [[nodiscard]] std::u16string_view units() const;
  // Where the paragraph holding `position` starts: after the last hard
  // break before it (a CR LF taken whole); `floor` (0 by default) when it
  // starts there or before, looking no further back.
  [[nodiscard]] qsizetype paragraphStart(qsizetype position,
                                         qsizetype floor = 0) const;
  // Drops the lines and starts laying out at paragraph start `start`.
  void startAt(qsizetype start);
  // The direction of the paragraph holding the line that starts at `start`
  // after a hard break (or at 0); *reach as ParagraphReadsRightToLeft's.
  // After U+2028 its paragraph started further back: callers that know the
  // line before take its direction instead.
  [[nodiscard]] bool directionAt(qsizetype start, qsizetype* reach) const;
  // The line starting at `start`; sets *next to where the next one starts,
  // or to -1 when this is the last line, and *reach to one past the last
  // unit its break looked at (the end of the text counts as a unit).
  VisualLine breakLine(qsizetype start, qsizetype* next, qsizetype* reach);
  // The line from `start` when the character at `i` (`length` units) does
  // not fit and no break came before it.
  VisualLine breakInside(qsizetype start, qsizetype i, int length,
                         qsizetype* next, qsizetype* reach);
  void layOutOne();
  // Lays out the paragraph before the first line laid out; false at the
  // text's start.
  bool layOutBefore();

  const std::u16string* text_ = nullptr;
  AdvanceCache advances_;
  qreal width_ = 0;
  bool single_line_ = false;
  std::deque<VisualLine> lines_;  // a deque: growing keeps references
  // For each line, the largest reach of it and every line before: edits
  // from there on leave the lines up to it as they are.
  std::deque<qsizetype> reach_;
  qsizetype first_ = 0;  // the index of lines_[0]
  qsizetype start_ = 0;  // where lines_[0] starts (a paragraph's start)
  qsizetype next_ = 0;   // start of the first line not laid out; -1 at the end
  quint64 numbering_ = 0;
};

}  // namespace quorvane

#endif
