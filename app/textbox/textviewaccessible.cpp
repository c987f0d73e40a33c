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

// The text segment of `type` around `offset` in the view's text.
QString SegmentAt(TextView* view, int offset,
                  QAccessible::TextBoundaryType type, int* start, int* end) {
  const std::u16string_view text = view->readView();
  const int size = static_cast<int>(text.size());
  *start = *end = -1;
  if (offset < 0 || offset > size) return {};
  switch (type) {
    case QAccessible::CharBoundary: {
      if (offset == size) return {};
      *start = offset;
      *end = offset + CodePointLength(text, offset);
      break;
    }
    case QAccessible::WordBoundary: {
      // Words are short: look only at a window around the offset.
      const int from = std::max(0, offset - 256);
      const int to = std::min(size, offset + 256);
      QTextBoundaryFinder finder(
          QTextBoundaryFinder::Word,
          reinterpret_cast<const QChar*>(text.data() + from), to - from);
      finder.setPosition(offset - from);
      *start = static_cast<int>(finder.isAtBoundary()
                                    ? finder.position()
                                    : finder.toPreviousBoundary()) +
               from;
      finder.setPosition(offset - from);
      const qsizetype next = finder.toNextBoundary();
      *end = next < 0 ? to : static_cast<int>(next) + from;
      if (*start < from) *start = from;
      break;
    }
    case QAccessible::LineBoundary: {
      const VisualLine line = view->visualLineAt(offset);
      *start = static_cast<int>(line.start);
      *end = static_cast<int>(line.end);
      // The line break goes with its line.
      if (*end < size && IsLineBreak(text[*end])) {
        *end = static_cast<int>(AfterLineBreak(text, *end));
      }
      break;
    }
    case QAccessible::SentenceBoundary:
    case QAccessible::ParagraphBoundary: {
      const Span paragraph = ParagraphAt(text, offset);
      *start = static_cast<int>(paragraph.start);
      *end = static_cast<int>(paragraph.end);
      break;
    }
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
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type,
                           int* start, int* end) const override {
    int at_start = 0;
    int at_end = 0;
    SegmentAt(view(), offset, type, &at_start, &at_end);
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
