#include "filelist.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

#include "application.h"
#include "qtext.h"

namespace quorvane {
namespace {

// Whether a drag brings files: its first URL names a local file.
bool BringsFiles(const QMimeData* data) {
  if (!data->hasUrls()) return false;
  const QList<QUrl> urls = data->urls();
  return !urls.isEmpty() && urls.front().isLocalFile();
}

// Takes a file drag as a copy whatever the source proposes (file managers
// often propose "move"): the files are only read. A source that offers no
// copy at all keeps its own action, and the drag is accepted all the same.
void AcceptAsCopy(QDropEvent* event) {
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

}  // namespace

FileList::FileList(QWidget* parent) : QPlainTextEdit(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setTabChangesFocus(true);
  document()->setDocumentMargin(2);
  connect(this, &QPlainTextEdit::textChanged, this,
          [this] { RunHandler([this] { emit change(); }); });
}

Text FileList::readText() const {
  // The raw text keeps every unit as typed (toPlainText would turn a
  // no-break space into a blank); blocks are split by U+2029.
  const QString raw = document()->toRawText();
  Text text;
  text.reserve(static_cast<std::size_t>(raw.size()));
  for (const QChar c : raw) {
    if (c == QChar::ParagraphSeparator) {
      text += u"\r\n";
    } else {
      text += static_cast<char16_t>(c.unicode());
    }
  }
  return text;
}

void FileList::writeText(std::u16string_view text) {
  const std::u16string_view shown = UpToNul(text);
  if (readText() == shown) return;
  // Qt would make two blocks of CR LF.
  setPlainText(
      ToQString(shown).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void FileList::appendLine(std::u16string_view line) {
  appendPlainText(ToQString(UpToNul(line)));
}

void FileList::makeOutput() {
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse |
                          Qt::TextSelectableByKeyboard);
  setFocusPolicy(Qt::ClickFocus);
}

void FileList::setAcceptsFileDrops(bool accepts) {
  accepts_file_drops_ = accepts;
  if (accepts) setAcceptDrops(true);
}

void FileList::keyPressEvent(QKeyEvent* event) {
  if (accepts_file_drops_ && event->matches(QKeySequence::Paste)) {
    // A copied file pastes as a drop would; anything else is not taken.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data != nullptr && BringsFiles(data)) {
      const QList<QUrl> urls = data->urls();
      RunHandler([this, &urls] { emit filesDropped(urls); });
    }
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void FileList::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu(event->pos());
  menu->setAttribute(Qt::WA_DeleteOnClose);
  if (accepts_file_drops_) {
    QAction* first = menu->actions().value(0);
    QAction* add = new QAction(QStringLiteral("Add file…"), menu);
    add->setShortcut(QKeySequence::Open);
    connect(add, &QAction::triggered, this,
            [this] { RunHandler([this] { emit addFileRequested(); }); });
    menu->insertAction(first, add);
    menu->insertSeparator(first);
  }
  // Not exec(): the menu runs in the window's own event loop.
  menu->popup(event->globalPos());
  event->accept();
}

void FileList::dragEnterEvent(QDragEnterEvent* event) {
  if (accepts_file_drops_ && BringsFiles(event->mimeData())) {
    AcceptAsCopy(event);
    return;
  }
  QPlainTextEdit::dragEnterEvent(event);
}

void FileList::dragMoveEvent(QDragMoveEvent* event) {
  if (accepts_file_drops_ && BringsFiles(event->mimeData())) {
    AcceptAsCopy(event);
    return;
  }
  QPlainTextEdit::dragMoveEvent(event);
}

void FileList::dropEvent(QDropEvent* event) {
  if (accepts_file_drops_ && BringsFiles(event->mimeData())) {
    AcceptAsCopy(event);
    const QList<QUrl> urls = event->mimeData()->urls();
    RunHandler([this, &urls] { emit filesDropped(urls); });
    return;
  }
  QPlainTextEdit::dropEvent(event);
}

}  // namespace quorvane
