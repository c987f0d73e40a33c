#include "textviewaccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTextBoundaryFinder>
#include <algorithm>

#include "qtext.h"
#include "textunits.h"
#include "textview.h"

namespace quorvane {
namespace {

// A stretch of the text, [start, end); -1 for none.
struct Segment {
  int start = -1;
  int end = -1;
  [[nodiscard]] bool none() const { return start < 0; }
};

// Whether the finder stands where an item starts or ends: Qt's own text
// interface reads a word as a word or the run between two words, never
// stopping between two blanks or two signs.
bool AtItemBoundary(const QTextBoundaryFinder& finder) {
  return (finder.boundaryReasons() & (QTextBoundaryFinder::StartOfItem |
                                      QTextBoundaryFinder::EndOfItem)) != 0;
}

// The item of `type` holding `offset`, looked for in units [from, to) only:
// words and sentences are short, and a text may be megabytes.
// `offset` <= `to`.
Segment ItemAt(std::u16string_view text, QTextBoundaryFinder::BoundaryType type,
               int offset, int from, int to) {
  // Never cut a surrogate pair or a CR LF at the window's edges.
  const auto splits = [&](int at) {
    return at > 0 && at < static_cast<int>(text.size()) &&
           (CrLfAt(text, at - 1) || CodePointLength(text, at - 1) == 2);
  };
  if (splits(from)) --from;
  if (splits(to)) ++to;
  QTextBoundaryFinder finder(
      type, reinterpret_cast<const QChar*>(text.data() + from), to - from);
  finder.setPosition(offset - from);
  qsizetype start = offset - from;
  if (!AtItemBoundary(finder)) {
    do {
      start = finder.toPreviousBoundary();
    } while (start > 0 && !AtItemBoundary(finder));
    start = std::max<qsizetype>(start, 0);
  }
  finder.setPosition(offset - from);
  qsizetype end = 0;
  do {
    end = finder.toNextBoundary();
  } while (end > 0 && !AtItemBoundary(finder));
  if (end < 0) end = to - from;
  return {static_cast<int>(start) + from, static_cast<int>(end) + from};
}

// How far around an offset words, and sentences, are looked for.
constexpr int kWordReach = 256;
constexpr int kSentenceReach = 4096;

// The paragraph holding `offset`, its break included; at the end of a text
// that ends with a break, the empty paragraph after it.
Segment ParagraphOf(std::u16string_view text, int offset) {
  const Span paragraph = SpanBetweenBreaks(
      text, offset, [](char16_t c) { return IsParagraphBreak(c); });
  return {static_cast<int>(paragraph.start), static_cast<int>(paragraph.end)};
}

// The segment of `type` holding `offset` (never inside a CR LF in a memo).
// Lines, paragraphs and sentences keep the break that ends them. At the end
// of the text a character is the empty segment there, a word the run after
// the last word (empty after a word), a memo's sentence, paragraph or line
// the last one.
Segment SegmentAt(TextView* view, int offset,
                  QAccessible::TextBoundaryType type) {
  const std::u16string_view text = view->readView();
  const int size = static_cast<int>(text.size());
  const bool memo = !view->isSingleLine();
  if (offset < 0 || offset > size) return {};
  switch (type) {
    case QAccessible::CharBoundary: {
      // A character is what the caret steps over (textunits.h): a whole
      // grapheme cluster, a memo's CR LF whole, an edit box's CR and LF
      // apart, as it shows two signs for them.
      if (offset == size) return {size, size};
      const qsizetype end = NextClusterStart(text, offset, memo);
      return {static_cast<int>(PreviousClusterStart(text, end, memo)),
              static_cast<int>(end)};
    }
    case QAccessible::WordBoundary:
      return ItemAt(text, QTextBoundaryFinder::Word, offset,
                    std::max(0, offset - kWordReach),
                    std::min(size, offset + kWordReach));
    case QAccessible::SentenceBoundary: {
      // At the end, the edit box reads as its stock peer: nothing there.
      if (!memo && offset == size) return {size, size};
      // Sentences of a memo stay inside their paragraph, and the last one
      // takes the paragraph's break; an edit box is one paragraph.
      const Segment paragraph =
          memo ? ParagraphOf(text, offset) : Segment{0, size};
      int body = paragraph.end;
      if (memo) {
        body = paragraph.start;
        while (body < paragraph.end && !IsParagraphBreak(text[body])) ++body;
      }
      if (body == paragraph.start) return paragraph;
      Segment sentence = ItemAt(
          text, QTextBoundaryFinder::Sentence, std::min(offset, body - 1),
          std::max(paragraph.start, offset - kSentenceReach),
          std::min(body, offset + kSentenceReach));
      if (sentence.end == body) sentence.end = paragraph.end;
      return sentence;
    }
    case QAccessible::ParagraphBoundary:
      return memo ? ParagraphOf(text, offset) : Segment{0, size};
    case QAccessible::LineBoundary: {
      if (!memo) return {0, size};
      const VisualLine line = view->visualLineAt(offset);
      Segment segment{static_cast<int>(line.start), static_cast<int>(line.end)};
      // The line break goes with its line.
      if (segment.end < size && IsLineBreak(text[segment.end])) {
        segment.end = static_cast<int>(AfterLineBreak(text, segment.end));
      }
      return segment;
    }
    case QAccessible::NoBoundary:
      return {0, size};
  }
  return {};
}

// An offset inside a memo's CR LF reads as the offset of its CR: the pair is
// one line break there.
int OffPair(TextView* view, int offset) {
  const std::u16string_view text = view->readView();
  const auto at = static_cast<std::size_t>(offset);
  if (!view->isSingleLine() && offset > 0 && at < text.size() &&
      CrLfAt(text, offset - 1)) {
    return offset - 1;
  }
  return offset;
}

// Whether the empty segment at the end of the text (after a final line
// break) is one of its own for `type`: an empty last line or paragraph is.
bool EmptyEndCounts(TextView* view, QAccessible::TextBoundaryType type) {
  const std::u16string_view text = view->readView();
  if (view->isSingleLine() || text.empty()) return false;
  const char16_t last = text.back();
  switch (type) {
    case QAccessible::LineBoundary:
      return IsLineBreak(last);
    case QAccessible::SentenceBoundary:
    case QAccessible::ParagraphBoundary:
      return IsParagraphBreak(last);
    default:
      return false;
  }
}

QString Answer(TextView* view, Segment segment, int* start, int* end) {
  *start = segment.start;
  *end = segment.end;
  if (segment.none()) return {};
  return Slice(view->readView(), segment.start, segment.end);
}

// The view as a text field: role EditableText, read-only when the view is,
// with its text and selection.
class TextViewAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
 public:
  explicit TextViewAccessible(QWidget* widget)
      : QAccessibleWidget(widget, QAccessible::EditableText) {}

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
    if (index != 0 || !view()->hasSelection()) return;
    *start = static_cast<int>(
        std::min(view()->anchorPosition(), view()->cursorPosition()));
    *end = static_cast<int>(
        std::max(view()->anchorPosition(), view()->cursorPosition()));
  }
  int selectionCount() const override { return view()->hasSelection() ? 1 : 0; }
  void addSelection(int start, int end) override {
    view()->setSelection(start, end);
  }
  void removeSelection(int index) override {
    if (index == 0) {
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
    start = std::clamp(start, 0, size);
    return Slice(text, start, std::clamp(end, start, size));
  }
  int characterCount() const override {
    return static_cast<int>(view()->readView().size());
  }
  QRect characterRect(int offset) const override {
    const QRect rect = view()->characterRect(offset);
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
    return {};
  }
  // Before and after: the segment that ends where the one at `offset`
  // starts, or starts where it ends. Segments tile the text, so a reader
  // stepping by them moves on every step.
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type,
                           int* start, int* end) const override {
    const Segment at = SegmentAt(view(), OffPair(view(), offset), type);
    if (at.none() || at.start == 0) return Answer(view(), {}, start, end);
    return Answer(view(),
                  SegmentAt(view(), OffPair(view(), at.start - 1), type), start,
                  end);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type,
                          int* start, int* end) const override {
    const Segment at = SegmentAt(view(), OffPair(view(), offset), type);
    const int size = characterCount();
    if (at.none() || at.end > size || at.start == at.end ||
        (at.end == size && !EmptyEndCounts(view(), type))) {
      return Answer(view(), {}, start, end);
    }
    return Answer(view(), SegmentAt(view(), at.end, type), start, end);
  }
  QString textAtOffset(int offset, QAccessible::TextBoundaryType type,
                       int* start, int* end) const override {
    return Answer(view(), SegmentAt(view(), OffPair(view(), offset), type),
                  start, end);
  }

