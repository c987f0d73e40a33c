// What a text box does with its text, apart from showing it: the caret and
// the anchor, keyboard commands, the clipboard and the context menu, input
// methods, and what it tells accessibility tools. The widget hands its key
// and input-method events here; its view answers where lines are.
#ifndef QUORVANE_TEXTBOX_TEXTCONTROL_H
#define QUORVANE_TEXTBOX_TEXTCONTROL_H

#include <QBasicTimer>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTextLayout>
#include <QVariant>
#include <memory>
#include <string_view>
#include <utility>

#include "copiedtext.h"
#include "textbuffer.h"
#include "textunits.h"
#include "textviewaccessible.h"

class QDropEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMenu;
class QMimeData;
class QMouseEvent;
class QWidget;

namespace quorvane {

// A caret move by lines, which only the view can work out.
enum class LineStep { Up, Down, PageUp, PageDown, Start, End };

// A caret stop: a position where a line wraps is shown at the end of the
// line before when `after_wrap`, else at the start of the next.
struct CaretStop {
  qsizetype position = 0;
  bool after_wrap = false;
  // Up from the first line or Down from the last: no line to go to.
  bool no_line = false;
};

// What the control needs from the view that shows its text.
class TextControlView {
 public:
  virtual ~TextControlView() = default;
  // `removed` units at `position` were replaced by `inserted` ones.
  virtual void textReplaced(qsizetype position, qsizetype removed,
                            qsizetype inserted) = 0;
  // The whole text was replaced.
  virtual void textReset() = 0;
  // The caret or the selection moved; `scroll` brings the caret into view.
  virtual void caretMoved(bool scroll) = 0;
  // Where `step` takes the caret; Up, Down and the page steps keep to `x`.
  virtual CaretStop lineStop(LineStep step, qreal x) = 0;
  // The caret's x in the view, to keep to while moving up and down.
  virtual qreal caretX() = 0;
  // The caret's rectangle in the widget's coordinates.
  virtual QRect caretRect() = 0;
  // The input method's pre-edit text changed.
  virtual void preeditChanged() = 0;
  // The text position under `point` (the viewport's coordinates); one at a
  // wrap shows at the start of the next row, as in the stock memo.
  virtual qsizetype hitTest(const QPointF& point) = 0;
  // The position of the character drawn under `point` (the end of the text
  // past its last one), as a single-line box tells whether a press falls on
  // its selection.
  virtual qsizetype characterAt(const QPointF& point) = 0;
  // The visual line that shows `position` and its x there (the viewport's
  // coordinates).
  virtual std::pair<qsizetype, qreal> placeOf(qsizetype position) = 0;
};

// The editing side of one text box (`widget`, which owns it and shows the
// text through `view`): keys, mouse, input methods, the clipboard and
// drops, as Qt's own text control is to its widgets. Read-only, it still
// selects and copies. Positions are the buffer's.
class TextControl : public QObject {
  Q_OBJECT

 public:
  TextControl(QWidget* widget, TextControlView* view);
  ~TextControl() override;

  [[nodiscard]] const TextBuffer& buffer() const { return buffer_; }
  [[nodiscard]] std::u16string_view text() const { return buffer_.view(); }

  // Replaces the whole text by `text` as the buffer holds it (typed()); does
  // nothing when equal. The caret goes to the start, on a single line to the
  // end; the history is forgotten.
  void setText(Text&& text);

  void setReadOnly(bool read_only);
  [[nodiscard]] bool isReadOnly() const { return read_only_; }
  void setSingleLine(bool single) { buffer_.setMultiLine(!single); }
  [[nodiscard]] bool isSingleLine() const { return !buffer_.isMultiLine(); }

  [[nodiscard]] qsizetype cursor() const { return cursor_; }
  [[nodiscard]] qsizetype anchor() const { return anchor_; }
  [[nodiscard]] bool afterWrap() const { return after_wrap_; }
  [[nodiscard]] bool hasSelection() const { return anchor_ != cursor_; }
  [[nodiscard]] qsizetype selectionStart() const;
  [[nodiscard]] qsizetype selectionEnd() const;
  // The selection as copied (CopiedText).
  [[nodiscard]] QString selectedText() const;

