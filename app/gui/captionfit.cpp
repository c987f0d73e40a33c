/*
 * Shrinks a group box's caption font until the style's own layout places the title inside the
 * frame.
 */
#include "captionfit.h"

#include <QGroupBox>
#include <QStyle>
#include <QStyleOptionGroupBox>

namespace quorvane {

bool CaptionFits(const QGroupBox& box) {
  QStyleOptionGroupBox option;
  option.initFrom(&box);
  option.text = box.title();
  option.lineWidth = 1;
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  option.textAlignment = box.alignment();
  // In a box 100 pixels wide the label may end at pixel 97, leaving 98 and 99.
  const QRect label = box.style()->subControlRect(
      QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
  // Two pixels of frame stay clear on the right.
  return label.right() <= box.width() - 3;
}

void SetFittedCaption(QGroupBox& box, const QString& title, const QFont& font) {
  for (QWidget* child :
       box.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    child->setFont(font);
  }
  box.setTitle(title);
  QFont caption = font;
  box.setFont(caption);
  // A font sized in points has pixelSize() -1, so it is never shrunk.
  while (!CaptionFits(box) && caption.pixelSize() > 7) {
    caption.setPixelSize(caption.pixelSize() - 1);
    box.setFont(caption);
  }
}

}  // namespace quorvane
