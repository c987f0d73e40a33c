#include "textview.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "linegeometry.h"
#include "qtext.h"

namespace quorvane {
namespace {

constexpr int kCaretWidth = 1;
// Shaped lines kept at most; more are dropped all at once.
constexpr std::size_t kShapedCacheSize = 256;

}  // namespace

TextView::TextView(QWidget* parent)
    : QAbstractScrollArea(parent),
      control_(new TextControl(this, this)),
      geometry_(std::make_unique<MemoGeometry>(*this)) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  layout_.setText(&control_->buffer().text());
  connect(control_, &TextControl::changed, this, &TextView::change);
  connect(control_, &TextControl::selectionChanged, this,
          &TextView::selectionChanged);
  updateMetrics();
  setReadOnly(false);
}

TextView::~TextView() = default;

// --- The text and its editing, as the control does them ----------------------

Text TextView::readText() const { return Text(control_->text()); }

void TextView::writeText(std::u16string_view text) {
  control_->setText(Text(BeforeNul(text)));
}

void TextView::adoptText(Text&& text) { control_->setText(std::move(text)); }

void TextView::raiseChange() { emit change(); }

void TextView::setReadOnly(bool read_only) {
  control_->setReadOnly(read_only);
  // Outputs take the focus by click only, so Tab skips them.
  setFocusPolicy(read_only ? Qt::ClickFocus : Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled, !read_only);
  setAcceptDrops(!read_only);
}

void TextView::setSelection(qsizetype anchor, qsizetype cursor) {
  control_->setSelection(anchor, cursor);
}
void TextView::selectAll() { control_->selectAll(); }
QString TextView::selectedText() const { return control_->selectedText(); }
void TextView::copy() { control_->copy(); }
void TextView::cut() { control_->cut(); }
void TextView::paste() { control_->paste(); }
void TextView::undo() { control_->undo(); }
void TextView::redo() { control_->redo(); }
void TextView::insertText(const QString& text) { control_->insertText(text); }

QMenu* TextView::createStandardContextMenu() {
  return control_->createStandardContextMenu(this);
}

// --- What the control asks of the view ---------------------------------------

void TextView::textReplaced(qsizetype position, qsizetype, qsizetype) {
  layout_.invalidateFrom(position);
  geometry_->forgetFrom(position);
  shaped_.clear();
  preedit_line_.reset();
  preedit_index_ = control_->preedit().isEmpty() ? kNoLine : caretLine();
}

void TextView::textReset() {
  // An edit box scrolls on from where it was, as a QLineEdit given a text.
  top_ = 0;
  layout_.reset();
  numbering_ = layout_.numbering();
  geometry_->forgetFrom(0);
  shaped_.clear();
  preedit_line_.reset();
  preedit_index_ = kNoLine;
  if (!geometry_->wraps()) ensureCursorVisible();
  viewport()->update();
  updateCaretForInputMethod();
}

void TextView::caretMoved(bool scroll) {
  // An edit box follows its caret after every move, Ctrl+A's too.
  if (scroll || !geometry_->wraps()) ensureCursorVisible();
  restartBlink();
  viewport()->update();
  updateCaretForInputMethod();
}

CaretStop TextView::lineStop(LineStep step, qreal x) {
  const qsizetype index = caretLine();
  qsizetype lines = 0;
  switch (step) {
    case LineStep::Start:
      return {layout_.line(index).start, false};
    case LineStep::End: {
      CaretStop stop;
      stop.position = wrappedLineEnd(index, &stop.after_wrap);
      return stop;
    }
    case LineStep::Up:
      lines = -1;
      break;
    case LineStep::Down:
      lines = 1;
      break;
    case LineStep::PageUp:
      lines = -visibleLines();
      scrollToLine(top_ + lines);
      break;
    case LineStep::PageDown:
      lines = visibleLines();
      scrollToLine(top_ + lines);
      break;
  }
  const qsizetype target = layout_.clampLine(index + lines);
  CaretStop stop;
  stop.no_line = target == index;
  stop.position = positionInLine(target, x);
  return stop;
}

QRect TextView::caretRect() {
  return cursorRect().translated(viewport()->pos());
}