  // QAccessibleEditableTextInterface
  void deleteText(int start, int end) override {
    replaceText(start, end, QString());
  }
  void insertText(int offset, const QString& text) override {
    replaceText(offset, offset, text);
  }
  void replaceText(int start, int end, const QString& text) override {
    view()->setSelection(start, end);
    view()->insertText(text);
  }

 private:
  TextView* view() const { return static_cast<TextView*>(widget()); }
};

QAccessibleInterface* TextViewAccessibleFactory(const QString& class_name,
                                                QObject* object) {
  if (object != nullptr && object->isWidgetType() &&
      class_name == QLatin1String(TextView::staticMetaObject.className())) {
    return new TextViewAccessible(static_cast<QWidget*>(object));
  }
  return nullptr;
}

}  // namespace

void InstallTextViewAccessibility() {
  static const bool done = [] {
    QAccessible::installFactory(&TextViewAccessibleFactory);
    return true;
  }();
  (void)done;
}

void AccessibleTextEvents::textReplaced(std::u16string_view before,
                                        std::u16string_view after) {
  if (!QAccessible::isActive()) return;
  const std::size_t most = std::min(before.size(), after.size());
  std::size_t head = 0;
  while (head < most && before[head] == after[head]) ++head;
  std::size_t tail = 0;
  while (tail < most - head &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
    ++tail;
  }
  QAccessibleTextUpdateEvent update(
      box_, static_cast<int>(head),
      ToQString(before.substr(head, before.size() - head - tail)),
      ToQString(after.substr(head, after.size() - head - tail)));
  QAccessible::updateAccessibility(&update);
}

