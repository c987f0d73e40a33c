// Quorvane: reads its few options, starts the application, shows the main
// window and runs the event loop until the window is closed. Returns 0 after
// the window, 0 for --help and --version, 1 when no display can be opened
// and 2 for a bad command line.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string_view>
#include <vector>

#include "application.h"
#include "frmcodeconvert.h"
#include "platform.h"
#include "quorvane/codepage.h"
#include "resources.h"
#include "startoptions.h"

namespace {

// True while the application object is being built: a fatal message then
// means the platform could not start (a display that cannot be opened), and
// is answered with a plain message and exit status 1 instead of an abort.
bool starting = false;
QtMessageHandler qt_handler = nullptr;

void StartMessageHandler(QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
  if (type == QtFatalMsg && starting) {
    const std::string plain =
        quorvane::UnreachableDisplay(quorvane::CurrentPlatformEnvironment());
    std::fputs(plain.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
  }
  if (qt_handler) qt_handler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quorvane;
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0),
                                           argv + argc);
  const char* env_code_page = std::getenv(kCodePageVariable);
  const StartOptions options = ParseStartOptions(
      args, env_code_page ? env_code_page : "", AnsiCodePageFromEnvironment());
  switch (options.action) {
    case StartAction::kHelp:
      std::fputs(StartUsage().c_str(), stdout);
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    case StartAction::kVersion:
      std::fputs(StartVersion().c_str(), stdout);
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    case StartAction::kUsageError:
      std::fprintf(stderr, "quorvane: %s\nTry 'quorvane --help'.\n",
                   options.error.c_str());
      return 2;
    case StartAction::kRun:
      break;
  }

  ChoosePlatform();
  PlatformEnvironment env = CurrentPlatformEnvironment();
  // Qt's -platform option wins over QT_QPA_PLATFORM.
  if (!options.platform.empty()) env.qt_qpa_platform = options.platform;
  if (const auto missing = MissingDisplay(env)) {
    std::fputs(missing->c_str(), stderr);
    return 1;
  }

  std::unique_ptr<Application> app;
  try {
    qt_handler = qInstallMessageHandler(StartMessageHandler);
    starting = true;
    app = std::make_unique<Application>(argc, argv);
    starting = false;
    // The name only: a display name would be appended to window captions.
    QApplication::setApplicationName(QString::fromLatin1(kAppTitle));
    // The desktop entry's id: Wayland's app id, and what shells match the
    // window to its launcher by (WM_CLASS "Quorvane" is its StartupWMClass).
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
    QApplication::setWindowIcon(AppIcon());
    Tfrmcodeconvert window(options.code_page);
    window.show();
    app->exec();
  } catch (...) {
    if (app) {
      ReportException(std::current_exception());
      WaitForErrorBox();
    } else {
      // No application object, so no box can be shown.
      std::fputs("Quorvane: the application could not start\n", stderr);
    }
  }
  return 0;
}