  // Moves the caret to `position` (made valid), the anchor with it unless
  // `keep_anchor`.
  void setCursor(qsizetype position, bool keep_anchor, bool after_wrap = false);
  void setSelection(qsizetype anchor, qsizetype cursor);
  // Selects everything without scrolling.
  void selectAll();
  void selectWordAt(qsizetype position);
  // Selects the line at `position` with its line break (everything on one
  // line).
  void selectLineAt(qsizetype position);
  // Extends a selection of whole lines, [first_start, first_end), to the
  // line at `position` and every line between, as a drag after a
  // triple-click does; the first lines stay selected whichever way it goes.
  // A Shift+click at `position`, `x` after a double-click in a memo: the
  // word there joins the double-clicked one, as in the stock memo.
  void extendWordsTo(qsizetype position, qreal x);
  void extendLinesTo(qsizetype position, qsizetype first_start,
                     qsizetype first_end);
  // Moves the selected text to `position`, as a drag within the box does;
  // nothing when `position` is inside the selection.
  void moveSelectionTo(qsizetype position);
  // Puts the selection on the X11 primary selection, where there is one.
  void offerPrimary();

  // The pre-edit text an input method is composing at the caret, and the
  // input method's cursor in it.
  [[nodiscard]] const QString& preedit() const { return preedit_; }
  [[nodiscard]] qsizetype preeditCursor() const { return preedit_cursor_; }
  // The formats the input method asks for the pre-edit, positions counted
  // from its start; laid out with it, as the stock boxes lay them out.
  [[nodiscard]] const QList<QTextLayout::FormatRange>& preeditFormats() const {
    return preedit_formats_;
  }
  // Before a mouse press moves the caret, as the stock text boxes do: the
  // input method commits what it composed, where it was composed; when it
  // does not, the pre-edit is taken as typed and the input method reset.
  void commitPreedit();

  // Mouse editing, as the stock boxes do it; points are the viewport's and
  // the view maps them (hitTest). Any press first commits a composition. A
  // left press places the caret (Shift extends the selection) or, inside
  // the selection, may start dragging it out to another box or program; a
  // double-click selects the word and a press soon after it the line;
  // dragging selects on, by whole lines after a triple-click; a middle
  // press pastes the X11 selection. A mouse selection goes to the X11
  // selection.
  void mousePress(const QMouseEvent* event);
  void mouseMove(const QMouseEvent* event);
  void mouseRelease(const QMouseEvent* event);
  void mouseDoubleClick(const QMouseEvent* event);
  // Whether a left-button drag is selecting: the view scrolls while it goes
  // past an edge and hands the position there to dragSelectionTo.
  [[nodiscard]] bool isMouseSelecting() const { return selecting_; }
  // Moves the selection's moving end to `position` (the pointer at `x`) for
  // a drag: by characters, by words after a double-click in a memo, or by
  // whole lines after a triple-click.
  void dragSelectionTo(qsizetype position, qreal x);

  // Whether `data` may be dropped here: text, not files or links, and only
  // when editable.
  [[nodiscard]] bool takesDrop(const QMimeData* data) const;
  // Drops `event`'s text at `position`: a move within the box moves the
  // selection there, anything else is inserted as typed. Accepts the event.
  void drop(QDropEvent* event, qsizetype position);

  // The clipboard and the history; the editing ones do nothing read-only.
  void copy();
  void cut();
  void paste();
  void undo();
  void redo();
  void deleteSelection();
  // Replaces the selection by `text` as typed.
  void insertText(const QString& text);

  // The context menu for `parent`: Undo, Redo, Cut, Copy, Paste, Delete,
  // Select All (Copy and Select All when read-only). The caller owns it.
  [[nodiscard]] QMenu* createStandardContextMenu(QWidget* parent);

  // Whether `event` is a key the box takes before any shortcut.
  [[nodiscard]] bool takesShortcut(const QKeyEvent* event) const;
  // Carries out a key command or types the key; false when it is neither.
  bool keyPress(QKeyEvent* event);
  void inputMethodEvent(QInputMethodEvent* event);
  // The answer to an input method's query; invalid for queries left to the
  // widget.
  [[nodiscard]] QVariant inputMethodQuery(Qt::InputMethodQuery query) const;

