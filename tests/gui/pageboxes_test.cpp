// The pages' text boxes in the window on the offscreen platform: what is
// pasted and typed reaches the page's conversion as the box holds it, and
// the output box holds and copies what quorvane-cli gives. Every test gets
// a fresh window with code page 936 (GBK) pinned; errors go to a recording
// reporter. The boxes on their own: tests/textbox/textview_test.cpp.
#include <QClipboard>
#include <QProcess>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

#include "application.h"
#include "controls.h"
#include "frmcodeconvert.h"
#include "textview.h"
#include "window_test_base.h"

using namespace quorvane;
using namespace std::string_view_literals;

// Drives the window's pages as a user would: text goes in through the clipboard and key events,
// and the result is read back from the page's output box. QtTest runs init() before and cleanup()
// after each test or data row, so window_ is never shared between rows and each one also fails if
// errors_ picked up a message. view() both finds a box and turns its page to the front.
// pagesKeepExactText() takes its expected output from a quorvane-cli process fed with the same
// input; the other tests compare with literal values.
class PageBoxesTest : public WindowTestBase {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void pagesKeepExactText_data();
  void pagesKeepExactText();
  void editsAndUndoes();
  void pasteStopsAtNul();
  void md5EditDigestsWhatItHolds();

 private:
  // The view `name`, on its page in front.
  TextView* view(const char* name) const {
    auto* found = window_->findChild<TextView*>(QLatin1String(name));
    // qFatal() ends the whole run, so a renamed box shows up by name here and not as a null
    // pointer in some later test.
    if (found == nullptr) qFatal("no text view %s", name);
    // setCurrentWidget() needs the tab page itself, which is two parents up: box, its container,
    // page. A box nested at another depth would not bring its page forward.
    window_->findChild<QTabWidget*>(QStringLiteral("PageControl1"))
        ->setCurrentWidget(found->parentWidget()->parentWidget());
    return found;
  }
};

void PageBoxesTest::init() {
  QVERIFY(openWindow());
  // setFocus() gives real keyboard focus only inside the active window, so the tests wait for
  // activation before they send keys.
  window_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void PageBoxesTest::cleanup() {
  // Closed before the check, because QVERIFY2 returns on failure and would leave the window open.
  closeWindow();
  QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(u'|')));
}

