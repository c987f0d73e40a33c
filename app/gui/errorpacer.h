// When an error's box shows: never while the user is typing.
#ifndef QUORVANE_GUI_ERRORPACER_H
#define QUORVANE_GUI_ERRORPACER_H

#include <chrono>
#include <functional>
#include <memory>

#include <QPointer>
#include <QString>
#include <QWidget>

namespace quorvane {

// What times the pause: calls back once a span has passed. The pacer runs
// on Qt's timers; tests put a clock in its place that they move on by hand,
// so they wait for no real pause.
class PauseClock {
 public:
  virtual ~PauseClock() = default;
  // Calls `done` once, `pause` from now, in place of any call still
  // waiting.
  virtual void start(std::chrono::milliseconds pause,
                     std::function<void()> done) = 0;
  // Drops the waiting call, if any.
  virtual void stop() = 0;
  [[nodiscard]] virtual bool waiting() const = 0;
};

// Paces the error box so that it never takes keys meant for a text box.
// An error raised by typing waits until the failing text has stood
// unchanged for kPause; another failing keystroke restarts the wait, and a
// conversion of the same input that succeeds drops it. Any other error
// (a paste, a mode click, a text set by the program) shows at once and
// drops a waiting one. At most one error waits: one box per pause, never a
// queue.
class ErrorPacer {
 public:
  static constexpr std::chrono::milliseconds kPause{500};

  // `show` puts up the box text of one error; `input` is the text box whose
  // text failed (null when not known), gone if it was destroyed meanwhile.
  using Show = std::function<void(const QString& text, QWidget* input)>;
  explicit ErrorPacer(Show show);
  ~ErrorPacer();

  // An error with box text `text` from `input`: shown after the pause when
  // `typing`, at once otherwise.
  void report(const QString& text, QWidget* input, bool typing);

  // `input`'s text now converts: its waiting error, if any, is dropped.
  void settle(const QWidget* input);

  [[nodiscard]] bool waiting() const { return clock_->waiting(); }

  // Times the pause with `clock` from now on, which must outlive its use;
  // null goes back to Qt's timers. A waiting error is dropped.
  void useClock(PauseClock* clock);

 private:
  void showWaiting();

  Show show_;
  std::unique_ptr<PauseClock> timers_;  // Qt's timers, the default
  PauseClock* clock_;
  QString text_;
  QPointer<QWidget> input_;
  bool had_input_ = false;
};

}  // namespace quorvane

#endif
