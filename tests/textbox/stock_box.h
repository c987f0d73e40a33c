// Qt's stock text boxes beside ours, for the tests that hold ours to them:
// the stock box that stands for one of ours (a QLineEdit for a single line,
// else a QPlainTextEdit, read-only and keyboard-selectable when ours is),
// given the same font, size, margin, tab stops, alignment, text and
// selection, and what either box shows, read the same way.
#ifndef QUORVANE_TESTS_STOCK_BOX_H
#define QUORVANE_TESTS_STOCK_BOX_H

#include <QFont>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <memory>

#include "textview.h"

namespace quorvane {

// What a box shows: its text with LF line breaks, the caret and the anchor
// counted in that text, and the selected text (line breaks as LF).
struct BoxState {
  QString text;
  qsizetype caret = 0;
  qsizetype anchor = 0;
  QString selected;

  bool operator==(const BoxState&) const = default;
  // `text "..." caret 3 anchor 1 selected "..."`, escaped past ASCII.
  [[nodiscard]] QString describe() const;
};

// `text` with what is not printable ASCII written as \n, \t, \uXXXX.
[[nodiscard]] QString Escaped(const QString& text);

// A QPlainTextEdit that tells where its visual rows are.
class StockMemo : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;
  using QPlainTextEdit::setViewportMargins;
  // The middle of the visual row `row` counted from the first one shown,
  // x from where the text starts; rows past the text continue below it.
  [[nodiscard]] QPoint rowPoint(int row, int x) const;
  // The rows shown whole.
  [[nodiscard]] int rowsShown() const;
  // The visual row shown first, counted from the text's first row, by the
  // rule rowPoint() follows (a row cut less than half is shown).
  [[nodiscard]] int firstRowShown() const;
  // Rows are scrolled away above while a whole row and the margin stay
  // empty below the last one: the memo kept its scroll after an edit took
  // rows from a paragraph without changing how many there are.
  [[nodiscard]] bool emptyBelowWhileScrolled() const;
  // A paragraph above the first one shown has never been laid out: the
  // memo counts it as one row in its scroll range, whatever its rows.
  [[nodiscard]] bool unlaidAbove() const;
};

// A QLineEdit whose caret rectangle can be read.
class StockEdit : public QLineEdit {
 public:
  using QLineEdit::cursorRect;
  using QLineEdit::QLineEdit;
};

// Puts `text` (LF line breaks, made CR LF in a memo) in `ours` as a program
// writes it, with no step to undo, and selects from `anchor` to `caret`
// (counted in `text`).
void WriteOurs(TextView& ours, const QString& text, qsizetype anchor,
               qsizetype caret);

// The stock box for `ours`, not shown, holding `text` (LF line breaks) with
// the selection from `anchor` to `caret`; a StockEdit or a StockMemo.
// The window's font (CJK from WenQuanYi Micro Hei, 12 px): its advances
// are not whole pixels, and the stock memo's rows change height with the
// fonts a row holds.
[[nodiscard]] QFont WindowFont();

[[nodiscard]] std::unique_ptr<QWidget> MakeStockBox(TextView& ours,
                                                    const QString& text,
                                                    qsizetype anchor,
                                                    qsizetype caret);

// Shows a box MakeStockBox made and, for a memo, selects again and scrolls
// to the caret: the caret's x kept for Up and Down is then read at the
// width shown, not at the one the memo had before it was shown.
void ShowStockBox(QWidget& stock);

[[nodiscard]] BoxState OurState(const TextView& ours);
// For a QLineEdit or a QPlainTextEdit.
[[nodiscard]] BoxState StockState(const QWidget& stock);

// Paints `stock` as an idle machine does after an event: a QLineEdit
// scrolls sideways only when it paints, and may need a second paint (as
// its blinking caret gives it) to bring its caret back into view.
void PaintStockBox(QWidget& stock);

// The widget a stock box takes mouse events on: a memo's viewport.
[[nodiscard]] QWidget* MouseTarget(QWidget& stock);

}  // namespace quorvane

#endif
