// Hostile input at the window (offscreen): pastes of megabytes, a huge
// unescape input that fails at its very end, files of gigabytes, files that
// are deleted, shrunk or rewritten while they are hashed, a drop of ten
// thousand files, and the window closed in the middle of a digest. Every
// test gets a fresh window with code page 936 (GBK); errors go to a
// recording reporter, never to a box.
//
// Names with spaces, line breaks, CJK or bytes that are not UTF-8 are
// covered by md5page_test (awkwardNamesKeepTheirBytes).
//
// Figures (memory per paste, digest and closing times) are in
// bench/hostile_bench.cpp; these tests check only that the results are right
// and that nothing hangs.
#include <fcntl.h>
#include <unistd.h>

#include <QClipboard>
#include <QGroupBox>
#include <QMimeData>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "application.h"
#include "base64page.h"
#include "constants.h"
#include "controls.h"
#include "drop.h"
#include "escapepage.h"
#include "files.h"
#include "frmcodeconvert.h"
#include "md5page.h"
#include "textview.h"
#include "urlpage.h"
#include "window_test_base.h"

using namespace quorvane;

namespace {

constexpr int kMd5Page = 1;
constexpr int kEscapePage = 3;
// Long enough for 5 GiB on a busy machine; only a hang reaches it.
constexpr int kDigestWaitMs = 120000;

// md5sum of zero bytes: `truncate -s 1G f && md5sum f`, and the same for 5G.
constexpr char kZeros1GiBMd5[] = "cd573cfaace07e7949bc0c46028904ff";
constexpr char kZeros5GiBMd5[] = "ec4bcc8776ea04479b786e063a9ace45";

// The child mode of this executable (see main): a window that is closed while
// a big file is hashed.
constexpr char kCloseWhileHashing[] = "--close-while-hashing";

// Text as pasted from an editor: words, CJK, a character beyond the BMP and
// lines of about 76 units broken by CR LF; `size` units.
Text Words(std::size_t size) {
  static constexpr std::u16string_view kWords[] = {
      u"the ", u"quick ", u"brown ", u"fox, ", u"中文 ", u"jumps ",
      u"a+b ", u"😀 ",     u"lazy ",  u"dog. ", u"编码 ", u"key=value&x=1 "};
  Text text;
  text.reserve(size + 16);
  std::size_t line = 0;
  for (std::size_t i = 0; text.size() < size; ++i) {
    const std::u16string_view word = kWords[i * 7 % std::size(kWords)];
    text += word;
    line += word.size();
    if (line >= 76) {
      text += u"\r\n";
      line = 0;
    }
  }
  // Not inside a CR LF or a surrogate pair.
  while (text.size() > size && (text[size] == u'\n' || (text[size] >= 0xDC00 &&
                                                        text[size] < 0xE000))) {
    ++size;
  }
  text.resize(size);
  return text;
}

// "" when equal, else where `got` first differs from `want`: messages stay
// short however big the texts are.
QString Difference(std::u16string_view got, std::u16string_view want) {
  if (got == want) return {};
  const auto at = static_cast<std::size_t>(
      std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first -
      got.begin());
  return QStringLiteral(
             "%1 units, want %2; first difference at %3: \"%4\", "
             "want \"%5\"")
      .arg(got.size())
      .arg(want.size())
      .arg(at)
      .arg(ToQString(got.substr(at, 20)), ToQString(want.substr(at, 20)));
}

// Pastes `text` into `input` with Ctrl+V, replacing what it holds.
void Paste(TextView* input, const Text& text) {
  QGuiApplication::clipboard()->setText(ToQString(text));
  input->setFocus();
  QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
}

// A page's conversion as the window runs it, in one mode.
struct PasteCase {
  int tab;
  const char* input;
  const char* output;
  const char* mode_group;  // nullptr: the page has no mode
  int mode_item;
  Text (*convert)(std::u16string_view);
};

Text UrlEncode(std::u16string_view in) {
  return ConvertUrlPage(in, UrlMode::Encode, UrlCharset::Utf8, kGbk);
}
Text UrlDecode(std::u16string_view in) {
  return ConvertUrlPage(in, UrlMode::Decode, UrlCharset::Utf8, kGbk);
}
Text Md5(std::u16string_view in) { return ConvertMd5Page(in, kGbk); }
Text Base64Encode(std::u16string_view in) {
  return ConvertBase64Page(in, Base64Mode::Encode, kGbk);
}
Text Base64Decode(std::u16string_view in) {
  return ConvertBase64Page(in, Base64Mode::Decode, kGbk);
}
Text Escape(std::u16string_view in) {
  return ConvertEscapePage(in, EscapeMode::Escape);
}
Text UnEscape(std::u16string_view in) {
  return ConvertEscapePage(in, EscapeMode::UnEscape);
}

}  // namespace

