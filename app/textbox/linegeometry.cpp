#include "linegeometry.h"

#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace quorvane {

// --- A memo ------------------------------------------------------------------

std::pair<qsizetype, qsizetype> TextView::MemoGeometry::linesIn(
    const QRect& clip) {
  const int height = view_.line_height_;
  return {view_.top_ + std::max(0, (clip.top() - kMargin) / height),
          view_.top_ + std::max(0, (clip.bottom() - kMargin)) / height -
              preeditExtraRows()};
}

qsizetype TextView::MemoGeometry::shapeStart(qsizetype index) const {
  return view_.layout_.line(index).start;
}

qsizetype TextView::MemoGeometry::shapeEnd(qsizetype index) const {
  return view_.layout_.line(index).end;
}

QPointF TextView::MemoGeometry::lineOrigin(qsizetype index) {
  // Lines below a wrapped pre-edit move down by its extra rows.
  const qsizetype rows =
      index - view_.top_ +
      (index > view_.preedit_index_ ? preeditExtraRows() : 0);
  return QPointF(kMargin, kMargin + rows * view_.line_height_);
}

qsizetype TextView::MemoGeometry::lineAtY(qreal y) const {
  return std::max<qsizetype>(
      0, view_.top_ + static_cast<qsizetype>(
                          std::floor((y - kMargin) / view_.line_height_)));
}

bool TextView::MemoGeometry::showsLine(qsizetype index) const {
  return index >= view_.top_ && index < view_.top_ + view_.viewportLines();
}

void TextView::MemoGeometry::showCaret() {
  const qsizetype index = view_.caretLine();
  // A wrapped pre-edit shows from its start, as in the stock memo, which
  // scrolls to its text cursor; the pre-edit's rows below may stay hidden.
  qsizetype last = index;
  if (index == view_.preedit_index_) {
    const QTextLine row = view_.shapedLine(index)->lineForTextPosition(
        static_cast<int>(view_.control_->cursor() - view_.shapeStart(index)));
    if (row.isValid()) last += row.lineNumber();
  }
  const int rows = view_.visibleLines();
  if (index < view_.top_) {
    view_.top_ = index;
  } else if (last >= view_.top_ + rows) {
    view_.top_ = std::min(index, last - rows + 1);
  }
  // A text grown shorter leaves no empty rows below while lines hide above,
  // as the stock memo's scroll range shrinks with it.
  if (view_.top_ > 0 && !view_.layout_.hasLine(view_.top_ + rows - 1)) {
    view_.top_ = std::max<qsizetype>(0, view_.layout_.lineCount() - rows);
  }
  view_.viewport()->update();
}

int TextView::MemoGeometry::preeditExtraRows() {
  if (view_.preedit_index_ < 0) return 0;
  return std::max(0, view_.shapedLine(view_.preedit_index_)->lineCount() - 1);
}

// --- An edit box -------------------------------------------------------------

TextView::EditGeometry::EditGeometry(TextView& view)
    : Geometry(view), positions_(view.buffer(), view.layout_) {}

void TextView::EditGeometry::forgetFrom(qsizetype position) {
  positions_.forgetFrom(position);
}

bool TextView::EditGeometry::cover() {
  // The shaped part covers a width on each side of what is shown, so that
  // small moves need no new shaping.
  return positions_.coverView(view_.h_offset_, view_.wrapWidth());
}

qsizetype TextView::EditGeometry::shapeStart(qsizetype) const {
  return positions_.windowStart();
}

qsizetype TextView::EditGeometry::shapeEnd(qsizetype) const {
  return positions_.windowEnd();
}

void TextView::EditGeometry::showUnits(QString& units) const {
  for (QChar& c : units) c = QChar(ShownUnit(c.unicode()));
}

QPointF TextView::EditGeometry::lineOrigin(qsizetype) {
  // Centred in the height; across, where the shaped part starts.
  return QPointF(
      kMargin + alignOffset() + positions_.windowX() - view_.h_offset_,
      (view_.viewport()->height() - view_.line_height_) / 2);
}

qreal TextView::EditGeometry::xOffShape(qsizetype position) {
  return positions_.xOf(position) - positions_.windowX();
}

qsizetype TextView::EditGeometry::positionOffShape(qreal local) {
  const qreal shaped_width =
      positions_.xOf(positions_.windowEnd()) - positions_.windowX();
  if (local >= 0 && local <= shaped_width) return -1;
  return positions_.positionAtX(positions_.windowX() + local, true);
}

void TextView::EditGeometry::showCaret() {
  // Sideways, as little as needed; no room left after the end.
  // A pre-edit counts up to its own cursor, so a long one scrolls into view.
  const qreal width = view_.wrapWidth();
  const TextControl& control = *view_.control_;
  qreal& offset = view_.h_offset_;
  const qreal x = positions_.xOf(control.cursor()) +
                  view_.preeditWidth(control.preeditCursor());
  if (x < offset) {
    offset = x;
  } else if (x > offset + width) {
    offset = x - width;
  }
  if (offset > 0) {
    offset = std::clamp<qreal>(
        positions_.xOf(view_.size()) + view_.preeditWidth(-1) - width, 0,
        offset);
  }
  view_.updateWindow();
  view_.viewport()->update();
}

qreal TextView::EditGeometry::alignOffset() {
  const Qt::Alignment horizontal = view_.alignment_ & Qt::AlignHorizontal_Mask;
  if (horizontal == Qt::AlignLeft || horizontal == 0) return 0;
  // Only a text that fits is aligned; a longer one scrolls.
  const qreal width = view_.wrapWidth();
  if (!positions_.fits(width)) return 0;
  // A pre-edit stands in the line as typed text would.
  const qreal room =
      width - positions_.xOf(view_.size()) - view_.preeditWidth(-1);
  if (room <= 0) return 0;
  return horizontal == Qt::AlignRight ? room : room / 2;
}

}  // namespace quorvane
