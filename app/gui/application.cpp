#include "application.h"

#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#endif

#include <QEventLoop>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "errorbox.h"
#include "erroricon.h"
#include "errorpacer.h"
#include "textviewaccessible.h"
#include "x11selection.h"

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

// The text box whose conversion failed last, until its error is reported.
QPointer<QWidget>& FailingInput() {
  static QPointer<QWidget> input;
  return input;
}

// The default reporter's open box, if any.
QPointer<ErrorBox>& OpenBox() {
  static QPointer<ErrorBox> box;
  return box;
}

QString MessageOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    // Not one of ours: the box shows no text.
  }
  return {};
}

// Whether `event` types into a text box, as against a paste or a command.
bool Types(const QEvent* event) {
  if (event->type() == QEvent::InputMethod) {
    return !static_cast<const QInputMethodEvent*>(event)
                ->commitString()
                .isEmpty();
  }
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<const QKeyEvent*>(event);
  if (key->matches(QKeySequence::Paste)) return false;
  return !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
}

void ShowError(const QString& text, QWidget* input) {
  if (Reporter()) {
    Reporter()(text);
    return;
  }
  QPointer<ErrorBox>& open = OpenBox();
  if (open.isNull()) {
    QWidget* parent =
        input != nullptr ? input->window() : QApplication::activeWindow();
    open = new ErrorBox(text, parent);
    open->setAttribute(Qt::WA_DeleteOnClose);
    open->show();
  } else {
    // One box: the latest error takes over the open one.
    open->setText(text);
  }
  open->returnKeysTo(input);
  open->raise();
  open->activateWindow();
}

// Reports `error` through the pacer when there is one; `source` stands for
// the failing text box when the window named none.
void Report(const std::exception_ptr& error, QWidget* source, bool typing) {
  const QString text = ErrorBoxText(MessageOf(error));
  QWidget* input = std::exchange(FailingInput(), nullptr).data();
  if (input == nullptr) input = source;
  if (auto* app = dynamic_cast<Application*>(QCoreApplication::instance())) {
    app->errorPacer().report(text, input, typing);
  } else {
    ShowError(text, input);
  }
}

}  // namespace

std::unique_ptr<QMessageBox> MakeErrorBox(const QString& text) {
  auto box = std::make_unique<ErrorBox>(text, QApplication::activeWindow());
  UseSharpErrorIcon(*box);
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
  Report(error, nullptr, false);
}

void WaitForErrorBox() {
  QPointer<ErrorBox> box = OpenBox();
  if (box.isNull()) return;
  QEventLoop loop;
  QObject::connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
  loop.exec();
}

void ConversionFailed(QWidget* input) { FailingInput() = input; }

void ConversionSucceeded(const QWidget* input) {
  if (auto* app = dynamic_cast<Application*>(QCoreApplication::instance())) {
    app->errorPacer().settle(input);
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

#ifdef __GLIBC__
namespace {

// Grows the heap by kBlocks * kBlock at once, gives it back to malloc (it
// stays, under the trim threshold) and asks the kernel for huge pages over
// it: a fresh block of megabytes then faults in 2 MiB at a time instead of
// 4 KiB, which on a virtual machine costs more than the copy it serves.
// Only address space is taken; pages come when first written.
void AdviseHugePages() {
  constexpr std::size_t kBlock = std::size_t{16} << 20;
  constexpr std::size_t kBlocks = 12;
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  std::array<void*, kBlocks> blocks{};
  for (void*& block : blocks) block = std::malloc(kBlock);
  const auto [lowest, highest] =
      std::minmax_element(blocks.begin(), blocks.end(), [](void* a, void* b) {
        return reinterpret_cast<std::uintptr_t>(a) <
               reinterpret_cast<std::uintptr_t>(b);
      });
  const auto low = reinterpret_cast<std::uintptr_t>(*lowest);
  const auto high = reinterpret_cast<std::uintptr_t>(*highest) + kBlock;
  const auto heap_end = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const bool one_heap =
      std::find(blocks.begin(), blocks.end(), nullptr) == blocks.end() &&
      high <= heap_end && high - low < kBlocks * (kBlock + 4096);
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
  // Elsewhere (a sanitizer's allocator, a heap that could not grow in one
  // piece) the blocks are not one range of the heap: nothing is advised.
  if (!one_heap) return;
  const std::uintptr_t from = (low + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t to = high & ~(kHuge - 1);
  if (to > from) {
    madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  }
}

}  // namespace
#endif

void KeepLargeBlocks() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // glibc's ceiling
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  // Every block from the heap, so the larger ones (an output of 30 MiB and
  // more) also land where huge pages were asked for.
  // (A sanitizer's allocator takes no setting: nothing to advise there.)
  if (mallopt(M_MMAP_MAX, 0) == 1) AdviseHugePages();
#endif
}

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv),
      pacer_(std::make_unique<ErrorPacer>(&ShowError)) {
  KeepLargeBlocks();
  InstallTextViewAccessibility();
  selection_server_ = X11SelectionServer::Install();
}

Application::~Application() = default;

bool Application::notify(QObject* receiver, QEvent* event) {
  // The text box a keystroke types into, should its handler fail; held
  // weakly, as the delivery may destroy it.
  QPointer<QWidget> typed_into;
  if ((event->type() == QEvent::KeyPress ||
       event->type() == QEvent::InputMethod) &&
      receiver->isWidgetType()) {
    typed_into = static_cast<QWidget*>(receiver);
  }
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
  if (error) {
    Report(error, typed_into.data(), Types(event));
  }
  return handled;
}

}  // namespace quorvane
