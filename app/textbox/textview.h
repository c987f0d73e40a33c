// A multi-line text box that stays fast on texts of many megabytes: it wraps
// lines with WrapLayout and shapes only the lines it shows. It stands in for
// the memos of the "Url", "Base64" and "Escape" pages, read-only for their
// outputs and editable for their inputs, and, on one line, for the edit
// boxes (Edit).
#ifndef QUORVANE_TEXTBOX_TEXTVIEW_H
#define QUORVANE_TEXTBOX_TEXTVIEW_H

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>
#include <QTextLayout>
#include <limits>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "textcontrol.h"
#include "textunits.h"
#include "wraplayout.h"

class QMenu;
class QPainter;
class QMimeData;

namespace quorvane {

// A borderless text box without scroll bars whose lines wrap at its width
// (at blanks and next to CJK characters, otherwise between characters). It
// scrolls by wheel and keyboard, selects by mouse and keyboard (Ctrl+A all),
// copies with Ctrl+C and from its context menu, and reads as a text field to
// accessibility tools. Tab moves the focus on. Editable (the default), it
// takes typing, pasting, cutting, deleting and undoing, Enter inserting a
// line break; read-only, it keeps its text and is skipped by Tab. It only
// emits its signals: what a failing handler means is its owner's business.
//
// The text is held as readText gives it, lines broken by CR LF; positions
// count its UTF-16 units and never fall inside a CR LF or a surrogate pair.
class TextView : public QAbstractScrollArea, private TextControlView {
  Q_OBJECT

 public:
  explicit TextView(QWidget* parent);
  ~TextView() override;

  // The whole text, line breaks as CR LF (wrapping adds none).
  [[nodiscard]] Text readText() const;
  // The same without a copy; valid until the text next changes.
  [[nodiscard]] std::u16string_view readView() const {
    return control_->text();
  }

  // Replaces the whole text with `text` up to its first U+0000; CR LF, lone
  // CR, lone LF and U+2029 each break a line (on a single line they are
  // kept as they come). Does nothing, and raises no change, when that
  // equals the current text. Otherwise the cursor goes to the start (on a
  // single line, to the end), the view with it, and the undo history is
  // cleared.
  void writeText(std::u16string_view text);
  // As writeText, taking `text` over instead of copying it.
  void adoptText(Text&& text);

  // Raises the change event as an edit does; for re-running a conversion.
  void raiseChange();

  // Read-only: still selectable and copyable, skipped by Tab.
  void makeOutput() { setReadOnly(true); }
  // One line, as an edit box: no wrapping, line breaks shown as blanks and
  // kept in the text, scrolling sideways; Enter, Up and Down are not taken,
  // and entering by Tab selects the whole text.
  void setSingleLine(bool single);
  [[nodiscard]] bool isSingleLine() const { return control_->isSingleLine(); }
  // Where a single line stands when it fits (left by default).
  void setAlignment(Qt::Alignment alignment);
  [[nodiscard]] Qt::Alignment alignment() const { return alignment_; }
  void setReadOnly(bool read_only);
  [[nodiscard]] bool isReadOnly() const { return control_->isReadOnly(); }

  // Selection: from the anchor to the cursor, both clamped to the text and
  // moved off the middle of a CR LF or a surrogate pair. selectAll leaves
  // the view where it is.
  void setSelection(qsizetype anchor, qsizetype cursor);
  void selectAll();
  [[nodiscard]] qsizetype cursorPosition() const { return control_->cursor(); }
  [[nodiscard]] qsizetype anchorPosition() const { return control_->anchor(); }
  [[nodiscard]] bool hasSelection() const { return control_->hasSelection(); }
  // The selected text, line breaks as '\n' (as copied).
  [[nodiscard]] QString selectedText() const;

  // The clipboard and the undo history; the editing ones do nothing when
  // read-only.
  void copy();
  void cut();
  void paste();
  void undo();
  void redo();
  // Replaces the selection by `text` as typed or pasted: cut at its first
  // U+0000, line breaks as in writeText.
  void insertText(const QString& text);

  // The menu the context menu shows (Undo, Redo, Cut, Copy, Paste, Delete,
  // Select All; Copy and Select All when read-only); the caller owns it.
  [[nodiscard]] QMenu* createStandardContextMenu();

  // Visual lines of the whole text at the current width, laying it all out.
  [[nodiscard]] qsizetype lineCount();
  // The first visible line shown, counted from the text's first line (a
  // wrapped pre-edit's rows hidden above it counted as lines).
  [[nodiscard]] qsizetype firstVisibleLine();
  // The height of one visual line in pixels.
  [[nodiscard]] int lineHeight() const { return line_height_; }
  // The width lines wrap at.
  [[nodiscard]] qreal wrapWidth() const;
  // The text position under `point` (viewport coordinates).
  [[nodiscard]] qsizetype positionAt(const QPointF& point);
  // The rectangle of the caret in viewport coordinates.
  [[nodiscard]] QRect cursorRect();
  // The rectangle of the character at `position` in viewport coordinates;
  // null when it is not shown.
  [[nodiscard]] QRect characterRect(qsizetype position);
  // The visual line that shows `position`.
  [[nodiscard]] VisualLine visualLineAt(qsizetype position);
  // Visual line `index`, counted from the text's first line; empty at 0
  // when there is no such line.
  [[nodiscard]] VisualLine visualLine(qsizetype index);
  // Scrolls as little as needed to show the line of `position`.
  void scrollToPosition(qsizetype position);

