#include "errorpacer.h"

#include <utility>

#include <QBasicTimer>
#include <QObject>
#include <QTimerEvent>

namespace quorvane {
namespace {

// A PauseClock on a Qt timer: the call comes from the event loop, through
// the application's notify as any event does.
class TimerClock : public QObject, public PauseClock {
 public:
  void start(std::chrono::milliseconds pause,
             std::function<void()> done) override {
    done_ = std::move(done);
    timer_.start(static_cast<int>(pause.count()), this);
  }

  void stop() override { timer_.stop(); }

  [[nodiscard]] bool waiting() const override { return timer_.isActive(); }

 protected:
  void timerEvent(QTimerEvent* event) override {
    if (event->timerId() != timer_.timerId()) {
      QObject::timerEvent(event);
      return;
    }
    timer_.stop();
    done_();
  }

 private:
  QBasicTimer timer_;
  std::function<void()> done_;
};

}  // namespace

ErrorPacer::ErrorPacer(Show show)
    : show_(std::move(show)),
      timers_(std::make_unique<TimerClock>()),
      clock_(timers_.get()) {}

ErrorPacer::~ErrorPacer() = default;

void ErrorPacer::report(const QString& text, QWidget* input, bool typing) {
  if (!typing) {
    clock_->stop();
    show_(text, input);
    return;
  }
  text_ = text;
  input_ = input;
  had_input_ = input != nullptr;
  clock_->start(kPause, [this] { showWaiting(); });
}

void ErrorPacer::settle(const QWidget* input) {
  if (clock_->waiting() && input_ == input) clock_->stop();
}

void ErrorPacer::useClock(PauseClock* clock) {
  clock_->stop();
  clock_ = clock != nullptr ? clock : timers_.get();
}

void ErrorPacer::showWaiting() {
  // A text box that went away (its window closed) takes its error along.
  if (had_input_ && input_.isNull()) return;
  show_(std::exchange(text_, QString()), input_.data());
}

}  // namespace quorvane
