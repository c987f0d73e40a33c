#include "radiogroup.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QRadioButton>
#include <QResizeEvent>

#include "application.h"

namespace quorvane {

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

void RadioGroup::fitItems(const QFont& font, int spare_left) {
  // Clear of the frame on both sides.
  constexpr int kMargins = 3 + 2;
  int widest = 0;
  for (const QAbstractButton* button : group_->buttons()) {
    widest = qMax(widest, button->sizeHint().width());
  }
  const int extra = qBound(0, widest + kMargins - width(), spare_left);
  if (extra > 0) {
    setGeometry(x() - extra, y(), width() + extra, height());
  }
  for (QAbstractButton* button : group_->buttons()) {
    QFont small = font;
    while (button->sizeHint().width() + kMargins > width() &&
           small.pixelSize() > 7) {
      small.setPixelSize(small.pixelSize() - 1);
      button->setFont(small);
    }
  }
  arrangeItems();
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

}  // namespace quorvane
