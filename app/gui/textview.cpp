/*
 * Shows and edits a text held as one UTF-16 buffer, shaping just the lines that are needed.
 * Typing, pasting, dropping and deleting go through replaceRange, undo and redo through applyStep;
 * both change the text and then call textReplaced, which drops stale layout, scrolls, tells
 * accessibility and raises change. A whole new text goes through takeText instead. Positions count
 * UTF-16 units and are kept off the inside of a CR LF or surrogate pair. A single-line view uses
 * the same code with one line and a sideways window in place of wrapped lines.
 */
#include "textview.h"

#include <algorithm>
#include <cmath>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include "application.h"
#include "controls.h"

namespace quorvane {
namespace {

// As the memos' document margin: the text keeps this far from every edge.
constexpr int kMargin = 2;
constexpr int kCaretWidth = 1;
// Shaped lines kept at most; more are dropped all at once.
constexpr std::size_t kShapedCacheSize = 256;
// How far around the cursor an input method sees the text.
constexpr qsizetype kSurroundingUnits = 1024;

// Units that end a line: CR LF counts once.
constexpr bool IsBreakUnit(char16_t c) {
  // U+2028 may stay in a held text as a break of its own. U+2029 is not tested because CrLfBreaks
  // has turned it into CR LF before a memo holds it.
  return c == u'\r' || c == u'\n' || c == 0x2028;
}

// Whether `text` breaks lines other than by CR LF (lone CR, lone LF,
// U+2029), which CrLfBreaks rewrites.
bool HasOtherBreaks(std::u16string_view text) {
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size; ++i) {
    const char16_t c = text[i];
    if (c == u'\r') {
      if (i + 1 == size || text[i + 1] != u'\n') return true;
      // Steps over the LF of a pair, which would otherwise be taken for a lone one.
      ++i;
    } else if (c == u'\n' || c == QChar::ParagraphSeparator) {
      return true;
    }
  }
  return false;
}

// `text` with every CR LF, lone CR, lone LF and U+2029 as CR LF, the memos'
// line break; copied run by run.
Text CrLfBreaks(std::u16string_view text) {
  Text out;
  // A lone break grows from one unit to two; the extra sixteenth makes room for that in ordinary
  // text. More breaks than that merely cause another allocation.
  out.reserve(text.size() + text.size() / 16);
  std::size_t from = 0;
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size; ++i) {
    const char16_t c = text[i];
    if (c != u'\r' && c != u'\n' && c != QChar::ParagraphSeparator) continue;
    out.append(text.substr(from, i - from));
    out += u"\r\n";
    // The LF of a pair belongs to the break just written: "a\rb\r\nc" becomes "a\r\nb\r\nc", with
    // no third break.
    if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n') ++i;
    from = i + 1;
  }
  out.append(text.substr(from));
  return out;
}

// Units [from, to) of `text` as a QString.
QString Slice(std::u16string_view text, qsizetype from, qsizetype to) {
  // Needs 0 <= from <= to <= size. A negative value would turn into a huge one in the cast.
  return ToQString(text.substr(static_cast<std::size_t>(from),
                               static_cast<std::size_t>(to - from)));
}

// Copied text: line breaks as '\n', as text on the clipboard has them here.
QString ClipboardText(std::u16string_view text) {
  QString out;
  out.reserve(static_cast<qsizetype>(text.size()));
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Just the CR of a CR LF is left out; a lone CR is copied as it is.
    if (text[i] != u'\r' || i + 1 == text.size() || text[i + 1] != u'\n') {
      continue;
    }
    out += ToQString(text.substr(from, i - from));
    from = i + 1;  // keep the LF
  }
  out += ToQString(text.substr(from));
  return out;
}

// Word classes for moving and double-clicking by words.
enum class CharClass { Blank, Word, Break, Other };

// Looks at one unit at a time. Marks count as word units so that an accent stays with its letter,
// while the halves of a surrogate pair both fall under Other.
CharClass ClassOf(char16_t unit) {
  const QChar c(unit);
  if (IsBreakUnit(unit)) return CharClass::Break;
  if (c == u' ' || c == u'\t' || c == QChar(0x3000)) return CharClass::Blank;
  if (c.isLetterOrNumber() || c == u'_' || c.isMark()) return CharClass::Word;
  return CharClass::Other;
}

// --- Accessibility ---------------------------------------------------------

// Where the paragraph holding `offset` starts and ends (after its break).
void ParagraphAt(std::u16string_view text, int offset, int* start, int* end) {
  // The offset must lie within 0 to the text's size. In "ab\r\ncd" an offset of 1 gives 0 and 4,
  // the break included.
  int from = offset;
  while (from > 0 && !IsBreakUnit(text[from - 1])) --from;
  int to = offset;
  const int size = static_cast<int>(text.size());
  while (to < size && !IsBreakUnit(text[to])) ++to;
  if (to < size) to += text[to] == u'\r' && to + 1 < size ? 2 : 1;
  *start = from;
  *end = to;
}

// The text segment of `type` around `offset` in the view's text.
QString SegmentAt(TextView* view, int offset,
                  QAccessible::TextBoundaryType type, int* start, int* end) {
  // Offsets here are UTF-16 units, the same as the view's positions.
  const std::u16string_view text = view->readView();
  const int size = static_cast<int>(text.size());
  *start = *end = -1;
  // The offset just after the last unit is allowed, since the cursor can stand there. For a bad
  // offset both ends stay -1, which textBeforeOffset and textAfterOffset rely on.
  if (offset < 0 || offset > size) return {};
  switch (type) {
    case QAccessible::CharBoundary: {
      if (offset == size) return {};
      *start = offset;
      *end = offset + 1;
      // A surrogate pair is one character to a reader, so both halves are returned together.
      if (QChar::isHighSurrogate(text[offset]) && offset + 1 < size &&
          QChar::isLowSurrogate(text[offset + 1])) {
        ++*end;
      }
      break;
    }
    case QAccessible::WordBoundary: {
      // Words are short: look only at a window around the offset.
      const int from = std::max(0, offset - 256);
      // A word reaching beyond the window is cut at the window's edge.
      const int to = std::min(size, offset + 256);
      QTextBoundaryFinder finder(
          QTextBoundaryFinder::Word,
          reinterpret_cast<const QChar*>(text.data() + from), to - from);
      finder.setPosition(offset - from);
      *start = static_cast<int>(finder.isAtBoundary()
                                    ? finder.position()
                                    : finder.toPreviousBoundary()) +
               from;
      // toPreviousBoundary may have moved the finder, so it is put back before looking forward.
      finder.setPosition(offset - from);
      // A negative result means that no boundary follows, and the window's end stands in.
      const qsizetype next = finder.toNextBoundary();
      *end = next < 0 ? to : static_cast<int>(next) + from;
      // A failed backward search gives -1, which lands one before the window once `from` is added.
      if (*start < from) *start = from;
      break;
    }
    case QAccessible::LineBoundary: {
      const VisualLine line = view->visualLineAt(offset);
      *start = static_cast<int>(line.start);
      *end = static_cast<int>(line.end);
      // The line break goes with its line.
      if (*end < size && IsBreakUnit(text[*end])) {
        *end += text[*end] == u'\r' && *end + 1 < size ? 2 : 1;
      }
      break;
    }
    case QAccessible::SentenceBoundary:
    case QAccessible::ParagraphBoundary:
      // Sentences are not told apart: a reader asking for one gets the whole paragraph.
      ParagraphAt(text, offset, start, end);
      break;
    case QAccessible::NoBoundary:
      *start = 0;
      *end = size;
      break;
  }
  return Slice(text, *start, *end);
}

