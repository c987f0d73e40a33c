#include "linegeometry.h"

#include <QStyle>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace quorvane {

// --- A memo ------------------------------------------------------------------

std::pair<qsizetype, qsizetype> TextView::MemoGeometry::linesIn(
    const QRect& clip) {
  const int height = view_.line_height_;
  const qsizetype hidden = hiddenRows();
  return {view_.top_ +
              (hidden > 0 ? 0 : std::max(0, (clip.top() - kMargin) / height)),
          view_.top_ + std::max(0, (clip.bottom() - kMargin)) / height -
              preeditExtraRows() + hidden};
}

qsizetype TextView::MemoGeometry::hiddenRows() const {
  return view_.preedit_index_ != kNoLine && view_.top_ == view_.preedit_index_
             ? view_.preedit_from_
             : 0;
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
      index - view_.top_ - hiddenRows() +
      (view_.preedit_index_ != kNoLine && index > view_.preedit_index_
           ? preeditExtraRows()
           : 0);
  return QPointF(kMargin, kMargin + rows * view_.line_height_);
}

qsizetype TextView::MemoGeometry::lineAtY(qreal y) const {
  return view_.top_ +
         static_cast<qsizetype>(std::floor((y - kMargin) / view_.line_height_));
}

bool TextView::MemoGeometry::showsLine(qsizetype index) const {
  return index >= view_.top_ && index < view_.top_ + view_.viewportLines();
}

void TextView::MemoGeometry::showCaret() {
  WrapLayout& layout = view_.layout_;
  const int rows = view_.visibleLines();
  using Jump = WrapLayout::Jump;
  Jump jump = Jump::kNone;
  if (view_.numbering_ != layout.numbering()) {
    // An edit before the lines laid out had them laid out afresh from it:
    // the top line went with the old numbers, and the caret, at the edit's
    // end, is at or above where that line's text now is, so it goes to the
    // top as when scrolling back to it (from the end of the edit's
    // paragraph when that is far).
    (void)layout.jumpToward(view_.control_->cursor(), 0);
    jump = Jump::kBack;
  } else if (layout.hasLine(view_.top_)) {
    // A caret far past the lines laid out (the end of a big paste) or far
    // before them: lay out from its paragraph, not all the text between.
    jump = layout.jumpToward(view_.control_->cursor(), rows);
  }
  if (jump != Jump::kNone) view_.renumbered();
  const qsizetype index = view_.caretLine();
  // Rows counted as the stock memo counts them while a wrapped pre-edit
  // lays its line out anew: the pre-edit's rows in place of its line's.
  // The stock memo scrolls to its text cursor, at the pre-edit's start:
  // the rows shown stay while that row is among them (its line may start
  // above them), else that row goes to the top; the pre-edit's rows below
  // may stay hidden.
  qsizetype last = index;
  if (index == view_.preedit_index_) {
    const QTextLine row = view_.shapedLine(index)->lineForTextPosition(
        static_cast<int>(view_.control_->cursor() - view_.shapeStart(index)));
    if (row.isValid()) last += row.lineNumber();
  }
  qsizetype top =
      jump == Jump::kNone ? view_.top_ + view_.preedit_from_ : view_.top_;
  if (jump == Jump::kBack || last < top) {
    top = last;
  } else if (jump == Jump::kForward || last >= top + rows) {
    top = std::min(index, last - rows + 1);
  }
  view_.preedit_from_ = 0;
  if (index == view_.preedit_index_ && top > index && top <= last) {
    view_.preedit_from_ = top - index;
    top = index;
  }
  view_.top_ = layout.clampLine(top);
  // A text grown shorter leaves no empty rows below while lines hide above,
  // as the stock memo's scroll range shrinks with it.
  if (!layout.hasLine(view_.top_ + rows - 1)) {
    view_.top_ =
        layout.clampLine(layout.clampLine(view_.top_ + rows - 1) - rows + 1);
    if (view_.top_ != index) view_.preedit_from_ = 0;
  }
  view_.viewport()->update();
}

int TextView::MemoGeometry::preeditExtraRows() {
  if (view_.preedit_index_ == kNoLine) return 0;
  return std::max(0, view_.shapedLine(view_.preedit_index_)->lineCount() - 1);
}

// --- An edit box -------------------------------------------------------------

TextView::EditGeometry::EditGeometry(TextView& view)
    : Geometry(view), positions_(view.buffer(), view.layout_) {}

void TextView::EditGeometry::forgetFrom(qsizetype position) {
  positions_.forgetFrom(position);
  due_ = true;
}

int TextView::EditGeometry::lineWidth() const {
  return std::max(1, view_.viewport()->width() - 2 * kMargin);
}

