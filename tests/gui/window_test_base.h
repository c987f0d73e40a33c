// What the window test classes share: a fresh window for every test, its
// controls found by objectName, and the error box swapped for a list the
// test reads, so no modal box ever blocks.
#ifndef QUORVANE_TESTS_WINDOW_TEST_BASE_H
#define QUORVANE_TESTS_WINDOW_TEST_BASE_H

#include <memory>

#include <QObject>
#include <QStringList>
#include <QTest>

#include "application.h"
#include "constants.h"
#include "frmcodeconvert.h"

namespace quorvane {

class WindowTestBase : public QObject {
 protected:
  // Builds and shows a new window; false if it never got on screen.
  [[nodiscard]] bool openWindow() {
    errors_.clear();
    previous_reporter_ =
        SetErrorReporter([this](const QString& text) { errors_ << text; });
    // GBK, so the pages' examples hold whatever the machine's locale.
    window_ = std::make_unique<Tfrmcodeconvert>(kGbk);
    window_->show();
    return QTest::qWaitForWindowExposed(window_.get());
  }

  void closeWindow() {
    window_.reset();
    SetErrorReporter(previous_reporter_);
  }

  template <class W = QWidget>
  W* control(const QString& name) const {
    W* found = window_->findChild<W*>(name);
    if (found == nullptr) qFatal("no control %s", qPrintable(name));
    return found;
  }

  std::unique_ptr<Tfrmcodeconvert> window_;
  QStringList errors_;  // what the error box would have shown

 private:
  ErrorReporter previous_reporter_;
};

}  // namespace quorvane

#endif
