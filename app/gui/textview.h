// A multi-line text box that stays fast on texts of many megabytes: it wraps
// lines with WrapLayout and shapes only the lines it shows. It stands in for
// the memos of the "Url", "Base64" and "Escape" pages, read-only for their
// outputs and editable for their inputs, and, on one line, for the edit
// boxes (Edit).
#ifndef QUORVANE_GUI_TEXTVIEW_H
#define QUORVANE_GUI_TEXTVIEW_H

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "quorvane/codepage.h"
#include "wraplayout.h"

class QMenu;
class QMimeData;
class QTextLayout;

namespace quorvane {

// A borderless text box without scroll bars whose lines wrap at its width
// (at blanks and next to CJK characters, otherwise between characters). It
// scrolls by wheel and keyboard, selects by mouse and keyboard (Ctrl+A all),
// copies with Ctrl+C and from its context menu, and reads as a text field to
// accessibility tools. Tab moves the focus on. Editable (the default), it
// takes typing, pasting, cutting, deleting and undoing, Enter inserting a
// line break; read-only, it keeps its text and is skipped by Tab. Its change
// and double-click handlers run through RunHandler, so an exception in them
// reaches the error box.
//
// The text is held as readText gives it, lines broken by CR LF; positions
// count its UTF-16 units and never fall inside a CR LF or a surrogate pair.
class TextView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TextView(QWidget* parent);
  ~TextView() override;

  // The whole text, line breaks as CR LF (wrapping adds none).
  [[nodiscard]] Text readText() const;
  // The same without a copy; valid until the text next changes.
  [[nodiscard]] std::u16string_view readView() const { return text_; }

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
  [[nodiscard]] bool isSingleLine() const { return single_line_; }
  // Where a single line stands when it fits (left by default).
  void setAlignment(Qt::Alignment alignment);
  void setReadOnly(bool read_only);
  [[nodiscard]] bool isReadOnly() const { return read_only_; }

  // Selection: from the anchor to the cursor, both clamped to the text and
  // moved off the middle of a CR LF or a surrogate pair. selectAll leaves
  // the view where it is.
  void setSelection(qsizetype anchor, qsizetype cursor);
  void selectAll();
  [[nodiscard]] qsizetype cursorPosition() const { return cursor_; }
  [[nodiscard]] qsizetype anchorPosition() const { return anchor_; }
  [[nodiscard]] bool hasSelection() const { return anchor_ != cursor_; }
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
  // The first visual line shown.
  [[nodiscard]] qsizetype firstVisibleLine() const { return top_; }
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
  // Visual line `index`; empty at 0 when there is no such line.
  [[nodiscard]] VisualLine visualLine(qsizetype index);
  // Scrolls as little as needed to show the line of `position`.
  void scrollToPosition(qsizetype position);

 signals:
  // The text changed: typing, deleting, pasting, undoing or writeText.
  void change();
  // After the text box's own double-click handling (word selection).
  void doubleClicked();
  // The selection or the cursor moved.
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
  void dropEvent(QDropEvent* event) override;

 private:
  // One step of the undo (or redo) history: put `restore` in the place of
  // the `remove` units at `position`. Inserted text is not kept: undoing
  // takes it from the text for the redo step.
  struct UndoStep {
    qsizetype position;
    Text restore;
    qsizetype remove;
    qsizetype cursor_before;
    qsizetype anchor_before;
    bool typing;  // undoes typed characters; following ones join it
  };

  [[nodiscard]] qsizetype size() const {
    return static_cast<qsizetype>(text_.size());
  }
  [[nodiscard]] char16_t at(qsizetype position) const {
    return text_[static_cast<std::size_t>(position)];
  }

