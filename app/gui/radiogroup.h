// A group of mode items.
#ifndef QUORVANE_GUI_RADIOGROUP_H
#define QUORVANE_GUI_RADIOGROUP_H

#include <QFont>
#include <QGroupBox>
#include <QString>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace quorvane {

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

  // Gives the group the room its widest item needs in `font`: first up to
  // `spare_left` pixels more to its left (its right edge stays), then, for
  // an item that still would not fit, a smaller font for that item alone,
  // a pixel at a time down to 7 pixels. The items are laid out again.
  void fitItems(const QFont& font, int spare_left);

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

}  // namespace quorvane

#endif
