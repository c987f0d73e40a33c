// Where a TextView's lines stand in its viewport, one interface for its two
// shapes: a memo's lines wrapped at the width and scrolled by whole lines,
// and an edit box's one line scrolled sideways. The view shapes, paints and
// scrolls through it and never asks which shape it has.
#ifndef QUORVANE_TEXTBOX_LINEGEOMETRY_H
#define QUORVANE_TEXTBOX_LINEGEOMETRY_H

#include <QPointF>
#include <QRect>
#include <QString>
#include <utility>

#include "singlelinepositions.h"
#include "textview.h"

namespace quorvane {

// Line `index` is the layout's visual line `index`; on one line there is
// only line 0. Points are the viewport's.
class TextView::Geometry {
 public:
  explicit Geometry(TextView& view) : view_(view) {}
  virtual ~Geometry() = default;
  Geometry(const Geometry&) = delete;
  Geometry& operator=(const Geometry&) = delete;

  // Whether lines wrap: a position at a wrap may show at the end of the
  // line before, a long pre-edit wraps too, and the view scrolls by lines.
  [[nodiscard]] virtual bool wraps() const = 0;
  // The text changed from `position` on.
  virtual void forgetFrom(qsizetype position) = 0;
  // Brings the shaped part in line with the scroll; true when it moved and
  // the lines shaped so far must go.
  virtual bool cover() = 0;
  // The first and last line a repaint of `clip` draws (the last may not
  // exist).
  [[nodiscard]] virtual std::pair<qsizetype, qsizetype> linesIn(
      const QRect& clip) = 0;
  // Units [shapeStart, shapeEnd) of the text are shaped as line `index`.
  [[nodiscard]] virtual qsizetype shapeStart(qsizetype index) const = 0;
  [[nodiscard]] virtual qsizetype shapeEnd(qsizetype index) const = 0;
  // The units shaped, as they are shown (in place).
  virtual void showUnits(QString& units) const = 0;
  // Where the shaped line `index` is drawn.
  [[nodiscard]] virtual QPointF lineOrigin(qsizetype index) = 0;
  // x of `position`, off the shaped part, from where the shape starts.
  [[nodiscard]] virtual qreal xOffShape(qsizetype position) = 0;
  // The position nearest `local` (x from where the shape starts) when that
  // is off the shaped part, else -1.
  [[nodiscard]] virtual qsizetype positionOffShape(qreal local) = 0;
  // The line under `y` (it may not exist).
  [[nodiscard]] virtual qsizetype lineAtY(qreal y) const = 0;
  // Whether line `index` shows, at least in part.
  [[nodiscard]] virtual bool showsLine(qsizetype index) const = 0;
  // Scrolls as little as needed to show the caret, a pre-edit with it.
  virtual void showCaret() = 0;
  // x in the line where the shaped part starts (tab stops count from the
  // line's start).
  [[nodiscard]] virtual qreal shapeX() const { return 0; }

 protected:
  TextView& view_;
};

// A memo's: wrapped lines from the view's top line down, the rows a wrapped
// pre-edit takes pushing the lines below it down.
class TextView::MemoGeometry final : public TextView::Geometry {
 public:
  using Geometry::Geometry;

  bool wraps() const override { return true; }
  void forgetFrom(qsizetype) override {}
  bool cover() override { return false; }
  std::pair<qsizetype, qsizetype> linesIn(const QRect& clip) override;
  qsizetype shapeStart(qsizetype index) const override;
  qsizetype shapeEnd(qsizetype index) const override;
  void showUnits(QString&) const override {}
  QPointF lineOrigin(qsizetype index) override;
  qreal xOffShape(qsizetype) override { return 0; }
  qsizetype positionOffShape(qreal) override { return -1; }
  qsizetype lineAtY(qreal y) const override;
  bool showsLine(qsizetype index) const override;
  void showCaret() override;

 private:
  // Rows a wrapped pre-edit adds below its line.
  [[nodiscard]] int preeditExtraRows();
  // Rows of the pre-edit's line hidden above the view.
  [[nodiscard]] qsizetype hiddenRows() const;
};

// An edit box's: one line holding the whole text, line breaks and control
// characters shown as pictures (ShownUnit), shaped only around what is
// shown. It scrolls sideways as a QLineEdit does when it paints: in whole
// pixels, a text that fits aligned, the caret followed by as little as
// needed, a text whose end came into the box aligned to its right. The
// scroll is worked out when the line is next drawn or asked about, after
// the text, the caret, the pre-edit or the width changed.
class TextView::EditGeometry final : public TextView::Geometry {
 public:
  explicit EditGeometry(TextView& view);

  bool wraps() const override { return false; }
  void forgetFrom(qsizetype position) override;
  bool cover() override;
  std::pair<qsizetype, qsizetype> linesIn(const QRect&) override {
    return {0, 0};
  }
  qsizetype shapeStart(qsizetype) const override;
  qsizetype shapeEnd(qsizetype) const override;
  void showUnits(QString& units) const override;
  QPointF lineOrigin(qsizetype) override;
  qreal xOffShape(qsizetype position) override;
  qsizetype positionOffShape(qreal local) override;
  qsizetype lineAtY(qreal) const override { return 0; }
  bool showsLine(qsizetype) const override { return true; }
  void showCaret() override;
  [[nodiscard]] qreal shapeX() const override { return positions_.windowX(); }

 private:
  // The width the text scrolls in: the box less its margins, as the line
  // rectangle of a QLineEdit.
  [[nodiscard]] int lineWidth() const;
  // Moves the shaped part to the scroll; drops the shapes when it moved.
  void coverScroll();
  // Works the scroll out again, when due, until it stays.
  void settle();
  // One pass of the rule; returns the new scroll.
  [[nodiscard]] qreal scrolled(qreal scroll);
  // Whether the text reads right to left (its first strong character in
  // the first kDirectionReach units).
  [[nodiscard]] bool readsRightToLeft() const;
  // x of the caret, a pre-edit's cursor included, from the line's start.
  [[nodiscard]] qreal caretLineX();
  // The width of the whole line with its pre-edit when at most `limit`,
  // else some width past it.
  [[nodiscard]] qreal usedWidth(qreal limit);

  SingleLinePositions positions_;
  bool due_ = true;  // the scroll must be worked out again
};

}  // namespace quorvane

#endif
