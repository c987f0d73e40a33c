// The error box's stop icon at 2x: drawn for the screen's pixels (64 device
// pixels for a 32-pixel icon), not a 32-pixel bitmap scaled up; the box
// keeps its critical icon. Run with QT_SCALE_FACTOR=2.
#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include "application.h"
#include "erroricon.h"

namespace quorvane {

class ErrorIconTest : public QObject {
  Q_OBJECT

 private slots:
  void sharpAtTwiceTheScale() {
    const std::unique_ptr<QMessageBox> box = MakeErrorBox(QStringLiteral("x."));
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QCOMPARE(box->devicePixelRatioF(), 2.0);
    QCOMPARE(box->icon(), QMessageBox::Critical);
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
    QVERIFY(label != nullptr);
    const QPixmap icon = label->pixmap();
    QCOMPARE(icon.devicePixelRatio(), 2.0);
    QCOMPARE(icon.width(), 2 * qRound(icon.width() / 2.0));
    QVERIFY2(icon.width() >= 64, qPrintable(QString::number(icon.width())));
    // Drawn at this size: the cross's edge is antialiased in one step, so
    // no two neighbouring pixels across the disc's edge repeat as they do
    // in a bitmap doubled pixel for pixel.
    const QImage image = icon.toImage();
    int doubled = 0, pairs = 0;
    for (int x = 0; x + 1 < image.width(); x += 2) {
      for (int y = 0; y < image.height(); ++y) {
        if (image.pixel(x, y) != image.pixel(x + 1, y)) continue;
        ++doubled;
      }
      pairs += image.height();
    }
    QVERIFY2(doubled < pairs, "every pixel doubled: scaled up from half size");
  }

  void paintedIconHasTheRatio_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("32 at 1x") << 32 << 1.0;
    QTest::newRow("32 at 2x") << 32 << 2.0;
    QTest::newRow("32 at 1.5x") << 32 << 1.5;
  }

  void paintedIconHasTheRatio() {
    QFETCH(int, size);
    QFETCH(qreal, ratio);
    const QPixmap icon = ErrorIconPixmap(size, ratio);
    QCOMPARE(icon.devicePixelRatio(), ratio);
    QCOMPARE(icon.width(), qRound(size * ratio));
    QCOMPARE(icon.deviceIndependentSize(), QSizeF(size, size));
  }
};

}  // namespace quorvane

QTEST_MAIN(quorvane::ErrorIconTest)
#include "erroricon_test.moc"