bool TextView::EditGeometry::cover() {
  settle();
  // The shaped part covers a width on each side of what is shown, so that
  // small moves need no new shaping.
  return positions_.coverView(std::max<qreal>(0, view_.h_offset_), lineWidth());
}

void TextView::EditGeometry::coverScroll() {
  if (positions_.coverView(std::max<qreal>(0, view_.h_offset_), lineWidth())) {
    view_.dropShapes();
  }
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
  return QPointF(kMargin + positions_.windowX() - view_.h_offset_,
                 (view_.viewport()->height() - view_.line_height_) / 2);
}

qreal TextView::EditGeometry::xOffShape(qsizetype position) {
  return positions_.xOf(position) - positions_.windowX();
}

qsizetype TextView::EditGeometry::positionOffShape(qreal local) {
  // Past an end of the line the shaped line answers when it holds that end
  // (in a right-to-left line the right end is the start).
  if (local < 0 && positions_.windowStart() == 0) return -1;
  const qreal shaped_width =
      positions_.xOf(positions_.windowEnd()) - positions_.windowX();
  if (local <= shaped_width) return -1;
  if (positions_.windowEnd() == view_.size()) return -1;
  return positions_.positionAtX(positions_.windowX() + local, true);
}

void TextView::EditGeometry::showCaret() {
  // Worked out when next drawn or asked, as a QLineEdit scrolls when it
  // paints: a caret moved while the box is hidden or not yet laid out to
  // its width scrolls nothing.
  due_ = true;
  view_.viewport()->update();
}

void TextView::EditGeometry::settle() {
  if (!due_) return;
  due_ = false;
  coverScroll();
  // A pass may leave the caret out of view when the end came into the box
  // (QLineEdit puts it right at the next paint); it stays after two more.
  for (int pass = 0; pass < 3; ++pass) {
    const qreal scroll = scrolled(view_.h_offset_);
    if (scroll == view_.h_offset_) return;
    view_.h_offset_ = scroll;
    coverScroll();
    view_.viewport()->update();
  }
}

qreal TextView::EditGeometry::scrolled(qreal scroll) {
  const int width = lineWidth();
  const int caret = qRound(caretLineX());
  // One pixel more than the text, for the caret after it; the rule only
  // compares a width past the box's right edge, so a longer text is not
  // measured to its end.
  const int used =
      qRound(usedWidth(std::max<qreal>(width, scroll + width) + 2)) + 1;
  if (used <= width) {
    // Aligned in whole pixels, as QLineEdit does, left and right swapped
    // for a text that reads right to left.
    Qt::Alignment horizontal = view_.alignment_ & Qt::AlignHorizontal_Mask;
    if (horizontal == 0) horizontal = Qt::AlignLeft;
    if (readsRightToLeft()) {
      horizontal = QStyle::visualAlignment(Qt::RightToLeft, horizontal);
    }
    if (horizontal & Qt::AlignRight) return used - width + 1;
    if (horizontal & Qt::AlignHCenter) return (used - width) / 2;
    return 0;
  }
  if (caret - scroll >= width) return caret - width + 1;
  if (caret - scroll < 0 && scroll < used) return caret;
  // The end came into the box: it goes to the right edge.
  if (used - scroll < width) return used - width + 1;
  return std::max<qreal>(0, scroll);
}

bool TextView::EditGeometry::readsRightToLeft() const {
  // Qt's rule: the first strong character, looked for as far as a line is
  // shaped whole (no long scan of a long line on every keystroke).
  const std::u16string_view text = view_.readView();
  const std::size_t length =
      std::min(text.size(), static_cast<std::size_t>(kDirectionReach));
  return QStringView(text.data(), static_cast<qsizetype>(length))
      .isRightToLeft();
}

qreal TextView::EditGeometry::caretLineX() {
  const TextControl& control = *view_.control_;
  const qsizetype cursor = std::min(control.cursor(), view_.size());
  if (cursor >= positions_.windowStart() && cursor <= positions_.windowEnd()) {
    // Shaped, as the stock box measures it.
    const QTextLine line = view_.shapedLine(0)->lineAt(0);
    const int column = std::clamp(view_.caretColumn(0), 0, line.textLength());
    return positions_.windowX() + line.cursorToX(column);
  }
  return positions_.xOf(cursor) + view_.preeditWidth(control.preeditCursor());
}

qreal TextView::EditGeometry::usedWidth(qreal limit) {
  if (positions_.windowEnd() == view_.size()) {
    return positions_.windowX() +
           view_.shapedLine(0)->lineAt(0).naturalTextWidth();
  }
  const qreal preedit = view_.preeditWidth(-1);
  return positions_.widthUpTo(limit - preedit) + preedit;
}

}  // namespace quorvane
