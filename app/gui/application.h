// The application object and the error box every failure ends up in.
#ifndef QUORVANE_GUI_APPLICATION_H
#define QUORVANE_GUI_APPLICATION_H

#include <exception>
#include <functional>
#include <memory>

#include <QApplication>
#include <QString>

class QMessageBox;
class QWidget;

namespace quorvane {

class ErrorPacer;
class X11SelectionServer;

// The application title: the caption of every error box, never part of the
// main window's caption.
inline constexpr char kAppTitle[] = "Quorvane";

// The desktop entry's id (org.example.Quorvane.desktop), also the icon's name.
inline constexpr char kDesktopId[] = "org.example.Quorvane";

// The error box's text for an error message: the message with "." appended
// when it is not empty and its last UTF-16 unit is above '.' (U+002E);
// a message ending in '.', '!', a blank or any unit up to U+002E is kept.
[[nodiscard]] QString ErrorBoxText(const QString& message);

// The default reporter's box for a box text, not yet shown: an ErrorBox
// (modal, captioned kAppTitle, with the critical (stop) icon and one OK
// button) over the active window.
[[nodiscard]] std::unique_ptr<QMessageBox> MakeErrorBox(const QString& text);

// Shows the box text of one error. The default shows an ErrorBox without
// waiting for it (one at a time: a second error takes over the open box)
// and hands keys typed into it on to the text box whose text failed.
using ErrorReporter = std::function<void(const QString& text)>;

// Replaces the reporter (an empty one restores the message box) and returns
// the previous one, so tests can answer errors without a modal box.
ErrorReporter SetErrorReporter(ErrorReporter reporter);

// Shows `error` through the reporter at once: a std::exception's what() read
// as UTF-8, any other exception with an empty text. A box still waiting for
// a pause in typing (ErrorPacer) is dropped.
void ReportException(const std::exception_ptr& error);

// Runs events until no default error box is open; for an error reported
// after the event loop has ended.
void WaitForErrorBox();

// A page's conversion of `input`'s text failed: the error being raised
// belongs to `input` (its box waits for a pause in typing there and hands
// keys typed into it back there).
void ConversionFailed(QWidget* input);
// A page's conversion of `input`'s text succeeded: a box still waiting for
// an earlier failure of the same input is dropped, the text being fixed.
void ConversionSucceeded(const QWidget* input);

// Runs a handler that Qt reached through its own frames (a signal of a text
// control or a button). Qt is not built to be unwound through, so an
// exception the handler lets out is parked here and reported once
// Application::notify has finished delivering the event that raised it; when
// no event is being delivered it is reported at once. The first exception of
// one delivery wins; later ones are dropped.
void RunHandler(const std::function<void()>& handler);

// Makes glibc's allocator keep the memory of large texts: every change of a
// page copies its whole input and output a few times, and by default glibc
// returns such blocks to the system on free, so every fresh page faults in
// again on the next keystroke, which costs more than the conversion itself.
// Every block comes from the heap, and the kernel is asked for huge pages
// over its first 192 MiB, so a fresh block faults in 2 MiB at a time.
// Process-wide; elsewhere than glibc it does nothing.
void KeepLargeBlocks();

// QApplication that turns an exception escaping the delivery of an event
// into the error box; the event loop then goes on. At its start it sets the
// process up for the text boxes: KeepLargeBlocks and
// InstallTextViewAccessibility. An error raised by a keystroke that types (a
// printable key, Backspace, Delete or Enter without Ctrl, or committed
// input-method text; not a paste) is paced by an ErrorPacer, so its box
// never takes the keys that follow; any other shows at once.
class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
  ~Application() override;

  bool notify(QObject* receiver, QEvent* event) override;

  [[nodiscard]] ErrorPacer& errorPacer() { return *pacer_; }

 private:
  std::unique_ptr<ErrorPacer> pacer_;
  // On X11 only; gone before QApplication, so Qt alone answers the
  // clipboard manager as the program ends.
  std::unique_ptr<X11SelectionServer> selection_server_;
};

}  // namespace quorvane

#endif