// The view as a text field: role EditableText, read-only when the view is,
// with its text and selection.
class TextViewAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
 public:
  explicit TextViewAccessible(QWidget* widget)
      : QAccessibleWidget(widget, QAccessible::EditableText) {}

  // The casts must name the interface's own base class: with several bases its address differs
  // from `this`, and the void pointer loses the type. The editing interface is withheld while the
  // view is read-only.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) {
      return static_cast<QAccessibleTextInterface*>(this);
    }
    if (type == QAccessible::EditableTextInterface && !view()->isReadOnly()) {
      return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = view()->isReadOnly();
    state.editable = !view()->isReadOnly();
    state.multiLine = !view()->isSingleLine();
    state.selectableText = true;
    return state;
  }

  QString text(QAccessible::Text type) const override {
    if (type == QAccessible::Value) return ToQString(view()->readView());
    return QAccessibleWidget::text(type);
  }

  // The viewport is no part of what a reader should see.
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  // QAccessibleTextInterface
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    // The view has one selection at most, so 0 is the only index with an answer.
    if (index != 0 || !view()->hasSelection()) return;
    *start = static_cast<int>(
        std::min(view()->anchorPosition(), view()->cursorPosition()));
    *end = static_cast<int>(
        std::max(view()->anchorPosition(), view()->cursorPosition()));
  }
  int selectionCount() const override { return view()->hasSelection() ? 1 : 0; }
  // With room for a single selection, adding one replaces the one before.
  void addSelection(int start, int end) override {
    view()->setSelection(start, end);
  }
  void removeSelection(int index) override {
    if (index == 0) {
      // Equal ends leave no selection and keep the cursor where it was.
      view()->setSelection(view()->cursorPosition(), view()->cursorPosition());
    }
  }
  void setSelection(int index, int start, int end) override {
    if (index == 0) view()->setSelection(start, end);
  }
  int cursorPosition() const override {
    return static_cast<int>(view()->cursorPosition());
  }
  void setCursorPosition(int position) override {
    view()->setSelection(position, position);
  }
  QString text(int start, int end) const override {
    const std::u16string_view text = view()->readView();
    const auto size = static_cast<int>(text.size());
    // The start is settled first because it is the lower bound for the end, and std::clamp needs
    // its bounds in order.
    start = std::clamp(start, 0, size);
    return Slice(text, start, std::clamp(end, start, size));
  }
  int characterCount() const override {
    return static_cast<int>(view()->readView().size());
  }
  QRect characterRect(int offset) const override {
    const QRect rect = view()->characterRect(offset);
    // A null rectangle means the character is not on screen; mapping it would give it a position
    // it does not have.
    if (rect.isNull()) return {};
    return QRect(view()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    const QPoint local = view()->viewport()->mapFromGlobal(point);
    if (!view()->viewport()->rect().contains(local)) return -1;
    return static_cast<int>(view()->positionAt(local));
  }
  void scrollToSubstring(int start, int) override {
    view()->scrollToPosition(start);
  }
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    // The whole text is reported as one run without attributes.
    return {};
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type,
                           int* start, int* end) const override {
    int at_start = 0;
    int at_end = 0;
    SegmentAt(view(), offset, type, &at_start, &at_end);
    // Covers both a first segment, which starts at 0, and a bad offset, which gives -1. Otherwise
    // the unit just before the segment lies in the one wanted: for words in "ab cd", offset 4
    // starts at 3, and unit 2 gives the blank.
    if (at_start <= 0) {
      *start = *end = -1;
      return {};
    }
    return SegmentAt(view(), at_start - 1, type, start, end);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type,
                          int* start, int* end) const override {
    int at_start = 0;
    int at_end = 0;
    SegmentAt(view(), offset, type, &at_start, &at_end);
    // Segments meet end to start, so the next one begins at at_end unless the text ends there.
    if (at_end < 0 || at_end >= characterCount()) {
      *start = *end = -1;
      return {};
    }
    return SegmentAt(view(), at_end, type, start, end);
  }
  QString textAtOffset(int offset, QAccessible::TextBoundaryType type,
                       int* start, int* end) const override {
    return SegmentAt(view(), offset, type, start, end);
  }

  // QAccessibleEditableTextInterface
  void deleteText(int start, int end) override {
    replaceText(start, end, QString());
  }
  void insertText(int offset, const QString& text) override {
    replaceText(offset, offset, text);
  }
  void replaceText(int start, int end, const QString& text) override {
    // Going through the selection and insertText gives a reader's edit the same undo step, line
    // break rewriting and change signal as typing.
    view()->setSelection(start, end);
    view()->insertText(text);
  }

 private:
  // The cast holds because the factory creates this class just for TextView's class name.
  TextView* view() const { return static_cast<TextView*>(widget()); }
};

QAccessibleInterface* TextViewAccessibleFactory(const QString& class_name,
                                                QObject* object) {
  if (object != nullptr && object->isWidgetType() &&
      class_name == QLatin1String(TextView::staticMetaObject.className())) {
    return new TextViewAccessible(static_cast<QWidget*>(object));
  }
  // Null tells Qt that this factory has nothing for the class.
  return nullptr;
}

// Once per process: the accessibility factory, and an allocator that keeps
// the memory of large texts. Every change of a page copies its whole input
// and output a few times; by default glibc returns such blocks to the system
// on free, and every fresh page then faults in again on the next keystroke,
// which costs more than the conversion itself.
void SetUpOnce() {
  // A static's initialiser runs once, however many views are made.
  static const bool done = [] {
    QAccessible::installFactory(&TextViewAccessibleFactory);
#ifdef __GLIBC__
    // 32 << 20 is 32 MiB: smaller blocks come from the heap instead of a mapping of their own. The
    // second setting lets up to 256 MiB of free memory stay at the heap's top before it is given
    // back.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);  // glibc's ceiling
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
    return true;
  }();
  (void)done;
}

}  // namespace

// --- TextView --------------------------------------------------------------

TextView::TextView(QWidget* parent) : QAbstractScrollArea(parent) {
  SetUpOnce();
  setFrameShape(QFrame::NoFrame);
  // The bars are off because the view scrolls by its own state: top_ counts lines, and h_offset_
  // is the sideways shift of a single line.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  // The layout is given the address of text_, so later edits do not pass the text again. Each
  // change of text_ must instead be followed by reset or invalidateFrom.
  layout_.setText(&text_);
  updateMetrics();
  // Also sets the focus policy, input method and drop handling for an editable view.
  setReadOnly(false);
}

TextView::~TextView() = default;

// Returns a copy, which stays good when the view's text changes; a view from readView does not.
Text TextView::readText() const { return text_; }

void TextView::writeText(std::u16string_view text) {
  const std::u16string_view cut = UpToNul(text);
  // One copy of what may be many megabytes, breaks rewritten on the way.
  takeText(!single_line_ && HasOtherBreaks(cut) ? CrLfBreaks(cut) : Text(cut));
}

void TextView::adoptText(Text&& text) { takeText(held(std::move(text))); }

// Brings a text into the form the view holds: cut by UpToNul and, in a memo, with CR LF for the
// breaks that HasOtherBreaks finds. A single line keeps its breaks as they are. Taking the text by
// value lets a caller move it in, so that without breaks to rewrite nothing is copied.
Text TextView::held(Text text) const {
  text.resize(UpToNul(text).size());
  if (!single_line_ && HasOtherBreaks(text)) return CrLfBreaks(text);
  return text;
}

void TextView::takeText(Text&& held) {
  // Writing the same text again keeps the cursor, the scroll position and the undo history, and
  // raises no change.
  if (held == text_) return;
  // The event carries both texts, so it is built before the old one is overwritten.
  if (QAccessible::isActive()) {
    QAccessibleTextUpdateEvent update(this, 0, ToQString(text_),
                                      ToQString(held));
    QAccessible::updateAccessibility(&update);
  }
  text_ = std::move(held);
  // The steps hold positions in the old text and would cut the new one in the wrong places.
  undo_.clear();
  redo_.clear();
  // An edit box puts the cursor after a new text, a memo before it.
  anchor_ = cursor_ = single_line_ ? size() : 0;
  after_wrap_ = false;
  top_ = 0;
  h_offset_ = 0;
  // What was measured belongs to the old text, and ensureCursorVisible below measures again.
  layout_.reset();
  forgetAdvancesFrom(0);
  if (single_line_) ensureCursorVisible();
  viewport()->update();
  // Raised last, when text, cursor and layout agree, because a handler may read or write this
  // view.
  RunHandler([this] { emit change(); });
}

// Raises the signal with no change to the text and, unlike the edits, without RunHandler around
// it.
void TextView::raiseChange() { emit change(); }