void AccessibleTextEvents::textEdited(qsizetype position,
                                      std::u16string_view removed,
                                      std::u16string_view inserted) {
  if (!QAccessible::isActive()) return;
  if (!removed.empty()) {
    QAccessibleTextRemoveEvent event(box_, static_cast<int>(position),
                                     ToQString(removed));
    QAccessible::updateAccessibility(&event);
  }
  if (!inserted.empty()) {
    QAccessibleTextInsertEvent event(box_, static_cast<int>(position),
                                     ToQString(inserted));
    QAccessible::updateAccessibility(&event);
  }
}

void AccessibleTextEvents::caretMoved(qsizetype cursor, qsizetype start,
                                      qsizetype end) {
  const bool selection_moved =
      (start != end || reported_start_ != reported_end_) &&
      (start != reported_start_ || end != reported_end_);
  reported_start_ = start;
  reported_end_ = end;
  if (!QAccessible::isActive()) return;
  QAccessibleTextCursorEvent moved(box_, static_cast<int>(cursor));
  QAccessible::updateAccessibility(&moved);
  if (selection_moved) {
    QAccessibleTextSelectionEvent selected(box_, static_cast<int>(start),
                                           static_cast<int>(end));
    QAccessible::updateAccessibility(&selected);
  }
}

void AccessibleTextEvents::readOnlyChanged() {
  if (!QAccessible::isActive()) return;
  QAccessible::State changed;
  changed.readOnly = true;
  changed.editable = true;
  QAccessibleStateChangeEvent event(box_, changed);
  QAccessible::updateAccessibility(&event);
}

}  // namespace quorvane
