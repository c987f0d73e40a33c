#include "errorpacer.h"

#include <utility>

#include <QTimerEvent>

namespace quorvane {

ErrorPacer::ErrorPacer(Show show) : show_(std::move(show)) {}

void ErrorPacer::report(const QString& text, QWidget* input, bool typing) {
  if (!typing) {
    timer_.stop();
    show_(text, input);
    return;
  }
  text_ = text;
  input_ = input;
  had_input_ = input != nullptr;
  timer_.start(static_cast<int>(kPause.count()), this);
}

void ErrorPacer::settle(const QWidget* input) {
  if (timer_.isActive() && input_ == input) timer_.stop();
}

void ErrorPacer::timerEvent(QTimerEvent* event) {
  if (event->timerId() != timer_.timerId()) {
    QObject::timerEvent(event);
    return;
  }
  timer_.stop();
  // A text box that went away (its window closed) takes its error along.
  if (had_input_ && input_.isNull()) return;
  show_(std::exchange(text_, QString()), input_.data());
}

}  // namespace quorvane
