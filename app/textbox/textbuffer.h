// The text of one text box without any widget: the units it holds, where a
// cursor may stand in them, what typing and copying make of line breaks, and
// the undo history.
#ifndef QUORVANE_TEXTBOX_TEXTBUFFER_H
#define QUORVANE_TEXTBOX_TEXTBUFFER_H

#include <QtGlobal>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "textunits.h"

namespace quorvane {

// What the clipboard gets for `text`: every CR LF as LF, the desktop's line
// break; everything else, lone CR, U+2028, U+2029 and NEL included, as it is.
[[nodiscard]] Text CopiedText(std::u16string_view text);

// What an edit is, for joining it to the one before in the undo history:
// typed characters join the typing before them, and a deletion with the
// Delete or Backspace keys joins a deletion that ends or starts where it
// does, as in the stock boxes, unless either takes a paragraph break
// (IsParagraphBreak) in a multi-line buffer: the stock memo keeps a removed
// paragraph break as a step of its own. Input (a paste or an
// input method's commit) joins nothing before it, but the typing right
// after it joins it, as the stock memo's edit blocks take the typing after
// them.
enum class EditKind { Other, Typing, Deleting, Input };

// Where other cursors (the word or lines a double- or triple-click took)
// at a deletion's place go when the deletion is undone, as the stock memo's
// removal records it by the way its cursor was made: they stay before the
// text put back after a selection made backwards, Delete or Ctrl+Backspace,
// and move on after it otherwise.
enum class UndoCursors { MoveOn, Stay };

// Where the caret goes when a step is taken back (undone) and when it is
// put back again (redone); -1 for after the units the step puts back.
struct StepCarets {
  qsizetype undone = -1;
  qsizetype redone = -1;
};

// One replacement of the text, as undo and redo make it, and where the
// caret goes after it.
struct TextEdit {
  qsizetype position = 0;
  std::u16string_view removed;  // valid until the buffer next changes
  qsizetype inserted = 0;
  qsizetype caret = 0;
  UndoCursors cursors = UndoCursors::MoveOn;  // those at `position`
};

// A text held unit for unit as it was given. Positions count UTF-16 units and
// are valid when they fall neither inside a surrogate pair nor, in a
// multi-line buffer, inside a CR LF (one line break there; on one line, two
// characters).
class TextBuffer {
 public:
  [[nodiscard]] const Text& text() const { return text_; }
  [[nodiscard]] std::u16string_view view() const { return text_; }
  [[nodiscard]] qsizetype size() const {
    return static_cast<qsizetype>(text_.size());
  }
  [[nodiscard]] char16_t at(qsizetype position) const {
    return text_[static_cast<std::size_t>(position)];
  }

  // One line (an edit box) or many (a memo), for typed() and positions.
  void setMultiLine(bool multi_line) { multi_line_ = multi_line; }
  [[nodiscard]] bool isMultiLine() const { return multi_line_; }

  // `text` as typing or pasting puts it in: cut at its first U+0000, and in
  // a multi-line buffer every LF that does not follow a CR made CR LF, the
  // line break Enter types. Nothing else changes: a lone CR, NEL, U+2028
  // and U+2029 stay as they come.
  [[nodiscard]] Text typed(std::u16string_view text) const;

  // Replaces the whole text, exactly as given, and forgets the history.
  void setText(Text&& text);

  // Puts `with` in the place of the `length` units at `position` and keeps
  // the step for undo. A typing or deleting step right after one of its
  // kind that it touches joins it. Returns the removed units, valid until
  // the next change. `cursors` says what undoing it does to other cursors
  // at `position`.
  std::u16string_view replace(qsizetype position, qsizetype length, Text&& with,
                              EditKind kind,
                              UndoCursors cursors = UndoCursors::MoveOn);

  // Makes the last `count` steps (each made after the one before; Other
  // steps, which join nothing) one that undo takes back whole, with the
  // carets given. Nothing when there are fewer steps.
  void joinLast(int count, StepCarets carets);

  // Typing after this starts a step of its own.
  void endTypingRun();

  [[nodiscard]] bool canUndo() const { return !undo_.empty(); }
  [[nodiscard]] bool canRedo() const { return !redo_.empty(); }
  // Takes back the last step (or puts back the last one taken back) and
  // says what changed. Nothing when there is none.
  std::optional<TextEdit> undo();
  std::optional<TextEdit> redo();

  // Positions. Each result is valid; out-of-range input is clamped.
  [[nodiscard]] qsizetype validPosition(qsizetype position) const;
  [[nodiscard]] bool crLfAt(qsizetype position) const;
  [[nodiscard]] char32_t codePointAt(qsizetype position) const;
  // The next or previous cursor stop (NextClusterStart,
  // PreviousClusterStart): a whole code point with the marks that join it,
  // a line break whole.
  [[nodiscard]] qsizetype nextPosition(qsizetype position) const;
  [[nodiscard]] qsizetype previousPosition(qsizetype position) const;
  // One code point back, so Backspace can take a mark off its base.
  [[nodiscard]] qsizetype previousCodePoint(qsizetype position) const;
  // Where Backspace deletes from: a line break whole, else one code point.
  [[nodiscard]] qsizetype backspaceFrom(qsizetype position) const;
  // Word moves: over a run of one class of characters and the blanks after.
  [[nodiscard]] qsizetype nextWord(qsizetype position) const;
  [[nodiscard]] qsizetype previousWord(qsizetype position) const;
  // The word (or run of blanks, or line break) at `position`.
  [[nodiscard]] std::pair<qsizetype, qsizetype> wordAt(
      qsizetype position) const;
  // The line at `position` from its start to after its line break
  // (ParagraphAt; the whole text on one line).
  [[nodiscard]] std::pair<qsizetype, qsizetype> lineAt(
      qsizetype position) const;

 private:
  // Put `restore` in the place of the `remove` units at `position`.
  struct UndoStep {
    qsizetype position;
    Text restore;
    qsizetype remove;
    EditKind kind;              // following typing or deleting may join it
    StepCarets carets;          // `undone`: where this step leaves the caret
    qsizetype typing_end = -1;  // where typing joins it; -1: it does not
    // stored_ after the step last put in units; typing joins only the step
    // that put in the last units put in, as the stock memo's history joins
    // only text stored one after the other.
    quint64 stored_at = 0;
    // Other cursors at `position` when this step puts `restore` back, and
    // when the opposite step does (a put-back insertion moves them on).
    UndoCursors cursors = UndoCursors::MoveOn;
    UndoCursors opposite = UndoCursors::MoveOn;
  };

  std::optional<TextEdit> applyStep(std::vector<UndoStep>& from,
                                    std::vector<UndoStep>& to);

  Text text_;
  bool multi_line_ = true;
  std::vector<UndoStep> undo_;
  std::vector<UndoStep> redo_;
  quint64 stored_ = 0;  // how many edits have put in units
};

}  // namespace quorvane

#endif