 signals:
  // The text changed by an edit or setText.
  void changed();
  // The selection or the caret moved.
  void selectionChanged();

 private:
  bool navigate(QKeyEvent* event);
  bool edit(QKeyEvent* event);
  void insertTyped(Text&& text);
  // Pasted or committed text in the place of the selection: a step of its
  // own that the typing after it joins, unless it ends with a line break.
  void insertInput(Text&& text);
  // An input method's commit of `text` in the place of the selection and of
  // `length` units `from` the caret, one undo step.
  void commit(Text&& text, int from, int length);
  void replace(qsizetype position, qsizetype length, Text&& with, EditKind kind,
               UndoCursors cursors = UndoCursors::MoveOn);
  // What undoing the selection's deletion does to cursors at its start:
  // they stay when it was made backwards, as in the stock memo.
  [[nodiscard]] UndoCursors selectionCursors() const {
    return cursor_ < anchor_ ? UndoCursors::Stay : UndoCursors::MoveOn;
  }
  // Deletes the selection, or with none the units between the caret and
  // `other_end` as one step of a run of deletions.
  void deleteTo(qsizetype other_end, EditKind kind);
  void applied(qsizetype position, std::u16string_view removed,
               qsizetype inserted, UndoCursors cursors = UndoCursors::MoveOn);
  void notifySelection();
  // The selection's units for the clipboard or the X11 selection: the ones
  // last offered when the text and the selection are as they were then, so
  // Ctrl+A (the X11 selection) and Ctrl+C share one copy. They are read
  // from the buffer until it changes.
  std::shared_ptr<const CopiedUnits> copiedSelection();
  // Called before the buffer changes or goes: what the clipboard or the X11
  // selection still holds keeps its units, and the next copy starts afresh.
  void letGoOfCopy();
  // Whether a plain press at `point` (caret place `position`) falls on the
  // selection, so that it may start dragging it out.
  [[nodiscard]] bool pressesSelection(const QPointF& point, qsizetype position);
  // Drags the selection out; moved elsewhere, it leaves this box.
  void startDrag();
  // Puts the caret after what an undo or redo step put back, nothing
  // selected.
  void moveWith(const TextEdit& step);

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  QWidget* widget_;
  TextControlView* view_;
  TextBuffer buffer_;
  bool read_only_ = false;
  qsizetype anchor_ = 0;
  qsizetype cursor_ = 0;
  bool after_wrap_ = false;
  // Set while the mouse moves the caret of a read-only box, as the
  // read-only stock memo does not scroll to it, and while an input method's
  // edit goes on, so that the view scrolls once, after its last step.
  bool hold_scroll_ = false;
  qreal preferred_x_ = -1;  // kept while moving up and down
  QString preedit_;
  qsizetype preedit_cursor_ = 0;
  QList<QTextLayout::FormatRange> preedit_formats_;
  // A left-button drag selecting, by characters or (first_line_end_ >= 0,
  // after a triple-click) by the lines [first_line_start_, first_line_end_)
  // and those it reaches.
  bool selecting_ = false;
  qsizetype first_line_start_ = 0;
  qsizetype first_line_end_ = -1;
  // The word a double-click took [word_start_, word_end_), kept (moving with
  // the text) until a plain press, for a Shift+click to extend by words.
  qsizetype word_start_ = 0;
  qsizetype word_end_ = -1;
  // The caret's x when the lines or the word were taken: Up and Down keep
  // to it after a Shift+click or a drag gives them back, as the stock
  // memo's kept cursors remember it, each its own (a double-click between
  // leaves the lines' x as it was).
  qreal line_x_ = -1;
  qreal word_x_ = -1;
  // A press inside the selection may start dragging it out.
  bool drag_pending_ = false;
  QPoint press_point_;
  // A press soon after a double-click, near it, selects the line.
  QBasicTimer triple_click_;
  QPoint triple_point_;
  AccessibleTextEvents accessible_;
  // The units last offered to the clipboard or the X11 selection, and the
  // selection they were; dropped when the text changes.
  std::shared_ptr<CopiedUnits> copied_;
  qsizetype copied_start_ = 0;
  qsizetype copied_end_ = 0;
};

}  // namespace quorvane

#endif
