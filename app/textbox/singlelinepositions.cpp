/*
 * Measures one long line by summing the advances of single characters, storing the x where each
 * chunk of 1024 units starts so that a lookup sums little beyond a stored start. The starts are
 * filled in on demand from the left, and an edit cuts them back. coverView looks up positions from
 * x and x from positions to choose the window of units to shape, which is kept until an edit or a
 * scroll out of it.
 */
#include "singlelinepositions.h"

#include <QChar>
#include <algorithm>
#include <cmath>

#include "textbuffer.h"
#include "wraplayout.h"

namespace quorvane {

char16_t ShownUnit(char16_t c) {
  if (c < 0x20 && c != u'\t') return static_cast<char16_t>(0x2400 + c);
  switch (c) {
    case 0x7F:
      return 0x2421;
    case 0x85:
      return 0x2424;
    case 0x2028:
      return 0x21B5;
    case 0x2029:
      return 0xB6;
    default:
      return c;
  }
}

double SingleLinePositions::unitAdvance(qsizetype i, double x) {
  const char16_t c = buffer_.at(i);
  if (c == u'\t') {
    // A tab standing exactly on a stop has remainder 0 and so takes a whole kTabStop.
    return WrapLayout::kTabStop - std::fmod(x, WrapLayout::kTabStop);
  }
  if (QChar::isSurrogate(c)) {
    if (QChar::isLowSurrogate(c)) {
      // The pair's advance went with its first half.
      return i > 0 && QChar::isHighSurrogate(buffer_.at(i - 1))
                 ? 0
                 : layout_.advance(c);
    }
    return layout_.advance(buffer_.codePointAt(i));
  }
  return layout_.advance(ShownUnit(c));
}

double SingleLinePositions::sumAdvances(qsizetype from, qsizetype to,
                                        double x) {
  const char16_t* const units = buffer_.text().data();
  for (qsizetype i = from; i < to; ++i) {
    const char16_t c = units[i];
    // A unit shown as itself, one of its own and no tab (most of any
    // text): its advance straight from the cache, as unitAdvance gives it.
    const bool plain =
        c < 0xA0 ? c >= 0x20 && c < 0x7F
                 : (c < 0x2028 || (c > 0x2029 && c < 0xD800) || c >= 0xE000);
    // The running x must be exact here, as a tab's advance depends on it.
    x += plain ? layout_.advance(c) : unitAdvance(i, x);
  }
  return x;
}

void SingleLinePositions::knowChunksTo(qsizetype chunk) {
  if (chunk_x_.empty()) chunk_x_.push_back(0);
  const qsizetype size = buffer_.size();
  while (static_cast<qsizetype>(chunk_x_.size()) <= chunk) {
    const qsizetype from =
        (static_cast<qsizetype>(chunk_x_.size()) - 1) * kChunk;
    const qsizetype to = std::min(size, from + kChunk);
    chunk_x_.push_back(sumAdvances(from, to, chunk_x_.back()));
  }
}

void SingleLinePositions::forgetFrom(qsizetype position) {
  // Chunks up to the one holding `position` start where they did.
  const auto keep = static_cast<std::size_t>(position / kChunk + 1);
  // A change at 2500 keeps three starts: those of units 0, 1024 and 2048.
  if (chunk_x_.size() > keep) chunk_x_.resize(keep);
  window_valid_ = false;
}

double SingleLinePositions::xOf(qsizetype position) {
  position = std::clamp<qsizetype>(position, 0, buffer_.size());
  const qsizetype chunk = position / kChunk;
  knowChunksTo(chunk);
  return sumAdvances(chunk * kChunk, position,
                     chunk_x_[static_cast<std::size_t>(chunk)]);
}

qsizetype SingleLinePositions::positionAtX(double x, bool nearest) {
  if (x <= 0) return 0;
  const qsizetype size = buffer_.size();
  // The chunk whose start is the last at or before x.
  while (chunk_x_.empty() ||
         (chunk_x_.back() <= x &&
          (static_cast<qsizetype>(chunk_x_.size()) - 1) * kChunk < size)) {
    knowChunksTo(static_cast<qsizetype>(chunk_x_.size()));
  }
  const auto after = std::upper_bound(chunk_x_.begin(), chunk_x_.end(), x);
  const auto chunk = std::max<qsizetype>(0, (after - chunk_x_.begin()) - 1);
  double at_x = chunk_x_[static_cast<std::size_t>(chunk)];
  // The last entry may stand past the text: with 1500 units, chunk 2 would start at 2048 but its x
  // is the line's end, so i is cut to 1500.
  qsizetype i = std::min(size, chunk * kChunk);
  while (i < size) {
    const double advance = unitAdvance(i, at_x);
    // With `nearest`, x in a unit's left half gives the position before it, otherwise the one
    // after.
    if (at_x + (nearest ? advance / 2 : advance) > x) break;
    at_x += advance;
    ++i;
  }
  return buffer_.validPosition(i);
}

double SingleLinePositions::widthUpTo(double limit) {
  const qsizetype size = buffer_.size();
  const auto chunks = static_cast<std::size_t>(size / kChunk + 1);
  knowChunksTo(0);
  while (chunk_x_.size() < chunks && chunk_x_.back() <= limit) {
    knowChunksTo(static_cast<qsizetype>(chunk_x_.size()));
  }
  if (chunk_x_.back() > limit) return chunk_x_.back();
  return xOf(size);
}

bool SingleLinePositions::coverView(double offset, double width) {
  const qsizetype size = buffer_.size();
  const bool covers =
      window_valid_ && window_x_ <= offset &&
      (window_end_ == size || xOf(window_end_) >= offset + width);
  if (covers) return false;
  if (size <= kShapedWhole) {
    // An edit clears window_valid_, so this reports a move, and the caller drops its shapes, even
    // when the window is the whole line again.
    const bool moved = !window_valid_ || window_start_ != 0;
    window_start_ = 0;
    window_end_ = size;
    window_x_ = 0;
    window_valid_ = true;
    return moved;
  }
  // At offset 3000 and width 400 the window spans about x 2600 to 3800, so a scroll to 3300 is
  // still covered. positionAtX stops at or before the x asked for, hence the step to the next
  // position at the end.
  window_start_ = positionAtX(std::max<double>(0, offset - width), false);
  window_end_ = std::min(
      size, buffer_.nextPosition(positionAtX(offset + 2 * width, false)));
  window_x_ = xOf(window_start_);
  window_valid_ = true;
  return true;
}

}  // namespace quorvane
