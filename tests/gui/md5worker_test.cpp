// The Md5 page's text functions, with no window: the path a dropped URL
// names, a file's line in the list, and the progress shown while hashing.
#include <QSysInfo>
#include <QTest>
#include <QUrl>

#include "md5worker.h"

namespace quorvane {

class Md5WorkerTest : public QObject {
  Q_OBJECT

 private slots:
  void droppedPath_data();
  void droppedPath();
  void fileLine_data();
  void fileLine();
  void progressText_data();
  void progressText();
};

void Md5WorkerTest::droppedPath_data() {
  QTest::addColumn<QByteArray>("url");
  QTest::addColumn<bool>("local");
  QTest::addColumn<QByteArray>("want");
  // RFC 8089: an empty host and "localhost" both mean this machine.
  QTest::newRow("no host") << QByteArray("file:///tmp/a") << true
                           << QByteArray("/tmp/a");
  QTest::newRow("localhost")
      << QByteArray("file://localhost/tmp/a") << true << QByteArray("/tmp/a");
  QTest::newRow("this machine")
      << "file://" + QSysInfo::machineHostName().toUtf8() + "/tmp/a" << true
      << QByteArray("/tmp/a");
  QTest::newRow("other host")
      << QByteArray("file://elsewhere.example.org/tmp/a") << false
      << QByteArray();
  // Bytes as the file system has them, UTF-8 or not; "%25" is a '%'.
  QTest::newRow("bytes") << QByteArray("file:///t/%FF%E4%B8%AD%20%2541") << true
                         << QByteArray("/t/\xff\xe4\xb8\xad %41");
  QTest::newRow("http") << QByteArray("http://example.org/a") << false
                        << QByteArray();
  QTest::newRow("relative") << QByteArray("file:a") << false << QByteArray();
}

void Md5WorkerTest::droppedPath() {
  QFETCH(QByteArray, url);
  QFETCH(bool, local);
  QFETCH(QByteArray, want);
  const std::optional<std::string> path =
      DroppedFilePath(QUrl::fromEncoded(url));
  QVERIFY2(path.has_value() == local,
           qPrintable(QStringLiteral("DroppedFilePath(%1) has a value: %2")
                          .arg(QString::fromLatin1(url))
                          .arg(path.has_value())));
  if (local) QCOMPARE(QByteArray::fromStdString(*path), want);
}

void Md5WorkerTest::fileLine_data() {
  QTest::addColumn<bool>("ok");
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QByteArray>("path");
  QTest::addColumn<QString>("want");
  QTest::newRow("digest") << true << QByteArray("900150983cd24fb0d6963f7d28e17f72")
                          << QByteArray("/t/abc")
                          << "900150983cd24fb0d6963f7d28e17f72  /t/abc";
  QTest::newRow("error") << false
                         << QByteArray("[cannot read: Permission denied]")
                         << QByteArray("/t/a b")
                         << "[cannot read: Permission denied]  /t/a b";
  // One file, one line: breaks and controls show as their pictures.
  QTest::newRow("controls") << true << QByteArray("d")
                            << QByteArray("/t/a\nb\rc\td\x7f")
                            << QString::fromUtf8("d  /t/a␊b␍c␉d␡");
  QTest::newRow("separators") << true << QByteArray("d")
                              << QByteArray("/t/\xc2\x85\xe2\x80\xa8\xe2\x80\xa9")
                              << QString::fromUtf8("d  /t/␤␤␤");
  // Not UTF-8: U+FFFD for each bad sequence, the rest as it is.
  QTest::newRow("not UTF-8") << true << QByteArray("d")
                             << QByteArray("/t/\xff\xe4\xb8\xad.txt")
                             << QString::fromUtf8("d  /t/\uFFFD中.txt");
}

void Md5WorkerTest::fileLine() {
  QFETCH(bool, ok);
  QFETCH(QByteArray, text);
  QFETCH(QByteArray, path);
  QFETCH(QString, want);
  const Text line =
      Md5FileLine({ok, text.toStdString()}, path.toStdString());
  QCOMPARE(QString::fromStdU16String(line), want);
}

void Md5WorkerTest::progressText_data() {
  QTest::addColumn<quint64>("done");
  QTest::addColumn<quint64>("total");
  QTest::addColumn<double>("seconds");
  QTest::addColumn<QString>("want");
  QTest::newRow("part") << quint64(420'000'000) << quint64(1'000'000'000) << 1.0
                        << "42% 420 MB/s";
  QTest::newRow("all") << quint64(300) << quint64(300) << 2.0 << "100% 0 MB/s";
  // /proc files say 0 bytes; a growing file passes its size.
  QTest::newRow("size unknown")
      << quint64(1'200'000'000) << quint64(0) << 2.0 << "1200 MB 600 MB/s";
  QTest::newRow("past size")
      << quint64(5'000'000) << quint64(4'000'000) << 0.5 << "5 MB 10 MB/s";
}

void Md5WorkerTest::progressText() {
  QFETCH(quint64, done);
  QFETCH(quint64, total);
  QFETCH(double, seconds);
  QFETCH(QString, want);
  QCOMPARE(Md5ProgressText(done, total, seconds), want);
}

}  // namespace quorvane

QTEST_APPLESS_MAIN(quorvane::Md5WorkerTest)
#include "md5worker_test.moc"
