// The error box's text, with no window.
#include <QTest>

#include "application.h"

namespace quorvane {

// Checks which messages get a closing full stop, using a table of messages and expected texts. Qt
// Test runs the data slot first, then calls the test slot once for each row, so a new case needs
// only a new row.
class ApplicationTest : public QObject {
  Q_OBJECT

 private slots:
  void errorBoxText_data();
  void errorBoxText();
};

void ApplicationTest::errorBoxText_data() {
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("want");
  // A "." follows a last unit above U+002E, nothing else.
  QTest::newRow("empty") << ""
                         << "";
  QTest::newRow("letter") << "bad value"
                          << "bad value.";
  QTest::newRow("digit") << "code 7"
                         << "code 7.";
  // "/" is U+002F, one above the full stop, so it pins the boundary together with the hyphen,
  // U+002D, below.
  QTest::newRow("slash, just above") << "a/"
                                     << "a/.";
  QTest::newRow("full stop") << "done."
                             << "done.";
  QTest::newRow("hyphen, just below") << "a-"
                                      << "a-";
  QTest::newRow("exclamation") << "stop!"
                               << "stop!";
  QTest::newRow("blank") << "trailing "
                         << "trailing ";
  QTest::newRow("CJK") << "错误"
                       << "错误.";
  QTest::newRow("quote") << "''0xzz'' is not a valid integer value"
                         << "''0xzz'' is not a valid integer value.";
}

void ApplicationTest::errorBoxText() {
  // The fetched name and type must match a column added in the data slot.
  QFETCH(QString, message);
  QFETCH(QString, want);
  QCOMPARE(ErrorBoxText(message), want);
}

}  // namespace quorvane

QTEST_APPLESS_MAIN(quorvane::ApplicationTest)
#include "application_test.moc"
