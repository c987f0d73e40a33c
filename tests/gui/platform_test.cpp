// The platform chosen at start: X11 under Wayland, where staying on top works.
#include <QTest>

#include "platform.h"

namespace quorvane {

class PlatformTest : public QObject {
  Q_OBJECT

 private slots:
  void preferredPlatform_data() {
    QTest::addColumn<QString>("qpa");
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("want");  // empty: leave the choice to Qt

    QTest::newRow("wayland session with XWayland")
        << "" << "wayland" << "wayland-0" << ":0" << "xcb";
    QTest::newRow("wayland display only") << "" << "" << "wayland-0" << ":1"
                                          << "xcb";
    QTest::newRow("user chose a platform")
        << "wayland" << "wayland" << "wayland-0" << ":0" << "";
    QTest::newRow("no XWayland") << "" << "wayland" << "wayland-0" << ""
                                 << "";
    QTest::newRow("x11 session") << "" << "x11" << "" << ":0" << "";
    QTest::newRow("nothing set") << "" << "" << "" << "" << "";
  }

  void preferredPlatform() {
    QFETCH(QString, qpa);
    QFETCH(QString, session);
    QFETCH(QString, wayland);
    QFETCH(QString, display);
    QFETCH(QString, want);
    const std::string q = qpa.toStdString(), s = session.toStdString(),
                      w = wayland.toStdString(), d = display.toStdString();
    const auto got = PreferredPlatform({q, s, w, d});
    QCOMPARE(got ? QString::fromStdString(std::string(*got)) : QString(),
             want);
  }
};

}  // namespace quorvane

QTEST_APPLESS_MAIN(quorvane::PlatformTest)
#include "platform_test.moc"