void TextView::setReadOnly(bool read_only) {
  read_only_ = read_only;
  // Outputs take the focus by click only, so Tab skips them.
  setFocusPolicy(read_only ? Qt::ClickFocus : Qt::StrongFocus);
  // Neither an input method nor a drop should offer text to a view that would refuse it.
  setAttribute(Qt::WA_InputMethodEnabled, !read_only);
  setAcceptDrops(!read_only);
  if (QAccessible::isActive()) {
    // The flags say which states have changed, not their new values; a reader gets those from
    // state().
    QAccessible::State changed;
    changed.readOnly = true;
    changed.editable = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
  }
}

// --- Selection --------------------------------------------------------------

qsizetype TextView::selectionStart() const {
  // The cursor stands before the anchor when selecting backwards, so the two are put in order
  // here.
  return std::min(anchor_, cursor_);
}
qsizetype TextView::selectionEnd() const { return std::max(anchor_, cursor_); }

// Clamps to the text and steps back out of a pair: in a memo holding "a\r\nb", position 2 gives 1.
// An edit at such a place would leave half a pair behind.
qsizetype TextView::validPosition(qsizetype position) const {
  const qsizetype p = std::clamp<qsizetype>(position, 0, size());
  // Never inside a CR LF or a surrogate pair.
  if (p > 0 && p < size() &&
      (crLfAt(p - 1) ||
       (QChar::isLowSurrogate(at(p)) && QChar::isHighSurrogate(at(p - 1))))) {
    return p - 1;
  }
  return p;
}

// Callers may pass a position below 0, as previousPosition does near the start; that is simply no
// line break.
bool TextView::crLfAt(qsizetype position) const {
  // One line break in a memo; two characters, shown as blanks, on one line.
  return !single_line_ && position >= 0 && position + 1 < size() &&
         at(position) == u'\r' && at(position + 1) == u'\n';
}

void TextView::setSelection(qsizetype anchor, qsizetype cursor) {
  // Checked here because moveCursor, told to keep the anchor, does not look at it.
  anchor_ = validPosition(anchor);
  moveCursor(validPosition(cursor), true);
}

void TextView::selectAll() {
  // As the memo did: the view stays where it is (and a long text need not
  // be laid out to its end).
  anchor_ = 0;
  cursor_ = size();
  after_wrap_ = false;
  // A negative value means no column is remembered for moving up and down.
  preferred_x_ = -1;
  restartBlink();
  viewport()->update();
  notifySelection();
}

QString TextView::selectedText() const {
  return ClipboardText(readView().substr(
      static_cast<std::size_t>(selectionStart()),
      static_cast<std::size_t>(selectionEnd() - selectionStart())));
}

void TextView::notifySelection() {
  emit selectionChanged();
  if (QAccessible::isActive()) {
    QAccessibleTextCursorEvent moved(this, static_cast<int>(cursor_));
    QAccessible::updateAccessibility(&moved);
    QAccessibleTextSelectionEvent selected(this,
                                           static_cast<int>(selectionStart()),
                                           static_cast<int>(selectionEnd()));
    QAccessible::updateAccessibility(&selected);
  }
}

// --- Clipboard and editing ---------------------------------------------------

void TextView::copy() {
  // With nothing selected the clipboard keeps what it has.
  if (hasSelection()) QGuiApplication::clipboard()->setText(selectedText());
}

void TextView::cut() {
  if (read_only_ || !hasSelection()) return;
  // Copying comes first, as deleting removes the selection it reads.
  copy();
  deleteSelection();
}

void TextView::paste() {
  if (read_only_) return;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr || !data->hasText()) return;
  // The clipboard's QString goes first: passed on as it is, it would live
  // through the change, a second copy of megabytes while the page converts.
  Text text = held(ToText(data->text()));
  insertHeld(std::move(text));
}

void TextView::deleteSelection() {
  if (read_only_ || !hasSelection()) return;
  // Not marked as typing, so a deletion is an undo step of its own.
  replaceRange(selectionStart(), selectionEnd() - selectionStart(), Text(),
               false);
}

void TextView::insertText(const QString& text) {
  if (read_only_) return;
  insertHeld(held(ToText(text)));
}

// Replaces the selection with a text that has already been through held(). Up to two units count
// as typing, which leaves room for a surrogate pair; CR LF does not, so a line break starts a new
// undo step.
void TextView::insertHeld(Text&& inserted) {
  // An empty text over a selection is still an edit: it deletes the selection.
  if (inserted.empty() && !hasSelection()) return;
  // One typed character joins the typing before it in the undo history.
  const bool typing =
      !hasSelection() && inserted.size() <= 2 && inserted != u"\r\n";
  replaceRange(selectionStart(), selectionEnd() - selectionStart(),
               std::move(inserted), typing);
}

// Each undo step says how to go back: at `position`, take out `remove` units and put `restore` in.
// The range must lie inside the text.
void TextView::replaceRange(qsizetype position, qsizetype length, Text&& with,
                            bool typing) {
  const auto at = static_cast<std::size_t>(position);
  const auto count = static_cast<std::size_t>(length);
  const qsizetype inserted = static_cast<qsizetype>(with.size());
  // Typing joins the last step if that step only inserted and ended right here. Typing "a" at 5
  // stores a step removing 1 unit; "b" at 6 fits 5 + 1 and makes it 2, so one undo takes out both.
  const bool joins = typing && !undo_.empty() && undo_.back().typing &&
                     undo_.back().restore.empty() &&
                     undo_.back().position + undo_.back().remove == position;
  if (joins) {
    undo_.back().remove += inserted;
  } else {
    // Saved before the text changes, together with the cursor and anchor that undo will restore.
    undo_.push_back({position, text_.substr(at, count), inserted, cursor_,
                     anchor_, typing});
  }
  // After a new edit the positions in the redo steps no longer fit the text.
  redo_.clear();
  if (position == 0 && length == size()) {
    text_ = std::move(with);  // a paste over everything: no second copy
  } else {
    text_.replace(at, count, with);
  }
  anchor_ = cursor_ = position + inserted;
  textReplaced(position, length, inserted);
}

// The common end of an edit, an undo and a redo. The text, cursor and anchor must already be the
// new ones; `removed` and `inserted` are lengths at `position`.
void TextView::textReplaced(qsizetype position, qsizetype removed,
                            qsizetype inserted) {
  after_wrap_ = false;
  preferred_x_ = -1;
  layout_.invalidateFrom(position);
  forgetAdvancesFrom(position);
  if (QAccessible::isActive()) {
    // The removed text is gone; readers take its length.
    if (removed > 0) {
      QAccessibleTextRemoveEvent event(this, static_cast<int>(position),
                                       QString(removed, u' '));
      QAccessible::updateAccessibility(&event);
    }
    if (inserted > 0) {
      QAccessibleTextInsertEvent event(
          this, static_cast<int>(position),
          Slice(readView(), position, position + inserted));
      QAccessible::updateAccessibility(&event);
    }
  }
  // Must follow the two invalidations above, because it measures the text around the cursor.
  ensureCursorVisible();
  restartBlink();
  viewport()->update();
  notifySelection();
  // The last step, for a handler may change the text again and start another round.
  RunHandler([this] { emit change(); });
}

// Undo and redo are the same move with the stacks swapped. Undoing "ab" typed at 5 takes the step
// that removes 2 units and pushes one that removes none and restores "ab". The pushed step is not
// marked as typing, so later typing does not join it.
void TextView::applyStep(std::vector<UndoStep>& from,
                         std::vector<UndoStep>& to) {
  if (read_only_ || from.empty()) return;
  UndoStep step = std::move(from.back());
  from.pop_back();
  const auto at = static_cast<std::size_t>(step.position);
  const qsizetype inserted = static_cast<qsizetype>(step.restore.size());
  // The opposite step puts back what this one replaces.
  UndoStep back{
      step.position, text_.substr(at, static_cast<std::size_t>(step.remove)),
      inserted,      cursor_,
      anchor_,       false};
  // `back` has copied the units being replaced by now; after this line they are gone.
  text_.replace(at, static_cast<std::size_t>(step.remove), step.restore);
  to.push_back(std::move(back));
  anchor_ = step.anchor_before;
  cursor_ = step.cursor_before;
  textReplaced(step.position, step.remove, inserted);
}

void TextView::undo() { applyStep(undo_, redo_); }

void TextView::redo() { applyStep(redo_, undo_); }

