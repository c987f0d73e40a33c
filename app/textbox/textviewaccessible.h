// What accessibility tools (screen readers, over AT-SPI on the desktop) see
// of a TextView: a text field with its text, caret and selection.
#ifndef QUORVANE_TEXTBOX_TEXTVIEWACCESSIBLE_H
#define QUORVANE_TEXTBOX_TEXTVIEWACCESSIBLE_H

#include <QtGlobal>
#include <string_view>

class QWidget;

namespace quorvane {

// Makes Qt's accessibility describe every TextView as an editable text field
// (read-only when the view is). Once per process, before the first window;
// calling it again does nothing.
void InstallTextViewAccessibility();

// What accessibility tools are told of one text box (`box`) as its text,
// caret and selection change; nothing is sent while no tool listens.
// Offsets are the box's UTF-16 units, as the text interface counts them.
class AccessibleTextEvents {
 public:
  explicit AccessibleTextEvents(QWidget* box) : box_(box) {}

  // The whole text goes from `before` to `after`: one update for the part
  // that differs (a page's output mostly keeps its start and end).
  void textReplaced(std::u16string_view before, std::u16string_view after);
  // `removed` at `position` gave way to `inserted`: readers say what went,
  // so the events carry the text itself.
  void textEdited(qsizetype position, std::u16string_view removed,
                  std::u16string_view inserted);
  // The caret is at `cursor` and the selection [start, end): the caret
  // always, the selection only when it moved (a caret move with nothing
  // selected before or after selects nothing).
  void caretMoved(qsizetype cursor, qsizetype start, qsizetype end);
  // The box became read-only or editable.
  void readOnlyChanged();

 private:
  QWidget* box_;
  // The selection tools were last told of.
  qsizetype reported_start_ = 0;
  qsizetype reported_end_ = 0;
};

}  // namespace quorvane

#endif
