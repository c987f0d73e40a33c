// Where each unit of a text stands on one unshaped line, for an edit box
// holding megabytes: x of a position summed from cached advances of single
// characters in chunks, and the part around the view worth shaping.
#ifndef QUORVANE_TEXTBOX_SINGLELINEPOSITIONS_H
#define QUORVANE_TEXTBOX_SINGLELINEPOSITIONS_H

#include <QtGlobal>
#include <vector>

namespace quorvane {

class TextBuffer;
class WrapLayout;

// The character a single line shows for unit `c`: a control character
// other than the tab as its control picture (LF as U+240A, CR as U+240D,
// DEL as U+2421), NEL as U+2424, U+2028 as U+21B5 and U+2029 as U+00B6, so
// that everything the line holds can be seen; a tab, and any other unit, as
// itself (a tab reaches the next tab stop, as in QLineEdit).
[[nodiscard]] char16_t ShownUnit(char16_t c);

// x positions on one line of `buffer`'s text, measured with `layout`'s
// advance cache; both outlive this. A line break or other control character
// counts as the character it is shown as (ShownUnit); a tab reaches the next
// multiple of WrapLayout::kTabStop from the line's start.
class SingleLinePositions {
 public:
  SingleLinePositions(const TextBuffer& buffer, WrapLayout& layout)
      : buffer_(buffer), layout_(layout) {}

  // The text changed from `position` on; everything after it is measured
  // again when asked. The shaped part must be worked out again too.
  void forgetFrom(qsizetype position);

  // x of the cursor position `position` (clamped to the text) from the
  // line's start.
  [[nodiscard]] double xOf(qsizetype position);
  // The valid position at x: the last one at or before x, or, when
  // `nearest`, the one closest to x.
  [[nodiscard]] qsizetype positionAtX(double x, bool nearest);

  // The width of the whole line when it is at most `limit`; otherwise some
  // x past `limit`, measuring no further than the chunk that passes it (a
  // long text is not summed to its end on every keystroke).
  [[nodiscard]] double widthUpTo(double limit);

  // The part worth shaping for a view scrolled to `offset` and `width`
  // wide: a width on each side of what is shown, or the whole line when it
  // holds at most kShapedWhole units (shaped whole, its x are Qt's own, as
  // in a QLineEdit). Returns whether it moved.
  bool coverView(double offset, double width);
  [[nodiscard]] qsizetype windowStart() const { return window_start_; }
  [[nodiscard]] qsizetype windowEnd() const { return window_end_; }
  [[nodiscard]] double windowX() const { return window_x_; }

  // The advance of unit `i` standing at x `x`, one unit at a time: the rule
  // every x here is summed by.
  [[nodiscard]] double unitAdvance(qsizetype i, double x);

 private:
  static constexpr qsizetype kChunk = 1024;
  static constexpr qsizetype kShapedWhole = 4096;

  void knowChunksTo(qsizetype chunk);
  // x + the advances of units [from, to) from x, unit by unit as
  // unitAdvance gives them, the plain units without its checks.
  [[nodiscard]] double sumAdvances(qsizetype from, qsizetype to, double x);

  const TextBuffer& buffer_;
  WrapLayout& layout_;
  std::vector<double> chunk_x_;  // x where each chunk of units starts
  qsizetype window_start_ = 0;
  qsizetype window_end_ = 0;
  double window_x_ = 0;
  bool window_valid_ = false;
};

}  // namespace quorvane

#endif
