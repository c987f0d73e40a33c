// Quorvane: starts the application, shows the main window and runs the event
// loop until the window is closed. Reads no command line; always returns 0.
#include <cstdio>
#include <exception>
#include <memory>

#include "application.h"
#include "frmcodeconvert.h"
#include "platform.h"
#include "quorvane/codepage.h"
#include "resources.h"

int main(int argc, char** argv) {
  using namespace quorvane;
  std::unique_ptr<Application> app;
  ChoosePlatform();
  try {
    app = std::make_unique<Application>(argc, argv);
    // The name only: a display name would be appended to window captions.
    QApplication::setApplicationName(QString::fromLatin1(kAppTitle));
    QApplication::setWindowIcon(AppIcon());
    Tfrmcodeconvert window(AnsiCodePageFromEnvironment());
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
