// The Md5 page's file list.
#ifndef QUORVANE_GUI_FILELIST_H
#define QUORVANE_GUI_FILELIST_H

#include <string_view>

#include <QList>
#include <QPlainTextEdit>
#include <QUrl>

#include "quorvane/text.h"

namespace quorvane {

// The Md5 page's file list: a borderless text box without scroll bars that
// files are dropped (or pasted) on and that shows one line per file. Its
// handlers run through RunHandler, so an exception in them reaches the error
// box.
class FileList : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit FileList(QWidget* parent);

  // The whole text, line breaks as CR LF (wrapping adds none).
  [[nodiscard]] Text readText() const;

  // Replaces the whole text with `text` up to its first U+0000 (CR LF and
  // lone LF both break lines). Does nothing, and raises no change, when that
  // equals the current text.
  void writeText(std::u16string_view text);

  // Adds one line at the end.
  void appendLine(std::u16string_view line);

  // Read-only but still selectable and copyable, and skipped by Tab.
  void makeOutput();

  // Whether files dragged from outside may be dropped here; they arrive as
  // filesDropped. A drag counts as files when its first URL is a local file,
  // and is taken as a copy whichever action the source proposes. Files
  // pasted (Ctrl+V, Shift+Insert: text/uri-list on the clipboard) count as
  // dropped, and the context menu offers "Add file…" (addFileRequested).
  // Off by default: a file dropped here changes nothing.
  void setAcceptsFileDrops(bool accepts);

 signals:
  // The text changed: a line appended, or writeText.
  void change();
  // Files dropped or pasted here, when setAcceptsFileDrops(true).
  void filesDropped(const QList<QUrl>& urls);
  // "Add file…" was chosen from the context menu.
  void addFileRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  bool accepts_file_drops_ = false;
};

}  // namespace quorvane

#endif