QMenu* TextView::createStandardContextMenu() {
  auto* menu = new QMenu(this);
  const auto add = [this, menu](const QString& text, const char* name,
                                QKeySequence::StandardKey key, bool enabled,
                                void (TextView::*slot)()) {
    QString label = text;
    const QKeySequence shortcut(key);
    if (!shortcut.isEmpty()) {
      // Text after a tab is shown in the menu's shortcut column. It is a label only: the keys are
      // handled in keyPressEvent.
      label += u'\t' + shortcut.toString(QKeySequence::NativeText);
    }
    QAction* action = menu->addAction(label, this, slot);
    action->setObjectName(QLatin1String(name));
    action->setEnabled(enabled);
  };
  const bool has_text = !text_.empty();
  if (!read_only_) {
    add(tr("&Undo"), "edit-undo", QKeySequence::Undo, !undo_.empty(),
        &TextView::undo);
    add(tr("&Redo"), "edit-redo", QKeySequence::Redo, !redo_.empty(),
        &TextView::redo);
    menu->addSeparator();
    add(tr("Cu&t"), "edit-cut", QKeySequence::Cut, hasSelection(),
        &TextView::cut);
  }
  add(tr("&Copy"), "edit-copy", QKeySequence::Copy, hasSelection(),
      &TextView::copy);
  if (!read_only_) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    add(tr("&Paste"), "edit-paste", QKeySequence::Paste,
        data != nullptr && data->hasText(), &TextView::paste);
    // UnknownKey has no key sequence, so this label gets no shortcut text.
    add(tr("Delete"), "edit-delete", QKeySequence::UnknownKey, hasSelection(),
        &TextView::deleteSelection);
  }
  menu->addSeparator();
  add(tr("Select All"), "select-all", QKeySequence::SelectAll, has_text,
      &TextView::selectAll);
  return menu;
}

// --- Layout -----------------------------------------------------------------

void TextView::updateMetrics() {
  const QFontMetricsF metrics(font(), viewport());
  // Rounded up so that lines stand whole pixels apart without overlapping, and at least 1 because
  // visibleLines divides by it.
  line_height_ = std::max(1, static_cast<int>(std::ceil(metrics.height())));
  layout_.setFont(font(), viewport());
  relayout();
}

qreal TextView::wrapWidth() const {
  // Leaves room for both margins and for a caret after a full line: a viewport 200 wide gives 195.
  // At least 1, since a view may have no width yet.
  return std::max<qreal>(1, viewport()->width() - 2 * kMargin - kCaretWidth);
}

void TextView::relayout() {
  layout_.setWidth(wrapWidth());
  // Shaped lines are kept by line number, and at another width a number stands for other text.
  shaped_.clear();
  // Keep the cursor's line in view at the new width.
  if (hasFocus() || cursor_ > 0) ensureCursorVisible();
  viewport()->update();
}

// Counts the rows that fit whole, for scrolling and paging. At height 100 and line height 15 that
// is 96 / 15 = 6.
int TextView::visibleLines() const {
  return std::max(1, (viewport()->height() - 2 * kMargin) / line_height_);
}

// Counts a row cut off at the bottom as well, for deciding what is on screen. At height 100 and
// line height 15 that is 112 / 15 = 7.
int TextView::viewportLines() const {
  return std::max(
      1, (viewport()->height() - kMargin + line_height_ - 1) / line_height_);
}

qsizetype TextView::lineCount() { return layout_.lineCount(); }

VisualLine TextView::visualLineAt(qsizetype position) {
  return layout_.line(layout_.lineOf(position));
}

VisualLine TextView::visualLine(qsizetype index) {
  return layout_.hasLine(index) ? layout_.line(index) : VisualLine{};
}

// Returns line `index` ready to draw, from the cache where possible. The cache owns the result,
// and a later call may clear it, so use the pointer before asking for another line.
QTextLayout* TextView::shapedLine(qsizetype index) {
  const bool with_preedit = !preedit_.isEmpty() && index == caretLine();
  if (!with_preedit) {
    const auto found = shaped_.find(index);
    if (found != shaped_.end()) return found->second.get();
  }
  if (shaped_.size() >= kShapedCacheSize) shaped_.clear();
  const qsizetype start = shapeStart(index);
  QString shown = Slice(readView(), start, shapeEnd(index));
  // Swapped one for one, so that columns in the shaped line still match positions in the text.
  if (single_line_) {
    // One line: breaks and tabs show as blanks.
    for (QChar& c : shown) {
      if (IsBreakUnit(c.unicode()) || c == QChar::ParagraphSeparator ||
          c == u'\t') {
        c = u' ';
      }
    }
  }
  auto shaped = std::make_unique<QTextLayout>(shown, font(), viewport());
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTabStopDistance(WrapLayout::kTabStop);
  shaped->setTextOption(option);
  shaped->setCacheEnabled(true);
  if (with_preedit) {
    // The input method's unfinished text goes into this layout alone; text_ does not have it until
    // it is committed.
    shaped->setPreeditArea(static_cast<int>(cursor_ - start), preedit_);
  }
  shaped->beginLayout();
  // One line is enough, as layout_ has already decided where the text wraps and wrapping is off
  // here.
  QTextLine text_line = shaped->createLine();
  if (text_line.isValid()) {
    text_line.setLineWidth(wrapWidth());
    text_line.setPosition(QPointF(0, 0));
  }
  shaped->endLayout();
  // Taken before the move below hands the layout to the cache.
  QTextLayout* result = shaped.get();
  // A line showing the preedit is shaped afresh each time.
  shaped_[index] = std::move(shaped);
  return result;
}

void TextView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect clip = event->rect();
  const QPalette::ColorGroup group =
      hasFocus() ? QPalette::Active : QPalette::Inactive;
  painter.setPen(palette().color(group, QPalette::Text));
  QTextLayout::FormatRange selected;
  selected.format.setBackground(palette().brush(group, QPalette::Highlight));
  selected.format.setForeground(
      palette().brush(group, QPalette::HighlightedText));
  const qsizetype sel_start = selectionStart();
  const qsizetype sel_end = selectionEnd();
  // A read-only single line shows no caret, as an edit box does.
  const bool caret =
      hasFocus() && caret_shown_ && !(single_line_ && read_only_);

  qsizetype first = 0;
  qsizetype last = 0;
  if (single_line_) {
    // lineOrigin and shapedLine read the window, so it must be current before the loop.
    updateWindow();
  } else {
    // Just the rows under the repainted area are drawn. With a line height of 15, a clip from y 32
    // starts at top_ + 30 / 15, two rows down.
    first = top_ + std::max(0, (clip.top() - kMargin) / line_height_);
    last = top_ + std::max(0, (clip.bottom() - kMargin)) / line_height_;
  }
  for (qsizetype index = first; index <= last && layout_.hasLine(index);
       ++index) {
    const VisualLine line = layout_.line(index);
    QTextLayout* shaped = shapedLine(index);
    const qsizetype start = shapeStart(index);
    const qsizetype end = shapeEnd(index);
    const QPointF origin = lineOrigin(index);
    QList<QTextLayout::FormatRange> ranges;
    // True if the selection and the line share at least one unit; merely touching ends do not
    // count.
    if (sel_start < end && sel_end > start) {
      // Format ranges count from the start of the shaped text. For a line of 10 to 20 and a
      // selection of 15 to 30 the start is 5 and the length 20 - 10 - 5 = 5.
      selected.start = static_cast<int>(std::max(sel_start, start) - start);
      selected.length =
          static_cast<int>(std::min(sel_end, end) - start - selected.start);
      ranges.append(selected);
    }
    shaped->draw(&painter, origin, ranges);
    // A selected line break shows as a blank's width of highlight.
    if (sel_start <= line.end && sel_end > line.end && line.end < size() &&
        IsBreakUnit(text_[static_cast<std::size_t>(line.end)])) {
      // The break is not part of the shaped text, so its highlight is painted where the text ends.
      const qreal x = shaped->lineAt(0).naturalTextWidth();
      painter.fillRect(QRectF(origin.x() + x, origin.y(), layout_.advance(u' '),
                              line_height_),
                       selected.format.background());
    }
    if (caret && caretOnLine(index)) {
      // The unfinished text sits at the cursor, so the caret stands as many units further on as
      // the input method asks.
      qsizetype column = cursor_ - start;
      if (!preedit_.isEmpty()) column += preedit_cursor_;
      shaped->drawCursor(&painter, origin, static_cast<int>(column),
                         kCaretWidth);
    }
  }
}

