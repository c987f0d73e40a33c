// The window's small controls: a memo, a single-line edit, a radio group and
// a click area, each with the behaviour the pages rely on.
#ifndef QUORVANE_GUI_CONTROLS_H
#define QUORVANE_GUI_CONTROLS_H

#include <string_view>

#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "quorvane/codepage.h"
#include "textview.h"

class QButtonGroup;
class QRadioButton;

namespace quorvane {

// UTF-16 text to QString and back, unit for unit.
[[nodiscard]] QString ToQString(std::u16string_view text);
[[nodiscard]] Text ToText(const QString& text);

// A borderless multi-line text box without scroll bars whose lines wrap at
// its width. Tab moves the focus on; Enter inserts a line break. Its change
// and double-click handlers run through RunHandler, so an exception in them
// reaches the error box.
class Memo : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit Memo(QWidget* parent);

  // The whole text, line breaks as CR LF (wrapping adds none).
  [[nodiscard]] Text readText() const;

  // Replaces the whole text with `text` up to its first U+0000 (CR LF and
  // lone LF both break lines). Does nothing, and raises no change, when that
  // equals the current text.
  void writeText(std::u16string_view text);

  // Adds one line at the end.
  void appendLine(std::u16string_view line);

  // Raises the change event as an edit does; for re-running a conversion.
  void raiseChange();

  // Read-only but still selectable and copyable, and skipped by Tab.
  void makeOutput();

  // Whether files dragged from outside may be dropped here; they arrive as
  // filesDropped. A drag counts as files when its first URL is a local file,
  // and is taken as a copy whichever action the source proposes. Files
  // pasted (Ctrl+V, Shift+Insert: text/uri-list on the clipboard) count as
  // dropped, and the context menu offers "Add file…" (addFileRequested).
  // Off by default: a file dropped on a memo changes nothing.
  void setAcceptsFileDrops(bool accepts);

 signals:
  // The text changed: typing, deleting, pasting, undoing or writeText.
  void change();
  // After the text box's own double-click handling (word selection).
  void doubleClicked();
  // Files dropped or pasted here, when setAcceptsFileDrops(true).
  void filesDropped(const QList<QUrl>& urls);
  // "Add file…" was chosen from the context menu.
  void addFileRequested();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  bool accepts_file_drops_ = false;
};

// A borderless single-line text box without a length limit, as quick with
// megabytes as with a word: a TextView on one line (line breaks kept, shown
// as blanks). readText, writeText (cut at the first U+0000, nothing when
// equal) and the change signal are TextView's. Dropped files are refused.
class Edit : public TextView {
  Q_OBJECT

 public:
  explicit Edit(QWidget* parent);

  // Replaces the text, as writeText.
  void setText(const QString& text);
};

// A captioned group of mutually exclusive radio buttons in one column. Up
// and Down select the item above or below, and so do Left and Right (Qt
// moves only to an item beside).
class RadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  RadioGroup(const QString& caption, const QStringList& items, QWidget* parent);

  // The selected item counted from 0, or -1 when none is.
  [[nodiscard]] int itemIndex() const;
  // Selects item `index`; -1 clears the selection.
  void setItemIndex(int index);

  [[nodiscard]] QRadioButton* item(int index) const;

 signals:
  // Another item was selected, by mouse, keyboard or setItemIndex. Clicking
  // the item that is already selected raises nothing.
  void selectionChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void arrangeItems();
  void updateTabStop();

  QButtonGroup* group_;
};

// A caption-less, transparent area that reports left clicks.
class ClickArea : public QLabel {
  Q_OBJECT

 public:
  explicit ClickArea(QWidget* parent);

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
};

}  // namespace quorvane

#endif
