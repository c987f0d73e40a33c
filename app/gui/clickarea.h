// A click area.
#ifndef QUORVANE_GUI_CLICKAREA_H
#define QUORVANE_GUI_CLICKAREA_H

#include <QLabel>

namespace quorvane {

// A caption-less, transparent area that reports left clicks.
class ClickArea : public QLabel {
  Q_OBJECT

 public:
  explicit ClickArea(QWidget* parent);

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
};

}  // namespace quorvane

#endif