void TextView::preeditChanged() {
  preedit_line_.reset();
  if (control_->preedit().isEmpty() && preedit_from_ > 0) {
    // The rows shown stay: the first is the row the pre-edit showed from.
    top_ = layout_.clampLine(top_ + preedit_from_);
    preedit_from_ = 0;
  }
  preedit_index_ = control_->preedit().isEmpty() ? kNoLine : caretLine();
  ensureCursorVisible();
  viewport()->update();
  updateCaretForInputMethod();
}

void TextView::updateCaretForInputMethod() {
  // The input method's candidate window follows the caret.
  if (hasFocus()) {
    QGuiApplication::inputMethod()->update(
        Qt::ImCursorRectangle | Qt::ImAnchorRectangle | Qt::ImCursorPosition |
        Qt::ImAnchorPosition | Qt::ImSurroundingText);
  }
}

// --- Layout ------------------------------------------------------------------

void TextView::updateMetrics() {
  const QFontMetricsF metrics(font(), viewport());
  line_height_ = std::max(1, static_cast<int>(std::ceil(metrics.height())));
  layout_.setFont(font(), viewport());
  relayout();
}

qreal TextView::wrapWidth() const {
  return std::max<qreal>(1, viewport()->width() - 2 * kMargin - kCaretWidth);
}

void TextView::relayout() {
  layout_.setWidth(wrapWidth());
  shaped_.clear();
  preedit_line_.reset();
  // Keep the cursor's line in view at the new width.
  if (hasFocus() || control_->cursor() > 0 || !geometry_->wraps()) {
    ensureCursorVisible();
  }
  viewport()->update();
}

int TextView::visibleLines() const {
  // A row counts as shown when it ends inside the viewport, the bottom
  // margin hidden, as the stock memo scrolls only for a row past the edge.
  return std::max(1, (viewport()->height() - kMargin) / line_height_);
}

int TextView::viewportLines() const {
  return std::max(
      1, (viewport()->height() - kMargin + line_height_ - 1) / line_height_);
}

qsizetype TextView::lineCount() { return layout_.lineCount(); }

qsizetype TextView::firstVisibleLine() {
  // A pre-edit's rows hidden above count as lines.
  const qsizetype hidden =
      preedit_index_ != kNoLine && top_ == preedit_index_ ? preedit_from_ : 0;
  return top_ + hidden - layout_.firstLine();
}

VisualLine TextView::visualLineAt(qsizetype position) {
  return layout_.line(layout_.lineOf(position));
}

VisualLine TextView::visualLine(qsizetype index) {
  const qsizetype at = layout_.firstLine() + index;
  return layout_.hasLine(at) ? layout_.line(at) : VisualLine{};
}

QTextLayout* TextView::shapedLine(qsizetype index) {
  return shapedRow(index).layout;
}

TextView::Row TextView::shapedRow(qsizetype index) {
  // The line holding the pre-edit is kept apart and never cached: once the
  // pre-edit goes, the line is shaped again without it.
  if (index == preedit_index_) {
    if (!preedit_line_) preedit_line_ = shape(index, true).layout;
    return {preedit_line_.get(), preedit_line_->lineAt(0), 0};
  }
  auto found = shaped_.find(index);
  if (found == shaped_.end()) {
    if (shaped_.size() >= kShapedCacheSize) shaped_.clear();
    found = shaped_.emplace(index, shape(index, false)).first;
  }
  const Shape& shaped = found->second;
  return {shaped.layout.get(), shaped.layout->lineAt(shaped.line),
          shaped.offset};
}

QTextOption TextView::rowOption(qsizetype index, bool with_preedit) {
  QTextOption option;
  // A memo's line with a long pre-edit wraps; otherwise one line each.
  option.setWrapMode(with_preedit && geometry_->wraps()
                         ? QTextOption::WrapAtWordBoundaryOrAnywhere
                         : QTextOption::NoWrap);
  option.setTabStopDistance(WrapLayout::kTabStop);
  if (geometry_->wraps()) {
    // A row reads in its paragraph's direction, as the stock memo lays a
    // paragraph out whole (left-aligned all the same).
    option.setTextDirection(
        layout_.line(index).right_to_left ? Qt::RightToLeft : Qt::LeftToRight);
    return option;
  }
  // As QLineEdit lays its line out: trailing blanks count in its width.
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  const qreal shape_x = geometry_->shapeX();
  if (std::fmod(shape_x, WrapLayout::kTabStop) != 0) {
    // Shaped from the middle of the line: the stops still count from the
    // line's start, as far as the shaped part reaches.
    QList<QTextOption::Tab> tabs;
    const qreal reach =
        geometry_->xOffShape(shapeEnd(index)) + WrapLayout::kTabStop;
    for (qreal stop =
             WrapLayout::kTabStop - std::fmod(shape_x, WrapLayout::kTabStop);
         stop < reach; stop += WrapLayout::kTabStop) {
      tabs.append(QTextOption::Tab(stop, QTextOption::LeftTab));
    }
    option.setTabs(tabs);
  }
  return option;
}