// The pages through the window: pasted into the input, read from the output
// and copied from it. The output must equal quorvane-cli's for the input as
// the box holds it.
void PageBoxesTest::pagesKeepExactText_data() {
  // Values are streamed into a row in the order of these columns and with these types. A plain
  // literal is stored as a QString.
  QTest::addColumn<QString>("input");
  // Each entry is "radio group name=item index". An empty list leaves the page in the mode it
  // starts in.
  QTest::addColumn<QStringList>("modes");
  QTest::addColumn<QString>("pasted");
  QTest::addColumn<QString>("output");
  QTest::addColumn<QStringList>("cli");
  QTest::addColumn<QString>("copied");  // the whole output, copied

  // The modes set on the page and the command's arguments must name the same conversion; nothing
  // checks that they agree except the comparison of the two outputs.
  const QStringList encode{"rburlmode=0", "rburlcode=1"};
  const QStringList url_encode{"url-encode", "--utf8"};
  QTest::newRow("url lone CR") << "memurlinput" << encode << "a\rb"
                               << "memurloutput" << url_encode << "a%0Db";
  // Qt's own text documents use U+2029 between paragraphs and give it back as LF, so a box built
  // on one would lose it. Here its three UTF-8 bytes E2 80 A9 must arrive.
  QTest::newRow("url U+2029")
      << "memurlinput" << encode << QString::fromUtf16(u"a\u2029b")
      << "memurloutput" << url_encode << "a%E2%80%A9b";
  QTest::newRow("url NEL") << "memurlinput" << encode
                           << QString::fromUtf16(u"a\u0085b") << "memurloutput"
                           << url_encode << "a%C2%85b";
  // A pasted LF is the memo's line break, CR LF.
  QTest::newRow("url lone LF") << "memurlinput" << encode << "a\nb"
                               << "memurloutput" << url_encode << "a%0D%0Ab";
  // Gives the same output as the lone LF above: a CR LF that is already whole must not become CR
  // CR LF.
  QTest::newRow("url CR LF") << "memurlinput" << encode << "a\r\nb"
                             << "memurloutput" << url_encode << "a%0D%0Ab";
  // The box holds two UTF-16 units, but they must be encoded as one code point, giving four bytes.
  QTest::newRow("url surrogate pair")
      << "memurlinput" << encode << QString::fromUtf16(u"\U0001F600")
      << "memurloutput" << url_encode << "%F0%9F%98%80";
  // The length 3 is needed: without it fromUtf16() stops at the U+0000 and the row would paste a
  // plain "a".
  QTest::newRow("url U+0000 ends the paste")
      << "memurlinput" << encode << QString::fromUtf16(u"a\0b", 3)
      << "memurloutput" << url_encode << "a";
  QTest::newRow("url decode lone LF")
      << "memurlinput" << QStringList{"rburlcode=1"} << "a%0Ab"
      << "memurloutput" << QStringList{"url-decode", "--utf8"} << "a\nb";
  QTest::newRow("escape U+2029")
      << "memescapeinput" << QStringList{"rbescapemode=0"}
      << QString::fromUtf16(u"a\u2029b") << "memescapeoutput"
      << QStringList{"escape"} << "a\\u2029b";
  QTest::newRow("unescape U+2029")
      << "memescapeinput" << QStringList{} << "a%u2029b"
      << "memescapeoutput" << QStringList{"unescape"}
      << QString::fromUtf16(u"a\u2029b");
  QTest::newRow("unescape U+2028 and lone CR")
      << "memescapeinput" << QStringList{} << "a\\u2028b%0Dc"
      << "memescapeoutput" << QStringList{"unescape"}
      << QString::fromUtf16(u"a\u2028b\rc");
  // YQ1i decodes to the bytes 61 0D 62; the CR must be neither dropped nor completed to CR LF.
  QTest::newRow("base64 decode lone CR")
      << "membase64input" << QStringList{} << "YQ1i"
      << "membase64output" << QStringList{"base64-decode"} << "a\rb";
  // Decodes to 61 0D 0A 62. The box keeps CR LF, as the command gives it, and only the copy turns
  // it into LF.
  QTest::newRow("base64 decode CR LF")
      << "membase64input" << QStringList{} << "YQ0KYg=="
      << "membase64output" << QStringList{"base64-decode"} << "a\nb";
  QTest::newRow("base64 decode U+0000 ends the output")
      << "membase64input" << QStringList{} << "YQBi"
      << "membase64output" << QStringList{"base64-decode"} << "a";
  QTest::newRow("base64 encode lone CR")
      << "membase64input" << QStringList{"rbbase64mode=0"} << "a\rb"
      << "membase64output" << QStringList{"base64-encode"} << "YQ1i";
}

void PageBoxesTest::pagesKeepExactText() {
  QFETCH(QString, input);
  QFETCH(QStringList, modes);
  QFETCH(QString, pasted);
  QFETCH(QString, output);
  QFETCH(QStringList, cli);
  QFETCH(QString, copied);
  // Set before the paste, so that the conversion the paste sets off already runs in the wanted
  // mode.
  for (const QString& mode : modes) {
    const QStringList parts = mode.split(u'=');
    auto* group = window_->findChild<RadioGroup*>(parts[0]);
    QVERIFY2(group != nullptr, qPrintable(parts[0]));
    group->setItemIndex(parts[1].toInt());
  }
  TextView* in = view(qPrintable(input));
  TextView* out = view(qPrintable(output));
  in->setFocus();
  QGuiApplication::clipboard()->setText(pasted);
  QTest::keyClick(in, Qt::Key_V, Qt::ControlModifier);

  QProcess process;
  process.start(QStringLiteral(QUORVANE_CLI), cli);
  QVERIFY(process.waitForStarted());
  // The command gets the box's text, not `pasted`: for "a\nb" the box holds CR LF, and sending the
  // bare LF would give a%0Ab where the page gives a%0D%0Ab.
  process.write(ToQString(in->readView()).toUtf8());
  // Ends the command's standard input; a reader waiting for more would run into the timeout of
  // waitForFinished().
  process.closeWriteChannel();
  QVERIFY(process.waitForFinished());
  QCOMPARE(process.exitCode(), 0);
  const QString want = QString::fromUtf8(process.readAllStandardOutput());
  QCOMPARE(ToQString(out->readView()), want);

  // The clipboard still holds `pasted`, which differs from `copied` in every row, so a copy that
  // does nothing is noticed.
  out->selectAll();
  out->copy();
  QCOMPARE(QGuiApplication::clipboard()->text(), copied);
}