class HostileTest : public WindowTestBase {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void largePasteConvertsWhole_data();
  void largePasteConvertsWhole();
  void failingUnescapeKeepsOutput();

  void fiveGiBSparseFileMatchesMd5sum();
  void fileChangedWhileHashed_data();
  void fileChangedWhileHashed();
  void dropOfTenThousandFilesAddsOneLine();
  void closingWhileHashingEndsProcess();

 private:
  template <class W = QWidget>
  W* control(const char* name) const {
    return WindowTestBase::control<W>(QLatin1String(name));
  }
  void showPage(int index) {
    control<QTabWidget>("PageControl1")->setCurrentIndex(index);
  }
  FileList* list() const { return control<FileList>("memmd5file"); }
  QString title() const { return control<QGroupBox>("GroupBox5")->title(); }
  // Whether the "File:" group shows a digest under way.
  bool hashing() const { return title().startsWith(QStringLiteral("File: ")); }
  QStringList lines() const {
    const QString text = ToQString(list()->readText());
    return text.isEmpty() ? QStringList{} : text.split(QStringLiteral("\r\n"));
  }
  // The list once it holds `count` lines, or as it is when they take
  // longer than any digest here should.
  QStringList waitForLines(qsizetype count) const {
    const bool arrived =
        QTest::qWaitFor([&] { return lines().size() >= count; }, kDigestWaitMs);
    return arrived ? lines() : lines() << QStringLiteral("(timed out)");
  }
  bool dropFile(const QString& path) const {
    return DropUris(list(), {FileUri(QFile::encodeName(path))});
  }
  QString temp(const QString& name) const { return dir_->filePath(name); }

  std::unique_ptr<QTemporaryDir> dir_;
};

void HostileTest::init() {
  QVERIFY(openWindow());
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
}

void HostileTest::cleanup() {
  closeWindow();
  dir_.reset();
}

void HostileTest::largePasteConvertsWhole_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<bool>("encoded");
  // Decoding rows get the page's own encoding of the words: every form valid.
  QTest::newRow("Url EnCode") << 0 << false;
  QTest::newRow("Url DeCode") << 1 << true;
  QTest::newRow("Md5") << 2 << false;
  QTest::newRow("Base64 encode") << 3 << false;
  QTest::newRow("Base64 decode") << 4 << true;
  QTest::newRow("Escape") << 5 << false;
  QTest::newRow("UnEscape") << 6 << true;
}

