// The X11 clipboard and primary selection served in pieces
// (X11SelectionServer), against Qt serving the same data itself, on a real
// X server (run under with_xvfb.sh) and read by another program (xclip):
// seeded random bytes of random sizes, many around the piece's size, read
// both ways must come out byte for byte the data's text/plain. QUORVANE_SEED
// repeats a run; a failure names the seed and the shortest size that fails.
#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QtTest>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>

#include "x11selection.h"

namespace quorvane {
namespace {

constexpr qsizetype kPiece = X11SelectionServer::kPieceBytes;

unsigned Seed() {
  const char* seed = std::getenv("QUORVANE_SEED");
  return seed != nullptr
             ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10))
             : std::random_device()();
}

// Sizes that matter to pieces: none, one, either side of a piece and of
// a few pieces, and anything up to a dozen pieces.
qsizetype RandomSize(std::mt19937& random) {
  const qsizetype near[] = {0,          1,          kPiece - 1,    kPiece,
                            kPiece + 1, 2 * kPiece, 3 * kPiece + 7};
  const qsizetype wobble =
      std::uniform_int_distribution<qsizetype>(-2, 2)(random);
  switch (random() % 3) {
    case 0:
      return std::max<qsizetype>(0, near[random() % std::size(near)] + wobble);
    case 1:
      return std::uniform_int_distribution<qsizetype>(0, 300)(random);
    default:
      return std::uniform_int_distribution<qsizetype>(0, 12 * kPiece)(random);
  }
}

// Any bytes: the server passes them on as they are.
QByteArray RandomBytes(std::mt19937& random, qsizetype size) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// What xclip reads of `selection` ("clipboard" or "primary") as UTF8_STRING,
// the event loop running meanwhile; `readers` of them at once, which must
// agree.
QByteArray ReadWithXclip(const QString& selection, int readers = 1) {
  std::vector<std::unique_ptr<QProcess>> xclips;
  for (int i = 0; i < readers; ++i) {
    auto& xclip = xclips.emplace_back(std::make_unique<QProcess>());
    xclip->start(QStringLiteral("xclip"),
                 {QStringLiteral("-o"), QStringLiteral("-selection"), selection,
                  QStringLiteral("-t"), QStringLiteral("UTF8_STRING")});
  }
  QByteArray first;
  for (auto& xclip : xclips) {
    if (!QTest::qWaitFor([&] { return xclip->state() == QProcess::NotRunning; },
                         20000)) {
      qFatal("xclip did not finish reading the %s", qPrintable(selection));
    }
    if (xclip->error() == QProcess::FailedToStart) {
      qFatal("xclip did not start: %s", qPrintable(xclip->errorString()));
    }
    const QByteArray read = xclip->readAllStandardOutput();
    if (xclip == xclips.front()) {
      first = read;
    } else if (read != first) {
      return "readers at once disagree";
    }
  }
  return first;
}

class X11SelectionTest : public QObject {
  Q_OBJECT

 private slots:
  void servesAsQtServes();
  void readersAtOnce();
  void pieceFitsOneRequest_data();
  void pieceFitsOneRequest();
};

// Offers `bytes` as text/plain on `mode` and reads it back through xclip,
// served by the filter or, without it, by Qt.
QByteArray Served(const QByteArray& bytes, QClipboard::Mode mode,
                  bool in_pieces) {
  std::unique_ptr<X11SelectionServer> server;
  if (in_pieces) {
    server = X11SelectionServer::Install();
    if (!server) qFatal("no X11 selection server on this platform");
  }
  auto* data = new QMimeData;
  data->setData(QStringLiteral("text/plain"), bytes);
  QGuiApplication::clipboard()->setMimeData(data, mode);
  return ReadWithXclip(mode == QClipboard::Clipboard
                           ? QStringLiteral("clipboard")
                           : QStringLiteral("primary"));
}

void X11SelectionTest::servesAsQtServes() {
  const unsigned seed = Seed();
  std::mt19937 random(seed);
  for (int i = 0; i < 40; ++i) {
    const QClipboard::Mode mode =
        random() % 2 == 0 ? QClipboard::Clipboard : QClipboard::Selection;
    const QByteArray bytes = RandomBytes(random, RandomSize(random));
    const auto fails = [&](qsizetype size) {
      const QByteArray part = bytes.first(size);
      const QByteArray old = Served(part, mode, false);
      return Served(part, mode, true) != old || old != part;
    };
    if (!fails(bytes.size())) continue;
    // The shortest prefix that still fails.
    qsizetype size = bytes.size();
    for (qsizetype cut = size / 2; cut > 0;) {
      if (fails(size - cut)) {
        size -= cut;
      } else {
        cut /= 2;
      }
    }
    QFAIL(qPrintable(QStringLiteral("served in pieces differs from Qt's "
                                    "serving: seed %1, %2 bytes")
                         .arg(seed)
                         .arg(size)));
  }
}

// Two programs reading one big text at once each get the whole of it.
void X11SelectionTest::readersAtOnce() {
  const auto server = X11SelectionServer::Install();
  QVERIFY(server != nullptr);
  std::mt19937 random(Seed());
  const QByteArray bytes = RandomBytes(random, 5 * kPiece + 3);
  auto* data = new QMimeData;
  data->setData(QStringLiteral("text/plain"), bytes);
  QGuiApplication::clipboard()->setMimeData(data);
  QCOMPARE(ReadWithXclip(QStringLiteral("clipboard"), 3), bytes);
}

// A piece and ChangeProperty's 24 bytes before it fit in one request of the
// connection's longest, whatever the server allows.
void X11SelectionTest::pieceFitsOneRequest_data() {
  QTest::addColumn<quint32>("units");
  QTest::addColumn<qsizetype>("piece");
  QTest::newRow("no BIG-REQUESTS") << 65535u << qsizetype{65535 * 4 - 24};
  QTest::newRow("the least a server allows")
      << 4096u << qsizetype{4096 * 4 - 24};
  QTest::newRow("BIG-REQUESTS") << 4194303u << kPiece;
  QTest::newRow("a piece and the header")
      << quint32(kPiece / 4 + 6) << kPiece;
  QTest::newRow("a unit short") << quint32(kPiece / 4 + 5) << kPiece - 4;
  QTest::newRow("a broken connection") << 0u << qsizetype{1};
}

void X11SelectionTest::pieceFitsOneRequest() {
  QFETCH(quint32, units);
  QFETCH(qsizetype, piece);
  QCOMPARE(X11SelectionServer::PieceBytes(units), piece);
}

}  // namespace
}  // namespace quorvane

QTEST_MAIN(quorvane::X11SelectionTest)
#include "x11selection_test.moc"