void TextView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  relayout();
}

void TextView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) updateMetrics();
}

// --- A single line
// ---------------------------------------------------------------

void TextView::setSingleLine(bool single) {
  single_line_ = single;
  // Only the layout changes; a text already held is not rewritten for the new mode.
  layout_.setSingleLine(single);
  h_offset_ = 0;
  forgetAdvancesFrom(0);
  relayout();
}

void TextView::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  // A repaint is enough, because alignOffset works the shift out each time.
  viewport()->update();
}

// Width of one unit, such that the units' widths add up to the text's. The first half of a
// surrogate pair has the pair's width and the second has 0.
qreal TextView::unitAdvance(qsizetype i) {
  const char16_t c = at(i);
  if (QChar::isSurrogate(c)) {
    if (QChar::isLowSurrogate(c)) {
      // The pair's advance went with its first half.
      return i > 0 && QChar::isHighSurrogate(at(i - 1)) ? 0
                                                        : layout_.advance(c);
    }
    return layout_.advance(codePointAt(i));
  }
  if (IsBreakUnit(c) || c == QChar::ParagraphSeparator || c == u'\t') {
    // Must match the blanks that shapedLine puts in, or the sums would drift away from what is
    // drawn.
    return layout_.advance(u' ');  // shown as a blank
  }
  return layout_.advance(c);
}

// Extends the running sums up to entry `chunk`. Entry k is the width of the units before k *
// kAdvanceChunk, so finding a place far into a long line starts from a nearby sum instead of from
// 0.
void TextView::knowAdvancesTo(qsizetype chunk) {
  if (chunk_x_.empty()) chunk_x_.push_back(0);
  while (static_cast<qsizetype>(chunk_x_.size()) <= chunk) {
    const qsizetype from =
        (static_cast<qsizetype>(chunk_x_.size()) - 1) * kAdvanceChunk;
    const qsizetype to = std::min(size(), from + kAdvanceChunk);
    double x = chunk_x_.back();
    for (qsizetype i = from; i < to; ++i) x += unitAdvance(i);
    chunk_x_.push_back(x);
  }
}

void TextView::forgetAdvancesFrom(qsizetype position) {
  // Chunks up to the one holding `position` start where they did.
  const auto keep = static_cast<std::size_t>(position / kAdvanceChunk + 1);
  // A change in chunk 2 keeps entries 0, 1 and 2; entry 3 and later ones include the changed
  // units.
  if (chunk_x_.size() > keep) chunk_x_.resize(keep);
  window_valid_ = false;
  shaped_.clear();
}

// Starts at the sum for the position's chunk and adds the units up to the position, so at most one
// chunk is walked once the sums are known.
double TextView::xOf(qsizetype position) {
  position = std::clamp<qsizetype>(position, 0, size());
  const qsizetype chunk = position / kAdvanceChunk;
  knowAdvancesTo(chunk);
  double x = chunk_x_[static_cast<std::size_t>(chunk)];
  for (qsizetype i = chunk * kAdvanceChunk; i < position; ++i) {
    x += unitAdvance(i);
  }
  return x;
}

// The inverse of xOf. With units 10 wide and x at 16, `nearest` gives position 2, whose edge at 20
// is closer; without it the answer is 1, the unit that x falls in.
qsizetype TextView::positionAtX(double x, bool nearest) {
  if (x <= 0) return 0;
  // The chunk whose start is the last at or before x.
  while (chunk_x_.empty() ||
         (chunk_x_.back() <= x &&
          (static_cast<qsizetype>(chunk_x_.size()) - 1) * kAdvanceChunk <
              size())) {
    // Adds one entry at a time, so a long text is measured only as far as x.
    knowAdvancesTo(static_cast<qsizetype>(chunk_x_.size()));
  }
  // The first sum beyond x; the entry before it is where x's chunk starts.
  const auto after = std::upper_bound(chunk_x_.begin(), chunk_x_.end(), x);
  const auto chunk = std::max<qsizetype>(0, (after - chunk_x_.begin()) - 1);
  double at_x = chunk_x_[static_cast<std::size_t>(chunk)];
  // The last entry may stand for a start beyond the text's end.
  qsizetype i = std::min(size(), chunk * kAdvanceChunk);
  while (i < size()) {
    const qreal advance = unitAdvance(i);
    if (at_x + (nearest ? advance / 2 : advance) > x) break;
    at_x += advance;
    ++i;
  }
  return validPosition(i);
}

qreal TextView::alignOffset() {
  const Qt::Alignment horizontal = alignment_ & Qt::AlignHorizontal_Mask;
  if (horizontal == Qt::AlignLeft || horizontal == 0) return 0;
  // Only a text that fits is aligned; a longer one scrolls.
  const qreal width = wrapWidth();
  // Looks at the first chunk before anything else: if that alone is too wide, the rest of a long
  // text need not be measured.
  knowAdvancesTo(std::min(size() / kAdvanceChunk, qsizetype{1}));
  if (size() > kAdvanceChunk && chunk_x_[1] > width) return 0;
  // With a width of 100 and a text 40 wide the room is 60, giving a shift of 60 to the right or 30
  // when centred.
  const qreal room = width - xOf(size());
  if (room <= 0) return 0;
  return horizontal == Qt::AlignRight ? room : room / 2;
}

void TextView::updateWindow() {
  // The shaped part covers a width on each side of what is shown, so that
  // small moves need no new shaping.
  const qreal width = wrapWidth();
  // The old window still serves if it starts at or before the left edge and reaches the right edge
  // or the text's end.
  const bool covers =
      window_valid_ && window_x_ <= h_offset_ &&
      (window_end_ == size() || xOf(window_end_) >= h_offset_ + width);
  if (covers) return;
  // With a width of 200 and an offset of 500, the text shown lies at 500 to 700 and the window
  // covers about 300 to 900.
  window_start_ = positionAtX(std::max<qreal>(0, h_offset_ - width), false);
  window_end_ =
      std::min(size(), nextPosition(positionAtX(h_offset_ + 2 * width, false)));
  window_x_ = xOf(window_start_);
  window_valid_ = true;
  // The cached line holds the old window's text.
  shaped_.clear();
}

// --- Cursor and scrolling
// -----------------------------------------------------

qsizetype TextView::caretLine() {
  // Where a line wraps, one position is both the end of a line and the start of the next. lineOf
  // gives the later line; after_wrap_ says that the caret belongs to the earlier one.
  const qsizetype index = layout_.lineOf(cursor_);
  if (after_wrap_ && index > 0 && layout_.line(index).start == cursor_ &&
      layout_.line(index - 1).end == cursor_) {
    return index - 1;
  }
  return index;
}

QPointF TextView::lineOrigin(qsizetype index) {
  if (single_line_) {
    // Centred in the height; across, where the shaped window starts.
    return QPointF(kMargin + alignOffset() + window_x_ - h_offset_,
                   (viewport()->height() - line_height_) / 2);
  }
  // Lines above top_ get a y above the viewport, which callers must expect.
  return QPointF(kMargin, kMargin + (index - top_) * line_height_);
}

qsizetype TextView::shapeStart(qsizetype index) const {
  return single_line_ ? window_start_ : layout_.line(index).start;
}

qsizetype TextView::shapeEnd(qsizetype index) const {
  return single_line_ ? window_end_ : layout_.line(index).end;
}

qreal TextView::xInLine(qsizetype index, qsizetype position) {
  // Within the shaped part the shaped line gives the exact x; beyond it the sum of widths has to
  // do.
  const qsizetype start = shapeStart(index);
  if (position >= start && position <= shapeEnd(index)) {
    return shapedLine(index)->lineAt(0).cursorToX(
        static_cast<int>(position - start));
  }
  // Off the shaped part of a single line.
  return xOf(position) - window_x_;
}

bool TextView::caretOnLine(qsizetype index) {
  // Without laying out as far as the cursor, which may be far below.
  const VisualLine& line = layout_.line(index);
  if (cursor_ < line.start || cursor_ > line.end) return false;
  if (cursor_ == line.start && index > 0 && after_wrap_ &&
      layout_.line(index - 1).end == cursor_) {
    return false;  // shown at the end of the line before
  }
  if (cursor_ < line.end) return true;
  // At its end a line shows the caret if a break or the text's end follows. At a wrap the next
  // line shows it, unless after_wrap_ is set.
  return !layout_.wrapsAtEnd(index) || after_wrap_;
}