TextView::Shape TextView::shape(qsizetype index, bool with_preedit) {
  if (!with_preedit && geometry_->wraps() &&
      layout_.line(index).right_to_left) {
    if (Shape shaped = shapeInContext(index); shaped.layout) return shaped;
  }
  const qsizetype start = shapeStart(index);
  QString shown = Slice(readView(), start, shapeEnd(index));
  geometry_->showUnits(shown);
  auto shaped = std::make_unique<QTextLayout>(shown, font(), viewport());
  shaped->setTextOption(rowOption(index, with_preedit));
  shaped->setCacheEnabled(true);
  if (with_preedit) {
    const int at = static_cast<int>(control_->cursor() - start);
    shaped->setPreeditArea(at, control_->preedit());
    QList<QTextLayout::FormatRange> formats = control_->preeditFormats();
    for (QTextLayout::FormatRange& format : formats) format.start += at;
    shaped->setFormats(formats);
  }
  shaped->beginLayout();
  for (int row = 0;; ++row) {
    QTextLine text_line = shaped->createLine();
    if (!text_line.isValid()) break;
    text_line.setLineWidth(wrapWidth());
    text_line.setPosition(QPointF(0, row * line_height_));
  }
  shaped->endLayout();
  return {std::move(shaped), 0, 0};
}

TextView::Shape TextView::shapeInContext(qsizetype index) {
  const bool after = layout_.wrapsAtEnd(index);
  // Copies, taken once laying out is done: it may move the lines.
  const VisualLine line = layout_.line(index);
  const bool before = index > layout_.laidOut().first &&
                      layout_.line(index - 1).end == line.start;
  if (!before && !after) return {};  // the paragraph's one row: as it is
  const qsizetype from = before ? layout_.line(index - 1).start : line.start;
  const qsizetype to = after ? layout_.line(index + 1).end : line.end;
  auto shaped = std::make_unique<QTextLayout>(Slice(readView(), from, to),
                                              font(), viewport());
  QTextOption option = rowOption(index, false);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  shaped->setTextOption(option);
  shaped->setCacheEnabled(true);
  // Our rows' width: Qt must break where our rows break, and a row laid
  // out a pixel wider places a right-to-left row's runs elsewhere.
  const qreal width = wrapWidth();
  const auto add_line = [&](qreal y) {
    QTextLine added = shaped->createLine();
    if (added.isValid()) {
      added.setLineWidth(width);
      added.setPosition(QPointF(0, y));
    }
    return added;
  };
  shaped->beginLayout();
  // Hidden far above and below: QTextLayout::draw takes its lines to run
  // down in order.
  const QTextLine previous = before ? add_line(-kHiddenRowY) : QTextLine();
  const QTextLine row = add_line(0);
  const QTextLine next = after ? add_line(kHiddenRowY) : QTextLine();
  shaped->endLayout();
  // Where Qt breaks elsewhere ("lines wrap at other places"), the row is
  // shaped alone.
  if ((before && previous.textLength() != line.start - from) ||
      !row.isValid() || row.textLength() != line.end - line.start ||
      (after && !next.isValid())) {
    return {};
  }
  return {std::move(shaped), before ? 1 : 0,
          static_cast<int>(line.start - from)};
}

void TextView::drawCaret(QPainter& painter, qsizetype index,
                         const QPointF& origin, int column) {
  const Row row = shapedRow(index);
  if (row.layout->lineCount() > 1 && index != preedit_index_) {
    // Qt would draw it on a hidden row at the row's ends.
    painter.fillRect(
        QRectF(origin.x() + row.line.cursorToX(column + row.offset), origin.y(),
               kCaretWidth, line_height_),
        painter.pen().brush());
    return;
  }
  row.layout->drawCursor(&painter, origin, column, kCaretWidth);
}

