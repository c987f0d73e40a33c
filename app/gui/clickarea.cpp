/*
 * Emits clicked through RunHandler when a left press is followed by a left release inside the
 * area.
 */
#include "clickarea.h"

#include <QMouseEvent>

#include "application.h"

namespace quorvane {

ClickArea::ClickArea(QWidget* parent) : QLabel(parent) {}

// The latest press decides: pressing right while left is held clears pressed_, so no click
// follows.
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