qreal TextView::caretX() {
  // xInLine and lineOrigin both use the window, so it is brought up to date first.
  if (single_line_) updateWindow();
  const qsizetype index = caretLine();
  return lineOrigin(index).x() + xInLine(index, cursor_);
}

QRect TextView::cursorRect() {
  const qsizetype index = caretLine();
  const int x = static_cast<int>(std::floor(caretX()));
  const int y = static_cast<int>(lineOrigin(index).y());
  return QRect(x, y, kCaretWidth, line_height_);
}

QRect TextView::characterRect(qsizetype position) {
  if (position < 0 || position >= size()) return {};
  if (single_line_) updateWindow();
  const qsizetype index = layout_.lineOf(position);
  // A line off screen is answered early, without shaping it.
  if (!single_line_ && (index < top_ || index >= top_ + viewportLines())) {
    return {};
  }
  const QPointF origin = lineOrigin(index);
  const qreal left = xInLine(index, position);
  // The last position of a line is its break, which has no glyph and is taken to be as wide as a
  // blank.
  const qreal right = position < layout_.line(index).end
                          ? xInLine(index, nextPosition(position))
                          : left + layout_.advance(u' ');
  const QRect rect = QRectF(origin.x() + left, origin.y(),
                            std::max<qreal>(1, right - left), line_height_)
                         .toAlignedRect();
  return rect.intersects(viewport()->rect()) ? rect : QRect();
}

qsizetype TextView::positionInLine(qsizetype index, qreal x, bool* after_wrap) {
  *after_wrap = false;
  if (!layout_.hasLine(index)) return size();
  if (single_line_) {
    updateWindow();
    const qreal local = x - lineOrigin(index).x();
    const qreal shaped_width = xOf(window_end_) - window_x_;
    // A point outside the shaped window has no glyph to ask for, so the sums of widths find the
    // position there.
    if (local < 0 || local > shaped_width) {
      return positionAtX(window_x_ + local, true);
    }
  }
  const VisualLine& line = layout_.line(index);
  const qsizetype start = shapeStart(index);
  const int column = shapedLine(index)->lineAt(0).xToCursor(
      x - lineOrigin(index).x(), QTextLine::CursorBetweenCharacters);
  // The column may fall inside a pair, which validPosition steps out of. after_wrap is then set
  // for a hit at the end of a wrapped line, to keep the caret on the line that was hit.
  const qsizetype position = validPosition(start + column);
  *after_wrap = !single_line_ && position == line.end &&
                line.end > line.start && layout_.wrapsAtEnd(index);
  return position;
}

qsizetype TextView::positionAt(const QPointF& point) {
  bool after_wrap = false;
  return positionAt(point, &after_wrap);
}

qsizetype TextView::positionAt(const QPointF& point, bool* after_wrap) {
  if (single_line_) return positionInLine(0, point.x(), after_wrap);
  qsizetype index =
      top_ +
      static_cast<qsizetype>(std::floor((point.y() - kMargin) / line_height_));
  // A point above the text gives a negative index and is treated as being on the first line.
  index = std::max<qsizetype>(0, index);
  if (!layout_.hasLine(index)) {
    // Below the text: its end.
    *after_wrap = false;
    return size();
  }
  return positionInLine(index, point.x(), after_wrap);
}

// The usual way to move the cursor, with or without the selection. It leaves preferred_x_ alone:
// up and down moves need it kept, and other callers reset it themselves.
void TextView::moveCursor(qsizetype position, bool keep_anchor,
                          bool after_wrap) {
  cursor_ = validPosition(position);
  if (!keep_anchor) anchor_ = cursor_;
  after_wrap_ = after_wrap;
  ensureCursorVisible();
  restartBlink();
  viewport()->update();
  notifySelection();
}

void TextView::ensureCursorVisible() {
  if (single_line_) {
    // Sideways, as little as needed; no room left after the end.
    const qreal width = wrapWidth();
    const qreal x = xOf(cursor_);
    if (x < h_offset_) {
      h_offset_ = x;
    } else if (x > h_offset_ + width) {
      h_offset_ = x - width;
    }
    // After a deletion the text may end left of the right edge. A text 500 wide in a width of 200
    // with an offset of 400 is pulled back to 300.
    if (h_offset_ > 0) {
      h_offset_ = std::clamp<qreal>(xOf(size()) - width, 0, h_offset_);
    }
    updateWindow();
    viewport()->update();
    return;
  }
  const qsizetype index = caretLine();
  const int rows = visibleLines();
  if (index < top_) {
    top_ = index;
  } else if (index >= top_ + rows) {
    top_ = index - rows + 1;
  }
  viewport()->update();
}

void TextView::scrollToLine(qsizetype line) {
  line = std::max<qsizetype>(0, line);
  const int rows = visibleLines();
  // No further than the last line at the bottom.
  if (line > top_ && !layout_.hasLine(line + rows - 1)) {
    line = std::max<qsizetype>(0, layout_.lineCount() - rows);
  }
  if (line == top_) return;
  top_ = line;
  viewport()->update();
}

void TextView::scrollToPosition(qsizetype position) {
  const qsizetype index = layout_.lineOf(position);
  if (index < top_) {
    scrollToLine(index);
  } else if (index >= top_ + visibleLines()) {
    scrollToLine(index - visibleLines() + 1);
  }
}

char32_t TextView::codePointAt(qsizetype position) const {
  // A surrogate without its partner is returned as it stands, so walking over such text still
  // moves on.
  const char16_t c = at(position);
  if (QChar::isHighSurrogate(c) && position + 1 < size() &&
      QChar::isLowSurrogate(at(position + 1))) {
    return QChar::surrogateToUcs4(c, at(position + 1));
  }
  return c;
}

// Gives the next place the cursor may stop. An "e" followed by a combining accent is passed in one
// step.
qsizetype TextView::nextPosition(qsizetype position) const {
  if (position >= size()) return size();
  if (crLfAt(position)) return position + 2;
  // A whole code point, and the marks that join it.
  do {
    position += QChar::requiresSurrogates(codePointAt(position)) ? 2 : 1;
  } while (position < size() && ExtendsCluster(codePointAt(position)));
  return position;
}

// Steps back over joining marks until it reaches a code point that does not join the one before
// it.
qsizetype TextView::previousPosition(qsizetype position) const {
  if (position <= 0) return 0;
  if (crLfAt(position - 2)) return position - 2;
  while (position > 0) {
    position = previousCodePoint(position);
    if (!ExtendsCluster(codePointAt(position))) break;
  }
  return position;
}

qsizetype TextView::previousCodePoint(qsizetype position) const {
  if (position >= 2 && QChar::isLowSurrogate(at(position - 1)) &&
      QChar::isHighSurrogate(at(position - 2))) {
    return position - 2;
  }
  return std::max<qsizetype>(0, position - 1);
}

// Passes the run of one class and the blanks after it: in "foo  bar" position 0 gives 5. A line
// break is a stop of its own.
qsizetype TextView::nextWord(qsizetype position) const {
  if (position >= size()) return size();
  const CharClass start = ClassOf(at(position));
  if (start == CharClass::Break) return nextPosition(position);
  while (position < size() && ClassOf(at(position)) == start) ++position;
  while (position < size() && ClassOf(at(position)) == CharClass::Blank) {
    ++position;
  }
  return validPosition(position);
}

// Goes back over blanks first and then over one run: in "foo  bar" position 5 gives 0. A break met
// on the way stops the move there.
qsizetype TextView::previousWord(qsizetype position) const {
  if (position <= 0) return 0;
  --position;
  while (position > 0 && ClassOf(at(position)) == CharClass::Blank) {
    --position;
  }
  const CharClass start = ClassOf(at(position));
  if (start == CharClass::Break) return validPosition(position);
  while (position > 0 && ClassOf(at(position - 1)) == start) --position;
  return validPosition(position);
}

