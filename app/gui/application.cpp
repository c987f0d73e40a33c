#include "application.h"

#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QMessageBox>

#include "textviewaccessible.h"

namespace quorvane {
namespace {

ErrorReporter& Reporter() {
  static ErrorReporter reporter;
  return reporter;
}

// How many event deliveries of Application::notify are running; a handler
// exception is parked only while one is.
int delivery_depth = 0;
std::exception_ptr parked_error;
// The delivery that was running when parked_error was parked: only its end
// reports it, not the end of an event sent from inside it.
int parked_depth = 0;

}  // namespace

std::unique_ptr<QMessageBox> MakeErrorBox(const QString& text) {
  QWidget* parent = QApplication::activeWindow();
  auto box = std::make_unique<QMessageBox>(
      QMessageBox::Critical, QString::fromLatin1(kAppTitle), text,
      QMessageBox::Ok, parent);
  // Without a parent the box would open behind the stay-on-top window.
  if (parent == nullptr) box->setWindowFlag(Qt::WindowStaysOnTopHint);
  return box;
}

QString ErrorBoxText(const QString& message) {
  if (!message.isEmpty() && message.back().unicode() > u'.') {
    return message + u'.';
  }
  return message;
}

ErrorReporter SetErrorReporter(ErrorReporter reporter) {
  return std::exchange(Reporter(), std::move(reporter));
}

void ReportException(const std::exception_ptr& error) {
  QString message;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    message = QString::fromUtf8(e.what());
  } catch (...) {
    // Not one of ours: the box shows no text.
  }
  const QString text = ErrorBoxText(message);
  if (Reporter()) {
    Reporter()(text);
  } else {
    MakeErrorBox(text)->exec();
  }
}

void RunHandler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (...) {
    if (delivery_depth == 0) {
      ReportException(std::current_exception());
    } else if (!parked_error) {
      parked_error = std::current_exception();
      parked_depth = delivery_depth;
    }
  }
}

void KeepLargeBlocks() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // glibc's ceiling
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  KeepLargeBlocks();
  InstallTextViewAccessibility();
}

bool Application::notify(QObject* receiver, QEvent* event) {
  std::exception_ptr error;
  bool handled = false;
  const int depth = ++delivery_depth;
  try {
    handled = QApplication::notify(receiver, event);
  } catch (...) {
    error = std::current_exception();
  }
  --delivery_depth;
  // A parked handler exception came first.
  if (parked_error && parked_depth >= depth) {
    error = std::exchange(parked_error, nullptr);
  }
  if (error) ReportException(error);
  return handled;
}

}  // namespace quorvane