void TextView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect clip = event->rect();
  const QPalette::ColorGroup group =
      hasFocus() ? QPalette::Active : QPalette::Inactive;
  painter.setPen(palette().color(group, QPalette::Text));
  QTextLayout::FormatRange selected;
  selected.format.setBackground(palette().brush(group, QPalette::Highlight));
  selected.format.setForeground(
      palette().brush(group, QPalette::HighlightedText));
  const qsizetype sel_start = control_->selectionStart();
  const qsizetype sel_end = control_->selectionEnd();
  // A read-only single line shows no caret, as an edit box does.
  const bool caret =
      hasFocus() && caret_shown_ && !(isSingleLine() && control_->isReadOnly());

  updateWindow();
  const auto [first, last] = geometry_->linesIn(clip);
  for (qsizetype index = first; index <= last && layout_.hasLine(index);
       ++index) {
    const VisualLine line = layout_.line(index);
    QTextLayout* shaped = shapedLine(index);
    const qsizetype start = shapeStart(index);
    const qsizetype end = shapeEnd(index);
    const QPointF origin = lineOrigin(index);
    QList<QTextLayout::FormatRange> ranges;
    if (index == preedit_index_ && control_->preeditFormats().isEmpty()) {
      // Composed text must not pass for committed text. Drawn over the
      // line, not laid out with it: a format splits the shaping at the
      // pre-edit's ends, so it would measure apart from the stock boxes'.
      QTextLayout::FormatRange underline;
      underline.start = static_cast<int>(control_->cursor() - start);
      underline.length = static_cast<int>(control_->preedit().size());
      underline.format.setFontUnderline(true);
      ranges.append(underline);
    }
    if (sel_start < end && sel_end > start) {
      selected.start = static_cast<int>(std::max(sel_start, start) - start);
      selected.length =
          static_cast<int>(std::min(sel_end, end) - start - selected.start);
      ranges.append(selected);
    }
    // The clip leaves out the hidden row a row may be shaped with, and the
    // rows of a pre-edit's line hidden above the view.
    QRectF drawn(clip);
    if (origin.y() < kMargin) {
      drawn.setTop(std::max<qreal>(drawn.top(), kMargin));
    }
    shaped->draw(&painter, origin, ranges, drawn);
    // A selected line break shows as a blank's width of highlight.
    if (sel_start <= line.end && sel_end > line.end && line.end < size() &&
        IsLineBreak(buffer().at(line.end))) {
      const qreal x = shaped->lineAt(0).naturalTextWidth();
      painter.fillRect(QRectF(origin.x() + x, origin.y(), layout_.advance(u' '),
                              line_height_),
                       selected.format.background());
    }
    if (drop_position_ >= start && drop_position_ <= end &&
        layout_.lineOf(drop_position_) == index) {
      drawCaret(painter, index, origin,
                static_cast<int>(drop_position_ - start));
    }
    if (caret && caretOnLine(index)) {
      drawCaret(painter, index, origin, caretColumn(index));
    }
  }
}

void TextView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  relayout();
}

void TextView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) updateMetrics();
}

// --- A single line -----------------------------------------------------------

void TextView::setSingleLine(bool single) {
  if (single) {
    geometry_ = std::make_unique<EditGeometry>(*this);
  } else {
    geometry_ = std::make_unique<MemoGeometry>(*this);
  }
  layout_.setSingleLine(single);
  h_offset_ = 0;
  control_->setSingleLine(single);
  relayout();
}

void TextView::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  // An edit box aligns by its scroll.
  if (!geometry_->wraps()) ensureCursorVisible();
  viewport()->update();
}

void TextView::updateWindow() {
  if (geometry_->cover()) dropShapes();
}

void TextView::dropShapes() {
  shaped_.clear();
  preedit_line_.reset();
}

void TextView::renumbered() {
  numbering_ = layout_.numbering();
  dropShapes();
  preedit_index_ = control_->preedit().isEmpty() ? kNoLine : caretLine();
}