void TextView::selectWordAt(qsizetype position) {
  if (text_.empty()) return;
  // A click after the last character takes the word that ends the text.
  position = validPosition(std::min(position, size() - 1));
  const CharClass word = ClassOf(at(position));
  qsizetype start = position;
  qsizetype end = nextPosition(position);
  // A line break is selected alone; neighbouring breaks are not joined to it.
  if (word != CharClass::Break) {
    while (start > 0 && ClassOf(at(start - 1)) == word) --start;
    while (end < size() && ClassOf(at(end)) == word) ++end;
  }
  anchor_ = validPosition(start);
  moveCursor(end, true);
}

void TextView::restartBlink() {
  caret_shown_ = true;
  // The flash time is a full cycle of on and off, so the timer runs at half of it. At 0 or less
  // the caret stays lit.
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  if (hasFocus() && flash > 0) {
    blink_.start(flash / 2, this);
  } else {
    blink_.stop();
  }
}

// --- Keyboard
// -----------------------------------------------------------------

bool TextView::navigate(QKeyEvent* event) {
  // A key to move by, the same key with selection, and what both do.
  struct Move {
    QKeySequence::StandardKey move;
    QKeySequence::StandardKey select;
    int kind;
  };
  enum {
    kNextChar,
    kPrevChar,
    kNextWord,
    kPrevWord,
    kNextLine,
    kPrevLine,
    kNextPage,
    kPrevPage,
    kLineStart,
    kLineEnd,
    kTextStart,
    kTextEnd
  };
  static constexpr Move kMoves[] = {
      {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, kNextChar},
      {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar,
       kPrevChar},
      {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, kNextWord},
      {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord,
       kPrevWord},
      {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, kNextLine},
      {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine,
       kPrevLine},
      {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, kNextPage},
      {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage,
       kPrevPage},
      {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine,
       kLineStart},
      {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, kLineEnd},
      {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument,
       kTextStart},
      {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument,
       kTextEnd},
  };
  const Move* found = nullptr;
  bool select = false;
  for (const Move& move : kMoves) {
    if (event->matches(move.move)) {
      found = &move;
      break;
    }
    if (event->matches(move.select)) {
      found = &move;
      select = true;
      break;
    }
  }
  // Not a movement key, so keyPressEvent goes on to try it as an edit.
  if (found == nullptr) return false;
  if (single_line_ && (found->kind == kNextLine || found->kind == kPrevLine ||
                       found->kind == kNextPage || found->kind == kPrevPage)) {
    return false;  // an edit box has no lines to move between
  }

  const auto vertical = [this, select](qsizetype lines) {
    // The x of the first vertical move is kept for the following ones, so passing through a short
    // line does not lose the column.
    const qreal x = preferred_x_ >= 0 ? preferred_x_ : caretX();
    const qsizetype from = caretLine();
    qsizetype target = std::max<qsizetype>(0, from + lines);
    // Moving below the last line stays on the last line.
    if (!layout_.hasLine(target)) target = layout_.lineCount() - 1;
    bool after_wrap = false;
    const qsizetype position = positionInLine(target, x, &after_wrap);
    moveCursor(position, select, after_wrap);
    // Set after moveCursor with the wanted x, not with the x where the caret ended up.
    preferred_x_ = x;
  };
  switch (found->kind) {
    case kNextChar:
      // Without Shift, an arrow key on a selection goes to the selection's edge and no further.
      moveCursor(
          hasSelection() && !select ? selectionEnd() : nextPosition(cursor_),
          select);
      break;
    case kPrevChar:
      moveCursor(hasSelection() && !select ? selectionStart()
                                           : previousPosition(cursor_),
                 select);
      break;
    case kNextWord:
      moveCursor(nextWord(cursor_), select);
      break;
    case kPrevWord:
      moveCursor(previousWord(cursor_), select);
      break;
    case kNextLine:
      vertical(1);
      break;
    case kPrevLine:
      vertical(-1);
      break;
    case kNextPage:
      // The view and the caret both move by a page, so away from the text's ends the caret keeps
      // its row on screen.
      scrollToLine(top_ + visibleLines());
      vertical(visibleLines());
      break;
    case kPrevPage:
      scrollToLine(top_ - visibleLines());
      vertical(-visibleLines());
      break;
    case kLineStart:
      moveCursor(layout_.line(caretLine()).start, select);
      break;
    case kLineEnd: {
      const qsizetype index = caretLine();
      // At a wrap the flag keeps the caret at this line's end; without it the caret would show at
      // the start of the next.
      moveCursor(layout_.line(index).end, select, layout_.wrapsAtEnd(index));
      break;
    }
    case kTextStart:
      moveCursor(0, select);
      break;
    case kTextEnd:
      moveCursor(size(), select);
      break;
  }
  if (found->kind != kNextLine && found->kind != kPrevLine &&
      found->kind != kNextPage && found->kind != kPrevPage) {
    // A sideways move sets a new column, which the next vertical move reads from the caret.
    preferred_x_ = -1;
  }
  return true;
}

// Returns true for a key it has taken and false for one that should go on to other widgets.
bool TextView::edit(QKeyEvent* event) {
  if (event->matches(QKeySequence::Undo)) {
    undo();
  } else if (event->matches(QKeySequence::Redo)) {
    redo();
  } else if (event->matches(QKeySequence::Cut)) {
    cut();
  } else if (event->matches(QKeySequence::Paste)) {
    paste();
  } else if (event->matches(QKeySequence::InsertParagraphSeparator) ||
             event->matches(QKeySequence::InsertLineSeparator)) {
    if (single_line_) return false;  // Enter is not typed into an edit box
    insertText(QStringLiteral("\r\n"));
  } else if (event->matches(QKeySequence::Delete)) {
    // Deleting a character is done by selecting it first. At the text's end the anchor meets the
    // cursor, and deleteSelection finds nothing to do.
    if (!hasSelection()) anchor_ = nextPosition(cursor_);
    deleteSelection();
  } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
    if (!hasSelection()) anchor_ = nextWord(cursor_);
    deleteSelection();
  } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
    if (!hasSelection()) anchor_ = previousWord(cursor_);
    deleteSelection();
  } else if (event->key() == Qt::Key_Backspace &&
             !(event->modifiers() & ~Qt::ShiftModifier)) {
    if (!hasSelection()) {
      // Back over one code point, so a mark can be taken off its base; a
      // line break goes whole.
      anchor_ = cursor_ > 0 && IsBreakUnit(at(cursor_ - 1))
                    ? previousPosition(cursor_)
                    : previousCodePoint(cursor_);
    }
    deleteSelection();
  } else {
    const QString typed = event->text();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool command =
        (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) &&
        !(modifiers & Qt::AltModifier);  // Ctrl+Alt is AltGr
    if (typed.isEmpty() || command) return false;
    const QChar first = typed.front();
    // Tab moves the focus and is never typed.
    if (!first.isPrint() && !first.isHighSurrogate()) {
      // Control characters are refused here, but a high surrogate is let through: it is not
      // printable alone, yet starts a character outside the basic plane.
      return false;
    }
    insertText(typed);
  }
  return true;
}

bool TextView::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // Keys the text box takes itself win over shortcuts.
    auto* key = static_cast<QKeyEvent*>(event);
    // Copy and Select All are claimed by read-only views too; the editing keys are not, so there a
    // shortcut can still have them.
    const bool ours =
        key->matches(QKeySequence::Copy) ||
        key->matches(QKeySequence::SelectAll) ||
        (!read_only_ &&
         (key->matches(QKeySequence::Paste) ||
          key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Undo) ||
          key->matches(QKeySequence::Redo) ||
          (!key->text().isEmpty() && key->text().front().isPrint() &&
           !(key->modifiers() & Qt::ControlModifier))));
    if (ours) {
      // Accepting makes Qt deliver the key as an ordinary key press instead of running the
      // shortcut.
      event->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void TextView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::SelectAll)) {
    selectAll();
  } else if (event->matches(QKeySequence::Copy)) {
    copy();
  } else if (navigate(event)) {
  } else if (read_only_ || !edit(event)) {
    // An ignored key goes on to the parent widget.
    event->ignore();
    return;
  }
  event->accept();
}