 signals:
  // The text changed: typing, deleting, pasting, undoing or writeText.
  void change();
  // After the text box's own double-click handling (word selection).
  void doubleClicked();
  // The selection or the cursor moved: by keys, mouse, edits, undo,
  // setSelection, selectAll or a new text.
  void selectionChanged();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // TextControlView
  void textReplaced(qsizetype position, qsizetype removed,
                    qsizetype inserted) override;
  void textReset() override;
  void caretMoved(bool scroll) override;
  CaretStop lineStop(LineStep step, qreal x) override;
  qreal caretX() override;
  QRect caretRect() override;
  void preeditChanged() override;
  qsizetype hitTest(const QPointF& point) override;
  qsizetype characterAt(const QPointF& point) override;
  std::pair<qsizetype, qreal> placeOf(qsizetype position) override;

  [[nodiscard]] const TextBuffer& buffer() const { return control_->buffer(); }
  [[nodiscard]] qsizetype size() const { return buffer().size(); }

  // Layout and shaping.
  void relayout();
  void updateMetrics();
  QTextLayout* shapedLine(qsizetype index);
  // A shaped line: its layout, which of the layout's lines it is (the
  // others hidden kHiddenRowY above or below it), and where its text starts
  // in the layout's.
  struct Shape {
    std::unique_ptr<QTextLayout> layout;
    int line = 0;
    int offset = 0;
  };
  struct Row {
    QTextLayout* layout;
    QTextLine line;
    int offset;
  };
  // Line `index` as shaped: the row to draw, measure and hit-test.
  [[nodiscard]] Row shapedRow(qsizetype index);
  [[nodiscard]] Shape shape(qsizetype index, bool with_preedit);
  // How line `index` is shaped: wrapping, tab stops, direction.
  [[nodiscard]] QTextOption rowOption(qsizetype index, bool with_preedit);
  // A row of a right-to-left paragraph shaped with the rows of its
  // paragraph either side of it, as Qt lays the stock memo's paragraph
  // out whole: the bidi levels and runs at its ends, and whether it is its
  // paragraph's last row (a wrapped row's trailing blanks, hit test and
  // caret x differ from a last row's), are then the stock memo's. No
  // layout when Qt would break the rows elsewhere.
  [[nodiscard]] Shape shapeInContext(qsizetype index);
  static constexpr qreal kHiddenRowY = 1e6;
  // Draws a caret at `column` of line `index`'s shape.
  void drawCaret(QPainter& painter, qsizetype index, const QPointF& origin,
                 int column);
  // The caret's place in the shaped line `index`, pre-edit included.
  [[nodiscard]] int caretColumn(qsizetype index) const;
  // The width of the pre-edit's first `units` (all of it when negative).
  [[nodiscard]] qreal preeditWidth(qsizetype units) const;
  // Tells the input method where the caret now is.
  void updateCaretForInputMethod();
  [[nodiscard]] QPointF lineOrigin(qsizetype index);
  [[nodiscard]] qsizetype shapeStart(qsizetype index) const;
  [[nodiscard]] qsizetype shapeEnd(qsizetype index) const;
  [[nodiscard]] qreal xInLine(qsizetype index, qsizetype position);
  [[nodiscard]] int visibleLines() const;   // rows ending in the viewport
  [[nodiscard]] int viewportLines() const;  // lines at least partly shown
  void updateWindow();
  // Forgets every shaped line.
  void dropShapes();
  // After the layout numbered its lines afresh: the shaped lines and the
  // pre-edit's line go by the new numbers.
  void renumbered();

  // Caret and scrolling.
  void ensureCursorVisible();
  void scrollToLine(qsizetype line);
  [[nodiscard]] qsizetype caretLine();
  [[nodiscard]] bool caretOnLine(qsizetype index);
  // Where End puts the caret on line `index`.
  [[nodiscard]] qsizetype wrappedLineEnd(qsizetype index, bool* after_wrap);
  // The position nearest `x` on line `index`, as the stock memo's hit test.
  [[nodiscard]] qsizetype positionInLine(qsizetype index, qreal x);
  void restartBlink();
  // A drag selecting past the top or bottom: one line further, the
  // selection to the edge line under `at`.
  void autoScroll(const QPoint& at);

  class Geometry;
  class MemoGeometry;
  class EditGeometry;

  // As the memos' document margin: the text keeps this far from every edge.
  static constexpr int kMargin = 2;

  TextControl* control_;
  WrapLayout layout_;
  // Where lines stand: the memo's wrapped lines or the edit box's one line.
  std::unique_ptr<Geometry> geometry_;
  Qt::Alignment alignment_ = Qt::AlignLeft;
  qreal h_offset_ = 0;  // a single line scrolled this far
  // Line indices are the layout's (WrapLayout): they hold while numbering_
  // is its numbering().
  qsizetype top_ = 0;
  // Rows of the pre-edit's line hidden above the view when that line is
  // top_: a wrapped pre-edit shows from its text cursor's row.
  qsizetype preedit_from_ = 0;
  quint64 numbering_ = 0;
  int line_height_ = 1;
  int wheel_remainder_ = 0;
  std::unordered_map<qsizetype, Shape> shaped_;
  // The line showing the pre-edit, shaped apart from the cache.
  std::unique_ptr<QTextLayout> preedit_line_;
  static constexpr qsizetype kNoLine = std::numeric_limits<qsizetype>::min();
  qsizetype preedit_index_ = kNoLine;
  QBasicTimer blink_;
  bool caret_shown_ = true;
  // Scrolling on while a drag selects past the top or bottom.
  QBasicTimer drag_scroll_;
  QPoint drag_point_;
  // The last move of a selecting drag was outside the view, past any edge:
  // letting go there shows the caret, as the stock memo's release does.
  bool drag_outside_ = false;
  // Where dragged text would be dropped; -1 when nothing hovers.
  qsizetype drop_position_ = -1;
};

}  // namespace quorvane

#endif