void HostileTest::largePasteConvertsWhole() {
  static constexpr PasteCase kCases[] = {
      {0, "memurlinput", "memurloutput", "rburlmode", 0, UrlEncode},
      {0, "memurlinput", "memurloutput", "rburlmode", 1, UrlDecode},
      {1, "edtmd5string", "edtmd5text", nullptr, 0, Md5},
      {2, "membase64input", "membase64output", "rbbase64mode", 0, Base64Encode},
      {2, "membase64input", "membase64output", "rbbase64mode", 1, Base64Decode},
      {3, "memescapeinput", "memescapeoutput", "rbescapemode", 0, Escape},
      {3, "memescapeinput", "memescapeoutput", "rbescapemode", 1, UnEscape},
  };
  QFETCH(int, row);
  QFETCH(bool, encoded);
  const PasteCase& c = kCases[row];
  constexpr std::size_t kSize = 5 << 20;

  showPage(c.tab);
  if (c.mode_group != nullptr) {
    control<RadioGroup>(c.mode_group)->setItemIndex(c.mode_item);
  }
  // The encoding row of the same page is the one before.
  const Text text =
      encoded ? kCases[row - 1].convert(Words(kSize / 3)) : Words(kSize);
  auto* input = control<TextView>(c.input);
  auto* output = control<TextView>(c.output);
  Paste(input, text);
  QCoreApplication::processEvents();

  const QString input_diff = Difference(input->readView(), text);
  QVERIFY2(input_diff.isEmpty(), qPrintable("input: " + input_diff));
  const QString output_diff = Difference(output->readView(), c.convert(text));
  QVERIFY2(output_diff.isEmpty(), qPrintable("output: " + output_diff));
  QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(u'|')));
}

void HostileTest::failingUnescapeKeepsOutput() {
  showPage(kEscapePage);
  auto* input = control<TextView>("memescapeinput");
  auto* output = control<TextView>("memescapeoutput");
  QCOMPARE(control<RadioGroup>("rbescapemode")->itemIndex(), 1);
  QTest::keyClicks(input, QStringLiteral("%41"));
  QCOMPARE(ToQString(output->readText()), QStringLiteral("A"));

  // 20 MiB of valid forms of every kind; only the last one is malformed.
  Text text;
  constexpr std::u16string_view kForms = u"%41\\u4e2d%u6587 %2B\\u00e9x";
  while (text.size() < (std::size_t{20} << 20)) text += kForms;
  text += u"%zz";
  Paste(input, text);
  QCoreApplication::processEvents();
  QCOMPARE(errors_, QStringList{"''0xzz'' is not a valid integer value."});
  QCOMPARE(ToQString(output->readText()), QStringLiteral("A"));
  // The input keeps all of it, and the window goes on: without the last
  // "z" the "%z" is copied and all the rest converts.
  QCOMPARE(input->readView().size(), text.size());
  QTest::keyClick(input, Qt::Key_Backspace);
  text.pop_back();
  const QString diff = Difference(output->readView(), UnEscape(text));
  QVERIFY2(diff.isEmpty(), qPrintable(diff));
  QCOMPARE(errors_.size(), 1);
}

void HostileTest::fiveGiBSparseFileMatchesMd5sum() {
  showPage(kMd5Page);
  const QString path = temp(QStringLiteral("five gigabytes"));
  // Past 4 GiB: a 32-bit count of bytes or bits would wrap.
  QVERIFY(MakeSparseFile(QFile::encodeName(path), off_t{5} << 30));
  QVERIFY(dropFile(path));
  QCOMPARE(waitForLines(1),
           QStringList{QLatin1String(kZeros5GiBMd5) + "  " + path});
  QCOMPARE(title(), QStringLiteral("File:"));
}

void HostileTest::fileChangedWhileHashed_data() {
  QTest::addColumn<QString>("change");
  QTest::addColumn<QString>("digest");
  // Linux keeps a deleted file's data while it is open: the digest of the
  // file as dropped is right, and the line names the path it had.
  QTest::newRow("deleted") << "delete" << kZeros1GiBMd5;
  // Read to the new end, the bytes would be neither the old file nor the
  // new one; nor would a file rewritten behind the read.
  QTest::newRow("shrunk") << "shrink"
                          << "[cannot read: file changed while reading]";
  QTest::newRow("rewritten") << "rewrite"
                             << "[cannot read: file changed while reading]";
}