void TextView::inputMethodEvent(QInputMethodEvent* event) {
  if (read_only_) {
    event->ignore();
    return;
  }
  if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
    if (event->replacementLength() > 0) {
      // The replacement counts from the cursor: with the cursor at 10, a start of -3 and a length
      // of 3 select 7 to 10, which the committed text then replaces.
      const qsizetype from = cursor_ + event->replacementStart();
      setSelection(from, from + event->replacementLength());
    }
    // Cleared before inserting, as the insertion may measure the caret's line and must not count
    // the old unfinished text.
    preedit_.clear();
    insertText(event->commitString());
  }
  preedit_ = event->preeditString();
  // Without a cursor attribute the caret stands after the unfinished text.
  preedit_cursor_ = preedit_.size();
  for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
    if (attribute.type == QInputMethodEvent::Cursor) {
      preedit_cursor_ = attribute.start;
    }
  }
  // Cached lines may still contain the earlier unfinished text.
  shaped_.clear();
  viewport()->update();
  event->accept();
}

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const {
  // Finding the cursor's rectangle may lay out and shape lines, which changes caches but not the
  // text.
  auto* self = const_cast<TextView*>(this);
  // The cursor's paragraph, but no more than kSurroundingUnits either side.
  const auto window_start = [this] {
    const qsizetype floor = std::max<qsizetype>(0, cursor_ - kSurroundingUnits);
    qsizetype start = cursor_;
    while (start > floor && !IsBreakUnit(at(start - 1))) --start;
    return start;
  };
  switch (query) {
    case Qt::ImEnabled:
      return !read_only_;
    case Qt::ImCursorRectangle:
      return QRectF(self->cursorRect().translated(viewport()->pos()));
    case Qt::ImFont:
      return font();
    case Qt::ImCursorPosition:
      // Counted from the start of the surrounding text, so it must use the same window_start as
      // ImSurroundingText.
      return static_cast<int>(cursor_ - window_start());
    case Qt::ImAnchorPosition:
      // The anchor may lie far outside the window, so it is clamped to 0 to 2048.
      return static_cast<int>(std::clamp(anchor_ - window_start(), qsizetype{0},
                                         2 * kSurroundingUnits));
    case Qt::ImSurroundingText: {
      const qsizetype start = window_start();
      const qsizetype limit = std::min(size(), cursor_ + kSurroundingUnits);
      qsizetype end = cursor_;
      while (end < limit && !IsBreakUnit(at(end))) ++end;
      return Slice(readView(), start, end);
    }
    case Qt::ImCurrentSelection:
      return selectedText();
    case Qt::ImAbsolutePosition:
      return static_cast<qlonglong>(cursor_);
    case Qt::ImTextBeforeCursor: {
      const qsizetype start =
          std::max<qsizetype>(0, cursor_ - kSurroundingUnits);
      return Slice(readView(), start, cursor_);
    }
    case Qt::ImTextAfterCursor:
      return Slice(readView(), cursor_,
                   std::min(size(), cursor_ + kSurroundingUnits));
    case Qt::ImHints:
      return static_cast<int>(single_line_
                                  ? inputMethodHints()
                                  : inputMethodHints() | Qt::ImhMultiLine);
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

// --- Mouse
// --------------------------------------------------------------------

void TextView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    bool after_wrap = false;
    const qsizetype position = positionAt(event->position(), &after_wrap);
    // Shift keeps the anchor and so extends the selection to the click.
    moveCursor(position, event->modifiers() & Qt::ShiftModifier, after_wrap);
    preferred_x_ = -1;
    selecting_ = true;
  } else if (event->button() == Qt::MiddleButton && !read_only_ &&
             QGuiApplication::clipboard()->supportsSelection()) {
    // X11 middle-click paste of the selection.
    moveCursor(positionAt(event->position()), false);
    // The cursor was moved first, which dropped the selection, so the paste goes in at the click
    // and replaces nothing.
    insertText(QGuiApplication::clipboard()->text(QClipboard::Selection));
  }
  event->accept();
}

void TextView::mouseMoveEvent(QMouseEvent* event) {
  if (!selecting_ || !(event->buttons() & Qt::LeftButton)) return;
  drag_point_ = event->position().toPoint();
  const QRect area = viewport()->rect();
  if (!single_line_ &&
      (drag_point_.y() < 0 || drag_point_.y() >= area.height())) {
    // A mouse held still outside the view sends no events, so a timer goes on scrolling every 50
    // ms.
    if (!drag_scroll_.isActive()) drag_scroll_.start(50, this);
    autoScroll(drag_point_);
    return;
  }
  drag_scroll_.stop();
  bool after_wrap = false;
  const qsizetype position = positionAt(drag_point_, &after_wrap);
  moveCursor(position, true, after_wrap);
}

// Moves the view by one line and extends the selection to the first or last visible row, at the
// pointer's x.
void TextView::autoScroll(const QPoint& at) {
  const bool up = at.y() < 0;
  scrollToLine(top_ + (up ? -1 : 1));
  qsizetype index = up ? top_ : top_ + visibleLines() - 1;
  if (!layout_.hasLine(index)) index = layout_.lineCount() - 1;
  bool after_wrap = false;
  const qsizetype position = positionInLine(index, at.x(), &after_wrap);
  moveCursor(position, true, after_wrap);
}

void TextView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    selecting_ = false;
    drag_scroll_.stop();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection()) {
      // X11 keeps selected text apart from the ordinary clipboard, which is left alone here.
      clipboard->setText(selectedText(), QClipboard::Selection);
    }
  }
  event->accept();
}

void TextView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // Otherwise a small move before the button is released would replace the word selection with a
    // drag.
    selecting_ = false;
    selectWordAt(positionAt(event->position()));
  }
  event->accept();
  RunHandler([this] { emit doubleClicked(); });
}

void TextView::wheelEvent(QWheelEvent* event) {
  if (single_line_) {
    event->ignore();
    return;
  }
  // Fine wheels send less than a step of 120 at a time, so the rest is carried over: three events
  // of 50 make 1 step and leave 30. A positive delta scrolls towards the start.
  wheel_remainder_ += event->angleDelta().y();
  const int steps = wheel_remainder_ / QWheelEvent::DefaultDeltasPerStep;
  wheel_remainder_ %= QWheelEvent::DefaultDeltasPerStep;
  if (steps != 0) {
    scrollToLine(top_ - static_cast<qsizetype>(steps) *
                            QApplication::wheelScrollLines());
  }
  event->accept();
}

void TextView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  // popup returns at once, so the menu must free itself when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
  event->accept();
}

void TextView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // An edit box entered by the keyboard has its text selected.
  const Qt::FocusReason reason = event->reason();
  if (single_line_ && !hasSelection() &&
      (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
       reason == Qt::ShortcutFocusReason)) {
    selectAll();
  }
  restartBlink();
  viewport()->update();
}

void TextView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  // No timer is needed without focus, because paintEvent then draws no caret.
  blink_.stop();
  viewport()->update();
}

void TextView::timerEvent(QTimerEvent* event) {
  if (event->timerId() == blink_.timerId()) {
    caret_shown_ = !caret_shown_;
    // The shown lines are shaped already; finding the caret's line might
    // mean laying out far below.
    viewport()->update();
  } else if (event->timerId() == drag_scroll_.timerId()) {
    // Uses the last point seen, as no mouse event came with the timer.
    autoScroll(drag_point_);
  } else {
    QAbstractScrollArea::timerEvent(event);
  }
}

// --- Dropping text
// ------------------------------------------------------------

namespace {

// Text from another program may be dropped; files and links are no text.
bool TakesDrop(const QMimeData* data, bool read_only) {
  return !read_only && data != nullptr && data->hasText() && !data->hasUrls();
}

}  // namespace

void TextView::dragEnterEvent(QDragEnterEvent* event) {
  if (TakesDrop(event->mimeData(), read_only_)) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TextView::dragMoveEvent(QDragMoveEvent* event) {
  if (TakesDrop(event->mimeData(), read_only_)) {
    // The caret follows the pointer to show where the text would go; this drops any selection.
    moveCursor(positionAt(event->position()), false);
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TextView::dropEvent(QDropEvent* event) {
  if (!TakesDrop(event->mimeData(), read_only_)) {
    event->ignore();
    return;
  }
  // Placing the cursor at the drop leaves no selection for the inserted text to replace.
  moveCursor(positionAt(event->position()), false);
  event->acceptProposedAction();
  insertText(event->mimeData()->text());
}

}  // namespace quorvane
