// The error box.
#ifndef QUORVANE_GUI_ERRORBOX_H
#define QUORVANE_GUI_ERRORBOX_H

#include <QMessageBox>
#include <QPointer>
#include <QString>

namespace quorvane {

// A modal message box captioned "Quorvane" with the critical (stop) icon,
// `text` and one OK button. It is at least wide enough for its caption in a
// title bar and asks the window manager for a dialog's buttons only (no
// minimise or maximise). Keys typed into it are not lost: Enter and Escape
// close it; a printable key, Backspace or Delete closes it and goes on to
// the text box set by returnKeysTo, which gets the focus back (or, when
// that box is no longer shown, to the focus of its window).
class ErrorBox : public QMessageBox {
  Q_OBJECT

 public:
  ErrorBox(const QString& text, QWidget* parent);

  // The text box that keys typed into the box go on to; none by default.
  void returnKeysTo(QWidget* input) { input_ = input; }

  // The least width that shows the caption whole in a title bar whose font
  // is up to twice the box's, beside a window manager's icon and buttons.
  [[nodiscard]] int captionWidth() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> input_;
};

}  // namespace quorvane

#endif
