#include "controls.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QRadioButton>
#include <QResizeEvent>

#include "application.h"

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

QString ToQString(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()),
                 static_cast<qsizetype>(text.size()));
}

Text ToText(const QString& text) {
  return Text(reinterpret_cast<const char16_t*>(text.utf16()),
              static_cast<std::size_t>(text.size()));
}

// --- Memo ------------------------------------------------------------------

Memo::Memo(QWidget* parent) : QPlainTextEdit(parent) {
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

Text Memo::readText() const {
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

void Memo::writeText(std::u16string_view text) {
  const std::u16string_view shown = UpToNul(text);
  if (readText() == shown) return;
  // Qt would make two blocks of CR LF.
  setPlainText(
      ToQString(shown).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void Memo::appendLine(std::u16string_view line) {
  appendPlainText(ToQString(UpToNul(line)));
}

void Memo::raiseChange() { emit change(); }

void Memo::makeOutput() {
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse |
                          Qt::TextSelectableByKeyboard);
  setFocusPolicy(Qt::ClickFocus);
}

void Memo::setAcceptsFileDrops(bool accepts) {
  accepts_file_drops_ = accepts;
  if (accepts) setAcceptDrops(true);
}

void Memo::mouseDoubleClickEvent(QMouseEvent* event) {
  QPlainTextEdit::mouseDoubleClickEvent(event);
  RunHandler([this] { emit doubleClicked(); });
}

void Memo::keyPressEvent(QKeyEvent* event) {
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

void Memo::contextMenuEvent(QContextMenuEvent* event) {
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

bool Memo::canInsertFromMimeData(const QMimeData* source) const {
  // Files and links are not text to type in.
  return !source->hasUrls() && QPlainTextEdit::canInsertFromMimeData(source);
}

void Memo::dragEnterEvent(QDragEnterEvent* event) {
  if (accepts_file_drops_ && BringsFiles(event->mimeData())) {
    AcceptAsCopy(event);
    return;
  }
  QPlainTextEdit::dragEnterEvent(event);
}

void Memo::dragMoveEvent(QDragMoveEvent* event) {
  if (accepts_file_drops_ && BringsFiles(event->mimeData())) {
    AcceptAsCopy(event);
    return;
  }
  QPlainTextEdit::dragMoveEvent(event);
}

void Memo::dropEvent(QDropEvent* event) {
  if (accepts_file_drops_ && BringsFiles(event->mimeData())) {
    AcceptAsCopy(event);
    const QList<QUrl> urls = event->mimeData()->urls();
    RunHandler([this, &urls] { emit filesDropped(urls); });
    return;
  }
  QPlainTextEdit::dropEvent(event);
}

// --- Edit ------------------------------------------------------------------

Edit::Edit(QWidget* parent) : TextView(parent) { setSingleLine(true); }

void Edit::setText(const QString& text) { writeText(ToText(text)); }

// --- RadioGroup ------------------------------------------------------------

RadioGroup::RadioGroup(const QString& caption, const QStringList& items,
                       QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)) {
  for (int i = 0; i < items.size(); ++i) {
    auto* item = new QRadioButton(items[i], this);
    item->installEventFilter(this);
    group_->addButton(item, i);
  }
  // Both the old and the new item toggle; count the change once.
  connect(group_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
    updateTabStop();
    if (checked) RunHandler([this] { emit selectionChanged(); });
  });
  arrangeItems();
  updateTabStop();
}

void RadioGroup::updateTabStop() {
  // Tab enters the group at its selected item (the first when none is), and
  // the arrow keys move the selection from there.
  QAbstractButton* stop = group_->checkedButton();
  if (!stop) stop = group_->button(0);
  for (QAbstractButton* button : group_->buttons()) {
    button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
  }
}

int RadioGroup::itemIndex() const { return group_->checkedId(); }

void RadioGroup::setItemIndex(int index) {
  if (QAbstractButton* button = group_->button(index)) {
    button->setChecked(true);
  } else if (QAbstractButton* checked = group_->checkedButton()) {
    // An exclusive group never unchecks its last item by itself.
    group_->setExclusive(false);
    checked->setChecked(false);
    group_->setExclusive(true);
  }
}

QRadioButton* RadioGroup::item(int index) const {
  return qobject_cast<QRadioButton*>(group_->button(index));
}

void RadioGroup::resizeEvent(QResizeEvent* event) {
  QGroupBox::resizeEvent(event);
  arrangeItems();
}

bool RadioGroup::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    const bool left = key->key() == Qt::Key_Left;
    if ((left || key->key() == Qt::Key_Right) &&
        key->modifiers() == Qt::NoModifier) {
      // The items stand in one column: left is up, right is down.
      QKeyEvent vertical(QEvent::KeyPress, left ? Qt::Key_Up : Qt::Key_Down,
                         Qt::NoModifier);
      QCoreApplication::sendEvent(watched, &vertical);
      return true;
    }
  }
  return QGroupBox::eventFilter(watched, event);
}

void RadioGroup::arrangeItems() {
  // One column below the caption, the height shared out evenly.
  const QList<QAbstractButton*> buttons = group_->buttons();
  if (buttons.isEmpty()) return;
  const int count = static_cast<int>(buttons.size());
  const int caption = fontMetrics().height();
  const int room = height() - caption - 5;
  const int item_height = room / count;
  const int top = caption + 1 + (room % count) / 2;
  // 8 pixels in, less where the widest item would reach the frame.
  int widest = 0;
  for (const QAbstractButton* button : buttons) {
    widest = qMax(widest, button->sizeHint().width());
  }
  const int left = qBound(3, width() - 3 - widest, 8);
  for (int i = 0; i < count; ++i) {
    group_->button(i)->setGeometry(left, top + i * item_height,
                                   width() - left - 2, item_height);
  }
}

// --- ClickArea -------------------------------------------------------------

ClickArea::ClickArea(QWidget* parent) : QLabel(parent) {}

void ClickArea::mousePressEvent(QMouseEvent* event) {
  // Accepting the press is what brings the release here.
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void ClickArea::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = pressed_ && event->button() == Qt::LeftButton &&
                     rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  if (click) RunHandler([this] { emit clicked(); });
}

}  // namespace quorvane