void PageBoxesTest::editsAndUndoes() {
  TextView* in = view("memescapeinput");
  TextView* out = view("memescapeoutput");
  in->setFocus();
  QTest::keyClicks(in, "%41x");
  QCOMPARE(ToQString(out->readText()), QStringLiteral("Ax"));
  // Backspace takes the x, Left steps before the 1 and Delete takes it: "%41x", "%41", "%4".
  QTest::keyClick(in, Qt::Key_Backspace);
  QTest::keyClick(in, Qt::Key_Left);
  QTest::keyClick(in, Qt::Key_Delete);
  QCOMPARE(ToQString(in->readText()), QStringLiteral("%4"));
  // The two deletions come back as one step, as in the stock memo.
  QTest::keyClick(in, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(ToQString(in->readText()), QStringLiteral("%41x"));
  QCOMPARE(ToQString(out->readText()), QStringLiteral("Ax"));
  QTest::keyClick(in, Qt::Key_Z, Qt::ControlModifier);
  // The typing came back as one step.
  QCOMPARE(ToQString(in->readText()), QString());
  QCOMPARE(ToQString(out->readText()), QString());
  // Only the last undo is redone, so the typing returns while the two deletions stay undone.
  QTest::keySequence(in, QKeySequence(QKeySequence::Redo));
  QCOMPARE(ToQString(in->readText()), QStringLiteral("%41x"));

  // Read-only: typing, pasting and deleting change nothing.
  out->setFocus();
  // With everything selected, a cut, a delete or a typed character would have text to remove if
  // the box let it through.
  out->selectAll();
  QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
  for (const QKeySequence::StandardKey key :
       {QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Delete}) {
    const QKeySequence keys(key);
    QTest::keySequence(out, keys);
  }
  QTest::keyClicks(out, "typed");
  QCOMPARE(ToQString(out->readText()), QStringLiteral("Ax"));
}

void PageBoxesTest::pasteStopsAtNul() {
  TextView* in = view("memurlinput");
  in->setFocus();
  // The sv suffix keeps the literal's full length; as a plain pointer it would end at the U+0000
  // and there would be nothing to cut.
  const std::u16string_view pasted = u"%41\r\n%42\0rest"sv;
  QGuiApplication::clipboard()->setText(ToQString(pasted));
  QSignalSpy changes(in, &TextView::change);
  QTest::keyClick(in, Qt::Key_V, Qt::ControlModifier);
  // The whole paste is one change, not one for each line or character.
  QCOMPARE(changes.count(), 1);
  QCOMPARE(ToQString(in->readText()), QStringLiteral("%41\r\n%42"));
  QCOMPARE(ToQString(view("memurloutput")->readText()),
           QStringLiteral("A\r\nB"));
}

// The Md5 page hashes what its edit box holds, line break included, however
// long.
void PageBoxesTest::md5EditDigestsWhatItHolds() {
  TextView* edit = view("edtmd5string");
  TextView* digest = view("edtmd5text");
  QGuiApplication::clipboard()->setText(QStringLiteral("hello\n"));
  // Emptied first, since any text left beside the paste would alter the digest.
  edit->writeText(u"");
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  // Unlike the memos, this box keeps a pasted LF as it is, so six bytes are hashed.
  QCOMPARE(ToQString(edit->readView()), QStringLiteral("hello\n"));
  QCOMPARE(ToQString(digest->readView()),
           QStringLiteral("b1946ac92492d2347c6235b4d2611184"));  // md5sum

  QString words;
  // The words come to 16890 characters: 10 of 3, 90 of 4, 900 of 5 and 2000 of 6.
  for (int i = 0; i < 3000; ++i) words += QStringLiteral("w%1 ").arg(i);
  edit->writeText(ToText(words));
  QTest::keyClicks(edit, "end");
  // Checks the length only: an MD5 digest is 32 hex digits whatever the size of the input.
  QCOMPARE(ToQString(digest->readView()).size(), 32);
}

int main(int argc, char** argv) {
  Application app(argc, argv);
  // Point sizes then turn into the same pixel sizes whatever resolution the screen reports.
  app.setAttribute(Qt::AA_Use96Dpi, true);
  PageBoxesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "pageboxes_test.moc"