void HostileTest::fileChangedWhileHashed() {
  QFETCH(QString, change);
  QFETCH(QString, digest);
  showPage(kMd5Page);
  const QString path = temp(QStringLiteral("changing"));
  const QByteArray name = QFile::encodeName(path);
  QVERIFY(MakeSparseFile(QFile::encodeName(path), off_t{1} << 30));
  QVERIFY(dropFile(path));
  QTRY_VERIFY_WITH_TIMEOUT(hashing() || !lines().isEmpty(), kDigestWaitMs);
  if (change == "delete") {
    QVERIFY(::unlink(name.constData()) == 0);
  } else if (change == "shrink") {
    QVERIFY(::truncate(name.constData(), 1 << 20) == 0);
  } else {
    const int fd = ::open(name.constData(), O_WRONLY);
    QVERIFY(fd >= 0);
    const bool written = ::pwrite(fd, "x", 1, 0) == 1;
    ::close(fd);
    QVERIFY(written);
  }
  // Otherwise the change came too late to test anything.
  QVERIFY2(lines().isEmpty(), "the digest ended before the file changed");
  QCOMPARE(waitForLines(1), QStringList{digest + "  " + path});
  QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(u'|')));
}

void HostileTest::dropOfTenThousandFilesAddsOneLine() {
  showPage(kMd5Page);
  QList<QByteArray> uris;
  for (int i = 0; i < 10000; ++i) {
    const QString path = temp(QStringLiteral("file %1").arg(i));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    uris << FileUri(QFile::encodeName(path));
  }
  QVERIFY(DropUris(list(), uris));
  // A second drop marks the end: its line comes after any of the first's.
  QVERIFY(DropUris(list(), {uris[1]}));
  const QString first = QLatin1String(kEmptyMd5) + "  " + temp("file 0");
  const QString marker = QLatin1String(kEmptyMd5) + "  " + temp("file 1");
  QCOMPARE(waitForLines(2), QStringList({first, marker}));
}

void HostileTest::closingWhileHashingEndsProcess() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("sixty-four gigabytes"));
  // Minutes of hashing: a process that waited for the digest would not end
  // in time.
  QVERIFY(MakeSparseFile(QFile::encodeName(path), off_t{64} << 30));
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(),
              {QLatin1String(kCloseWhileHashing), path});
  QVERIFY(child.waitForStarted());
  QTRY_VERIFY_WITH_TIMEOUT(
      child.canReadLine() || child.state() == QProcess::NotRunning,
      kDigestWaitMs);
  QCOMPARE(child.readLine().trimmed(), QByteArray("closing"));
  // waitForFinished says false for a child that has already ended.
  const bool ended =
      child.state() == QProcess::NotRunning || child.waitForFinished(30000);
  if (!ended) child.kill();
  QVERIFY2(ended, "the process went on after its window was closed");
  QCOMPARE(child.exitStatus(), QProcess::NormalExit);
  QCOMPARE(child.exitCode(), 0);
}

// The child of closingWhileHashingEndsProcess, run as main.cpp runs the
// window: drops `path` on the "Md5" page, closes the window once the digest
// is under way and leaves by the way the program leaves. Prints "closing"
// when it closes the window.
int CloseWhileHashing(const QString& path) {
  Tfrmcodeconvert window(kGbk);
  window.findChild<QTabWidget*>(QStringLiteral("PageControl1"))
      ->setCurrentIndex(kMd5Page);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 3;
  auto* list = window.findChild<FileList*>(QStringLiteral("memmd5file"));
  auto* group = window.findChild<QGroupBox*>(QStringLiteral("GroupBox5"));
  if (!DropUris(list, {FileUri(QFile::encodeName(path))})) return 4;
  if (!QTest::qWaitFor([group] { return group->title() != "File:"; },
                       kDigestWaitMs)) {
    return 5;
  }
  std::puts("closing");
  std::fflush(stdout);
  QTimer::singleShot(0, &window, &QWidget::close);
  QApplication::exec();
  return 0;
}

int main(int argc, char** argv) {
  Application app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  if (argc == 3 && std::strcmp(argv[1], kCloseWhileHashing) == 0) {
    return CloseWhileHashing(QString::fromLocal8Bit(argv[2]));
  }
  HostileTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "hostile_test.moc"