qreal TextView::preeditWidth(qsizetype units) const {
  const QString& preedit = control_->preedit();
  if (preedit.isEmpty()) return 0;
  return QFontMetricsF(font(), viewport())
      .horizontalAdvance(units < 0 ? preedit : preedit.left(units));
}

// --- Cursor and scrolling ----------------------------------------------------

qsizetype TextView::caretLine() {
  const qsizetype index = layout_.lineOf(control_->cursor());
  if (control_->afterWrap() &&
      layout_.line(index).start == control_->cursor() &&
      layout_.hasLine(index - 1) &&
      layout_.line(index - 1).end == control_->cursor()) {
    return index - 1;
  }
  return index;
}

QPointF TextView::lineOrigin(qsizetype index) {
  return geometry_->lineOrigin(index);
}

int TextView::caretColumn(qsizetype index) const {
  qsizetype column = control_->cursor() - shapeStart(index);
  if (index == preedit_index_) column += control_->preeditCursor();
  return static_cast<int>(column);
}

qsizetype TextView::shapeStart(qsizetype index) const {
  return geometry_->shapeStart(index);
}

qsizetype TextView::shapeEnd(qsizetype index) const {
  return geometry_->shapeEnd(index);
}

qreal TextView::xInLine(qsizetype index, qsizetype position) {
  const qsizetype start = shapeStart(index);
  if (position >= start && position <= shapeEnd(index)) {
    const Row row = shapedRow(index);
    return row.line.cursorToX(static_cast<int>(position - start) + row.offset);
  }
  return geometry_->xOffShape(position);
}

bool TextView::caretOnLine(qsizetype index) {
  // Without laying out as far as the cursor, which may be far below.
  const VisualLine& line = layout_.line(index);
  if (control_->cursor() < line.start || control_->cursor() > line.end)
    return false;
  if (control_->cursor() == line.start && control_->afterWrap() &&
      layout_.hasLine(index - 1) &&
      layout_.line(index - 1).end == control_->cursor()) {
    return false;  // shown at the end of the line before
  }
  if (control_->cursor() < line.end) return true;
  return !layout_.wrapsAtEnd(index) || control_->afterWrap();
}

qreal TextView::caretX() {
  updateWindow();
  const qsizetype index = caretLine();
  return lineOrigin(index).x() + xInLine(index, control_->cursor());
}

std::pair<qsizetype, qreal> TextView::placeOf(qsizetype position) {
  updateWindow();
  const qsizetype index = layout_.lineOf(position);
  return {index, lineOrigin(index).x() + xInLine(index, position)};
}

QRect TextView::cursorRect() {
  updateWindow();
  const qsizetype index = caretLine();
  const QPointF origin = lineOrigin(index);
  if (index == preedit_index_) {
    // Within the pre-edit, on whichever of its rows the caret is.
    QTextLayout* shaped = shapedLine(index);
    const int column = caretColumn(index);
    const QTextLine row = shaped->lineForTextPosition(column);
    if (row.isValid()) {
      return QRect(
          static_cast<int>(std::floor(origin.x() + row.cursorToX(column))),
          static_cast<int>(origin.y() + row.y()), kCaretWidth, line_height_);
    }
  }
  const int x = static_cast<int>(std::floor(caretX()));
  return QRect(x, static_cast<int>(origin.y()), kCaretWidth, line_height_);
}

QRect TextView::characterRect(qsizetype position) {
  if (position < 0 || position >= size()) return {};
  updateWindow();
  const qsizetype index = layout_.lineOf(position);
  if (!geometry_->showsLine(index)) return {};
  const QPointF origin = lineOrigin(index);
  const qreal left = xInLine(index, position);
  const qreal right = position < layout_.line(index).end
                          ? xInLine(index, buffer().nextPosition(position))
                          : left + layout_.advance(u' ');
  // Right to left, the character's end is its left edge.
  const QRect rect =
      QRectF(origin.x() + std::min(left, right), origin.y(),
             std::max<qreal>(1, std::abs(right - left)), line_height_)
          .toAlignedRect();
  return rect.intersects(viewport()->rect()) ? rect : QRect();
}