  // Text and layout.
  [[nodiscard]] Text held(Text text) const;
  void takeText(Text&& held);
  void replaceRange(qsizetype position, qsizetype length, Text&& with,
                    bool typing);
  void textReplaced(qsizetype position, qsizetype removed, qsizetype inserted);
  void applyStep(std::vector<UndoStep>& from, std::vector<UndoStep>& to);
  void relayout();
  void updateMetrics();
  QTextLayout* shapedLine(qsizetype index);
  [[nodiscard]] QPointF lineOrigin(qsizetype index);
  [[nodiscard]] qsizetype shapeStart(qsizetype index) const;
  [[nodiscard]] qsizetype shapeEnd(qsizetype index) const;
  [[nodiscard]] qreal xInLine(qsizetype index, qsizetype position);
  [[nodiscard]] int visibleLines() const;   // lines wholly shown
  [[nodiscard]] int viewportLines() const;  // lines at least partly shown

  // Cursor and scrolling.
  void moveCursor(qsizetype position, bool keep_anchor,
                  bool after_wrap = false);
  void ensureCursorVisible();
  void scrollToLine(qsizetype line);
  [[nodiscard]] qsizetype caretLine();
  [[nodiscard]] bool caretOnLine(qsizetype index);
  [[nodiscard]] qreal caretX();
  [[nodiscard]] qsizetype positionInLine(qsizetype line, qreal x,
                                         bool* after_wrap);
  [[nodiscard]] qsizetype positionAt(const QPointF& point, bool* after_wrap);
  [[nodiscard]] qsizetype validPosition(qsizetype position) const;
  [[nodiscard]] bool crLfAt(qsizetype position) const;
  [[nodiscard]] char32_t codePointAt(qsizetype position) const;
  [[nodiscard]] qsizetype nextPosition(qsizetype position) const;
  [[nodiscard]] qsizetype previousPosition(qsizetype position) const;
  [[nodiscard]] qsizetype previousCodePoint(qsizetype position) const;
  [[nodiscard]] qsizetype nextWord(qsizetype position) const;
  [[nodiscard]] qsizetype previousWord(qsizetype position) const;
  [[nodiscard]] qsizetype selectionStart() const;
  [[nodiscard]] qsizetype selectionEnd() const;
  void selectWordAt(qsizetype position);
  void restartBlink();
  void autoScroll(const QPoint& at);
  void notifySelection();
  void deleteSelection();
  // insertText of a text already as held() gives it.
  void insertHeld(Text&& inserted);

  // A single line: x of each position from cached advances, summed in
  // chunks, and the part around the view that is shaped.
  [[nodiscard]] qreal unitAdvance(qsizetype i);
  void knowAdvancesTo(qsizetype chunk);
  void forgetAdvancesFrom(qsizetype position);
  [[nodiscard]] double xOf(qsizetype position);
  [[nodiscard]] qsizetype positionAtX(double x, bool nearest);
  [[nodiscard]] qreal alignOffset();
  void updateWindow();

  // Keyboard commands; return whether the key was one.
  bool navigate(QKeyEvent* event);
  bool edit(QKeyEvent* event);

  Text text_;
  WrapLayout layout_;
  bool read_only_ = false;
  bool single_line_ = false;
  Qt::Alignment alignment_ = Qt::AlignLeft;
  static constexpr qsizetype kAdvanceChunk = 1024;
  std::vector<double> chunk_x_;  // x where each chunk of units starts
  qreal h_offset_ = 0;           // a single line scrolled this far
  qsizetype window_start_ = 0;   // the shaped part of a single line
  qsizetype window_end_ = 0;
  double window_x_ = 0;
  bool window_valid_ = false;
  qsizetype top_ = 0;
  qsizetype anchor_ = 0;
  qsizetype cursor_ = 0;
  // A cursor where a line wraps shows at the end of the line before.
  bool after_wrap_ = false;
  qreal preferred_x_ = -1;  // kept while moving up and down
  int line_height_ = 1;
  int wheel_remainder_ = 0;
  std::unordered_map<qsizetype, std::unique_ptr<QTextLayout>> shaped_;
  std::vector<UndoStep> undo_;
  std::vector<UndoStep> redo_;
  QString preedit_;
  qsizetype preedit_cursor_ = 0;
  QBasicTimer blink_;
  bool caret_shown_ = true;
  QBasicTimer drag_scroll_;
  bool selecting_ = false;
  QPoint drag_point_;
};

}  // namespace quorvane

#endif
