// The pages that convert through the code page name it in their input's
// caption, and say in their output's caption, at once, how many characters
// of the input it lacks; nothing when all fit.
#include <QGroupBox>
#include <QTabWidget>
#include <QTest>

#include "controls.h"
#include "textview.h"
#include "window_test_base.h"

namespace quorvane {

class CodePageNoteTest : public WindowTestBase {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(openWindow()); }
  void cleanup() { closeWindow(); }

  void captions_data() {
    QTest::addColumn<QString>("input");      // the page's input control
    QTest::addColumn<QString>("group");      // its code group, or ""
    QTest::addColumn<int>("item");           // the item selected in it
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("inBox");
    QTest::addColumn<QString>("inCaption");
    QTest::addColumn<QString>("outBox");
    QTest::addColumn<QString>("outCaption");
    // The window runs on GBK (936): Chinese fits, Thai and emoji do not.
    QTest::newRow("md5 fits") << "edtmd5string" << "" << 0 << "中文 abc"
        << "GroupBox3" << "String (code page 936):" << "GroupBox4" << "Md5:";
    QTest::newRow("md5 lacks one") << "edtmd5string" << "" << 0 << "ก中"
        << "GroupBox3" << "String (code page 936):" << "GroupBox4"
        << "Md5: 1 character is not in code page 936 and became ?";
    QTest::newRow("base64 decode lacks two") << "membase64input" << "" << 0
        << "กข" << "GroupBox6" << "Input (code page 936):" << "GroupBox7"
        << "Output: 2 characters are not in code page 936 and became ?";
    QTest::newRow("base64 encode, a pair is one") << "membase64input"
        << "rbbase64mode" << 0 << "a😀b" << "GroupBox6"
        << "Input (code page 936):" << "GroupBox7"
        << "Output: 1 character is not in code page 936 and became ?";
    QTest::newRow("url ansi lacks one") << "memurlinput" << "rburlcode" << 0
        << "😀 中" << "GroupBox1" << "Input (code page 936):" << "GroupBox2"
        << "Output: 1 character is not in code page 936 and became ?";
    QTest::newRow("url utf8 loses nothing") << "memurlinput" << "rburlcode" << 1
        << "😀 中" << "GroupBox1" << "Input:" << "GroupBox2" << "Output:";
    QTest::newRow("escape never names it") << "memescapeinput" << "" << 0
        << "ก" << "GroupBox8" << "Input:" << "GroupBox9" << "Output:";
  }

  void captions() {
    QFETCH(QString, input);
    QFETCH(QString, group);
    QFETCH(int, item);
    QFETCH(QString, text);
    QFETCH(QString, inBox);
    QFETCH(QString, inCaption);
    QFETCH(QString, outBox);
    QFETCH(QString, outCaption);
    if (!group.isEmpty()) control<RadioGroup>(group)->setItemIndex(item);
    auto* in = control<TextView>(input);
    in->writeText(ToText(text));
    QCOMPARE(control<QGroupBox>(inBox)->title(), inCaption);
    QCOMPARE(control<QGroupBox>(outBox)->title(), outCaption);
    // Mended input: the warning goes at once.
    in->writeText(u"abc");
    QCOMPARE(control<QGroupBox>(outBox)->title(),
             outCaption.left(outCaption.indexOf(u':') + 1));
  }

  // Choosing UTF-8 on the Url page takes the code page and its warning
  // away at once, and choosing ANSI brings them back.
  void urlCodeGroupSwitches() {
    auto* code = control<RadioGroup>(QStringLiteral("rburlcode"));
    control<TextView>(QStringLiteral("memurlinput"))->writeText(u"ก");
    auto* in = control<QGroupBox>(QStringLiteral("GroupBox1"));
    auto* out = control<QGroupBox>(QStringLiteral("GroupBox2"));
    QCOMPARE(out->title(), QStringLiteral("Output:"));
    code->setItemIndex(0);
    QCOMPARE(in->title(), QStringLiteral("Input (code page 936):"));
    QCOMPARE(out->title(), QStringLiteral(
        "Output: 1 character is not in code page 936 and became ?"));
    code->setItemIndex(1);
    QCOMPARE(in->title(), QStringLiteral("Input:"));
    QCOMPARE(out->title(), QStringLiteral("Output:"));
  }

  // The warning is where the user looks: shown on screen, not a tooltip.
  void warningIsShown() {
    control<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(2);
    control<TextView>(QStringLiteral("membase64input"))->writeText(u"ก");
    auto* out = control<QGroupBox>(QStringLiteral("GroupBox7"));
    QVERIFY(out->isVisible());
    QVERIFY(out->title().contains(QStringLiteral("not in code page 936")));
  }
};

}  // namespace quorvane

QTEST_MAIN(quorvane::CodePageNoteTest)
#include "codepagenote_test.moc"