qsizetype TextView::positionInLine(qsizetype index, qreal x) {
  if (!layout_.hasLine(index)) return size();
  updateWindow();
  const qreal local = x - lineOrigin(index).x();
  const qsizetype off_shape = geometry_->positionOffShape(local);
  if (off_shape >= 0) return off_shape;
  // A copy: wrapsAtEnd may lay out further lines and move them.
  const VisualLine line = layout_.line(index);
  const Row shaped = shapedRow(index);
  const QTextLine& row = shaped.line;
  const qsizetype start = shapeStart(index);
  // Past the glyphs of a wrapped row, over its trailing blanks too, the
  // caret stays on the row before its last character, as in the stock
  // memo; nearer the last glyph's right edge it goes to the wrap, which
  // shows at the start of the next row. A line's last row leaves its
  // trailing blanks out the same way when they reach past the width (the
  // stock memo counts them only when the whole row fits): past its glyphs
  // the caret goes to the line's end. (A right-to-left paragraph's row is
  // shaped among its neighbours, as Qt lays it out, which answers so
  // itself.)
  const bool wraps_at_end = layout_.wrapsAtEnd(index);
  if (geometry_->wraps() && !line.right_to_left && line.end > line.start &&
      local > 0 && (wraps_at_end || row.naturalTextWidth() > row.width())) {
    qsizetype glyphs_end = line.end;
    while (glyphs_end > line.start &&
           QChar::isSpace(buffer().at(glyphs_end - 1))) {
      --glyphs_end;
    }
    if (local >= row.cursorToX(static_cast<int>(glyphs_end - start))) {
      return wraps_at_end ? buffer().previousPosition(line.end) : line.end;
    }
  }
  const int column = row.xToCursor(local, QTextLine::CursorBetweenCharacters);
  return buffer().validPosition(start + column - shaped.offset);
}

qsizetype TextView::wrappedLineEnd(qsizetype index, bool* after_wrap) {
  // A copy: wrapsAtEnd may lay out further lines and move them.
  const VisualLine line = layout_.line(index);
  *after_wrap = false;
  if (!geometry_->wraps() || !layout_.wrapsAtEnd(index) ||
      line.end == line.start) {
    return line.end;
  }
  // A line wrapped after a blank ends before it, as in the stock memo (the
  // caret stays on the line); one wrapped elsewhere ends after its last
  // character, shown at the line's end.
  if (QChar::isSpace(buffer().at(line.end - 1))) return line.end - 1;
  *after_wrap = true;
  return line.end;
}

qsizetype TextView::hitTest(const QPointF& point) { return positionAt(point); }

qsizetype TextView::characterAt(const QPointF& point) {
  const qsizetype index = geometry_->lineAtY(point.y());
  if (!layout_.hasLine(index)) return size();
  updateWindow();
  const qreal x = point.x() - lineOrigin(index).x();
  const qsizetype off_shape = geometry_->positionOffShape(x);
  if (off_shape >= 0) return off_shape;
  const Row row = shapedRow(index);
  const int column = row.line.xToCursor(x, QTextLine::CursorOnCharacter);
  return buffer().validPosition(shapeStart(index) + column - row.offset);
}

qsizetype TextView::positionAt(const QPointF& point) {
  qsizetype index = geometry_->lineAtY(point.y());
  // Above the text's first line: that line.
  if (index < top_) index = layout_.clampLine(index);
  // Below the text: its end.
  if (!layout_.hasLine(index)) return size();
  return positionInLine(index, point.x());
}

void TextView::ensureCursorVisible() { geometry_->showCaret(); }

void TextView::scrollToLine(qsizetype line) {
  const int rows = visibleLines();
  if (line < top_) line = layout_.clampLine(line);
  // No further than the last line at the bottom.
  if (line > top_ && !layout_.hasLine(line + rows - 1)) {
    line = layout_.clampLine(layout_.clampLine(line + rows - 1) - rows + 1);
  }
  if (line == top_ && preedit_from_ == 0) return;
  top_ = line;
  preedit_from_ = 0;
  viewport()->update();
  updateCaretForInputMethod();
}

void TextView::scrollToPosition(qsizetype position) {
  const qsizetype index = layout_.lineOf(position);
  if (index < top_) {
    scrollToLine(index);
  } else if (index >= top_ + visibleLines()) {
    scrollToLine(index - visibleLines() + 1);
  }
}

}  // namespace quorvane
