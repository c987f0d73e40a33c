// The pages' text boxes (TextView) in the window on the offscreen platform:
// selection, copying, the cut at U+0000, wrapping at the width, scrolling,
// editing and what accessibility tools see. Every test gets a fresh window
// with code page 936 (GBK) pinned; errors go to a recording reporter.
#include "textview.h"

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QClipboard>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QMenu>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTextLayout>
#include <QtTest>
#include <memory>

#include "application.h"
#include "controls.h"
#include "frmcodeconvert.h"
#include "window_test_base.h"

using namespace quorvane;
using namespace std::string_view_literals;

namespace {

// Where Qt's own layout starts each line of `text` wrapped as the memos
// wrapped (at word boundaries, else anywhere) at the view's width.
QList<qsizetype> QtLineStarts(TextView* view, const QString& text) {
  QTextLayout layout(text, view->font(), view->viewport());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QList<qsizetype> starts;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid();
       line = layout.createLine()) {
    line.setLineWidth(view->wrapWidth());
    starts << line.textStart();
  }
  layout.endLayout();
  return starts;
}

QList<qsizetype> LineStarts(TextView* view) {
  QList<qsizetype> starts;
  const qsizetype count = view->lineCount();
  for (qsizetype i = 0; i < count; ++i) starts << view->visualLine(i).start;
  return starts;
}

// The middle of the left half of the character at `position`: a press
// there puts the cursor before it.
QPoint Before(TextView* view, qsizetype position) {
  const QRect rect = view->characterRect(position);
  return QPoint(rect.left() + rect.width() / 4, rect.center().y());
}

QString Repeat(const QString& piece, int times) {
  QString text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

}  // namespace

class TextViewTest : public WindowTestBase {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void mouseDragSelects();
  void keyboardSelects();
  void editingKeysMatchStock_data();
  void editingKeysMatchStock();
  void clicksPlaceTheCaretAsStock();
  void tripleClickSelectsTheLine();
  void tripleClickDragSelectsByLines_data();
  void tripleClickDragSelectsByLines();
  void dragHoverShowsADropCaretOnly();
  void contextMenuCopies();
  void holdsExactTextAndCopiesCrLfAsLf();
  void pagesKeepExactText_data();
  void pagesKeepExactText();
  void wrapsAtTheWidth_data();
  void wrapsAtTheWidth();
  void rewrapsWhenNarrower();
  void scrollsByWheelAndKeyboard();
  void editsAndUndoes();
  void pasteStopsAtNul();
  void keepsSurrogatePairsWhole();
  void editBoxKeepsOneLine();
  void editBoxShowsEveryCharacter();
  void readsAsTextField();
  void pressCommitsTheComposition();
  void compositionIsDrawnAndLeavesNoGhost();
  void candidateWindowFollowsTheCaret();

 private:
  // The view `name`, on its page in front.
  TextView* view(const char* name) const {
    auto* found = window_->findChild<TextView*>(QLatin1String(name));
    if (found == nullptr) qFatal("no text view %s", name);
    window_->findChild<QTabWidget*>(QStringLiteral("PageControl1"))
        ->setCurrentWidget(found->parentWidget()->parentWidget());
    return found;
  }
};

void TextViewTest::init() {
  QVERIFY(openWindow());
  window_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void TextViewTest::cleanup() {
  closeWindow();
  QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(u'|')));
}

// --- Selection and copying ---------------------------------------------------

void TextViewTest::mouseDragSelects() {
  TextView* out = view("memurloutput");
  out->writeText(u"alpha beta\r\ngamma");
  QTest::mousePress(out->viewport(), Qt::LeftButton, {}, Before(out, 1));
  QTest::mouseMove(out->viewport(), Before(out, 8));
  QTest::mouseRelease(out->viewport(), Qt::LeftButton, {}, Before(out, 8));
  QCOMPARE(out->selectedText(), QStringLiteral("lpha be"));

  // Across the line break, and Shift+click extends.
  QTest::mouseClick(out->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                    Before(out, 13));
  QCOMPARE(out->selectedText(), QStringLiteral("lpha beta\ng"));
  QVERIFY(out->hasFocus());
}

// One key of a sequence: the key and its modifiers.
struct Stroke {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
using Strokes = QList<Stroke>;

// What a box shows after keys: its text, the text before the caret, the
// selected text, line breaks as LF.
QString EditState(const QString& text, qsizetype caret, const QString& selected) {
  return QStringLiteral("text \"%1\" before caret \"%2\" selected \"%3\"")
      .arg(text, text.left(caret), selected);
}

QString Plain(std::u16string_view text) {
  return QString::fromStdU16String(std::u16string(text))
      .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Editing and moving keys give in a memo what they give in a stock
// QPlainTextEdit, and in an edit box what they give in a QLineEdit, holding
// the same text with the caret at the same place (both fresh, same font;
// lines short enough not to wrap). Rows of one line run on both kinds.
void TextViewTest::editingKeysMatchStock_data() {
  QTest::addColumn<QString>("box");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("caret");  // in the text as written, LF line breaks
  QTest::addColumn<Strokes>("keys");
  const auto ctrl = Qt::ControlModifier;
  const auto shift = Qt::ShiftModifier;
  const QString words = QStringLiteral("alpha beta  gamma");
  const QString code = QStringLiteral("foo.bar(baz, 42) + x_y");
  const QString lines = QStringLiteral("a longer first line\nab\nthe third line here");
  const struct {
    const char* name;
    QString text;
    int caret;
    Strokes keys;
  } rows[] = {
      {"Ctrl+Right twice", words, 0, {{Qt::Key_Right, ctrl}, {Qt::Key_Right, ctrl}}},
      {"Ctrl+Left twice", words, 17, {{Qt::Key_Left, ctrl}, {Qt::Key_Left, ctrl}}},
      {"Ctrl+Backspace", words, 17, {{Qt::Key_Backspace, ctrl}}},
      {"Ctrl+Backspace after blanks", words, 12, {{Qt::Key_Backspace, ctrl}}},
      {"Ctrl+Delete", words, 0, {{Qt::Key_Delete, ctrl}}},
      {"Ctrl+Delete before blanks", words, 10, {{Qt::Key_Delete, ctrl}}},
      {"Ctrl+Right through code", code, 0, {{Qt::Key_Right, ctrl}, {Qt::Key_Right, ctrl}, {Qt::Key_Right, ctrl}, {Qt::Key_Right, ctrl}}},
      {"Ctrl+Shift+Left through code", code, 22, {{Qt::Key_Left, ctrl | shift}, {Qt::Key_Left, ctrl | shift}, {Qt::Key_Left, ctrl | shift}}},
      {"Down keeps the column", lines, 12, {{Qt::Key_Down}, {Qt::Key_Down}}},
      {"Up from the last line", lines, 35, {{Qt::Key_Up}, {Qt::Key_Up}}},
      {"Down on the last line", lines, 30, {{Qt::Key_Down}}},
      {"Up on the first line", lines, 5, {{Qt::Key_Up}}},
      {"Shift+Down then Shift+End", lines, 3, {{Qt::Key_Down, shift}, {Qt::Key_End, shift}}},
      {"Home and Shift+End", lines, 21, {{Qt::Key_Home}, {Qt::Key_End, shift}}},
      {"Ctrl+Shift+Home", lines, 21, {{Qt::Key_Home, ctrl | shift}}},
      {"Ctrl+End then Backspace", lines, 0, {{Qt::Key_End, ctrl}, {Qt::Key_Backspace}}},
      {"Backspace joins lines", lines, 20, {{Qt::Key_Backspace}}},
      {"Delete joins lines", lines, 19, {{Qt::Key_Delete}}},
      {"Enter and undo", words, 5, {{Qt::Key_Return}, {Qt::Key_Z, ctrl}}},
      {"select a word, type over", words, 0, {{Qt::Key_Right, ctrl | shift}, {Qt::Key_X}}},
      {"Shift+Right past a pair", QStringLiteral("a\U0001F600b"), 1, {{Qt::Key_Right, shift}}},
      {"Backspace after a pair", QStringLiteral("a\U0001F600b"), 3, {{Qt::Key_Backspace}}},
      {"typing, then undo", words, 5, {{Qt::Key_A}, {Qt::Key_B}, {Qt::Key_Space}, {Qt::Key_C}, {Qt::Key_Z, ctrl}}},
      {"typing, undo twice, redo", words, 5, {{Qt::Key_A}, {Qt::Key_Space}, {Qt::Key_B}, {Qt::Key_Z, ctrl}, {Qt::Key_Z, ctrl}, {Qt::Key_Z, ctrl | shift}}},
      {"delete a selection, undo, redo", words, 0, {{Qt::Key_Right, shift}, {Qt::Key_Right, shift}, {Qt::Key_Delete}, {Qt::Key_Z, ctrl}, {Qt::Key_Z, ctrl | shift}}},
      {"Backspace after a combining mark", QStringLiteral("cafe\u0301!"), 5, {{Qt::Key_Backspace}}},
      {"Shift+Left over a combining mark", QStringLiteral("cafe\u0301!"), 5, {{Qt::Key_Left, shift}}},
      {"Ctrl+Backspace in CJK", QStringLiteral("中文 输入"), 5, {{Qt::Key_Backspace, ctrl}}},
      {"Ctrl+A, type", lines, 3, {{Qt::Key_A, ctrl}, {Qt::Key_Q}}},
      {"Shift+Up past the first line", lines, 22, {{Qt::Key_Up, shift}, {Qt::Key_Up, shift}}},
      {"Shift+Down past the last line", lines, 22, {{Qt::Key_Down, shift}, {Qt::Key_Down, shift}}},
      {"Shift+Down past the last, then Up", lines, 25, {{Qt::Key_Down, shift}, {Qt::Key_Up, shift}}},
      {"Ctrl+Right in CJK", QStringLiteral("中文 输入 abc"), 0, {{Qt::Key_Right, ctrl}, {Qt::Key_Right, ctrl}}},
  };
  for (const auto& row : rows) {
    QTest::addRow("memo: %s", row.name)
        << QStringLiteral("memurlinput") << row.text << row.caret << row.keys;
    if (!row.text.contains(u'\n')) {
      QTest::addRow("edit: %s", row.name)
          << QStringLiteral("edtmd5string") << row.text << row.caret << row.keys;
    }
  }
}

void TextViewTest::editingKeysMatchStock() {
  QFETCH(QString, box);
  QFETCH(QString, text);
  QFETCH(int, caret);
  QFETCH(Strokes, keys);
  TextView* ours = view(qPrintable(box));
  // Written, not typed: no step to undo, as in the stock box.
  QString written = text;
  ours->writeText(written.replace(u'\n', QStringLiteral("\r\n")).toStdU16String());
  // The caret's place in the memo's own units (each LF became CR LF).
  const qsizetype our_caret = caret + text.left(caret).count(u'\n');
  ours->setSelection(our_caret, our_caret);

  QPlainTextEdit memo;
  QLineEdit edit;
  QWidget* stock = ours->isSingleLine() ? static_cast<QWidget*>(&edit) : &memo;
  stock->setFont(ours->font());
  stock->resize(ours->width(), ours->height());
  memo.setPlainText(text);
  QTextCursor cursor = memo.textCursor();
  cursor.setPosition(caret);
  memo.setTextCursor(cursor);
  edit.setText(text);
  edit.setCursorPosition(caret);
  stock->show();
  QVERIFY(QTest::qWaitForWindowExposed(stock));

  QString typed;
  for (const Stroke& stroke : keys) {
    QTest::keyClick(ours, stroke.key, stroke.modifiers);
    QTest::keyClick(stock, stroke.key, stroke.modifiers);
    typed += QKeySequence(stroke.key | stroke.modifiers).toString() + u' ';
  }
  const QString ours_state =
      EditState(Plain(ours->readView()),
                Plain(ours->readView().substr(0, ours->cursorPosition())).size(),
                ours->selectedText());
  const QString stock_state =
      stock == &edit
          ? EditState(edit.text(), edit.cursorPosition(), edit.selectedText())
          : EditState(memo.toPlainText(), memo.textCursor().position(),
                      memo.textCursor().selectedText().replace(
                          QChar::ParagraphSeparator, u'\n'));
  QVERIFY2(ours_state == stock_state,
           qPrintable(QStringLiteral("keys %1on \"%2\" at %3: ours %4, want %5 (%6)")
                          .arg(typed, text)
                          .arg(caret)
                          .arg(ours_state, stock_state,
                               QLatin1String(stock->metaObject()->className()))));
}

// A click at any x along a line puts the caret where a click there puts it
// in a QPlainTextEdit (before a character when left of its middle),
// measured from where each box starts its text.
void TextViewTest::clicksPlaceTheCaretAsStock() {
  const QString text = QStringLiteral("Il1| 0O0o wm.,;:  中文 café");
  TextView* ours = view("memurlinput");
  ours->writeText(text.toStdU16String());
  QPlainTextEdit stock;
  stock.setFont(ours->font());
  stock.resize(ours->width(), ours->height());
  stock.setPlainText(text);
  stock.show();
  QVERIFY(QTest::qWaitForWindowExposed(&stock));

  const QRect stock_start = stock.cursorRect(QTextCursor(stock.document()));
  ours->setSelection(0, 0);
  const QRect our_start = ours->cursorRect();
  const int end_x = ours->characterRect(text.size() - 1).right() - our_start.left();
  QStringList differences;
  for (int dx = -2; dx <= end_x + 4; ++dx) {
    QTest::mouseClick(ours->viewport(), Qt::LeftButton, {},
                      our_start.center() + QPoint(dx, 0));
    QTest::mouseClick(stock.viewport(), Qt::LeftButton, {},
                      stock_start.center() + QPoint(dx, 0));
    if (ours->cursorPosition() != stock.textCursor().position()) {
      differences << QStringLiteral("x+%1: %2, want %3")
                         .arg(dx)
                         .arg(ours->cursorPosition())
                         .arg(stock.textCursor().position());
    }
  }
  QVERIFY2(differences.isEmpty(),
           qPrintable(QStringLiteral("clicks along \"%1\": %2 (caret after the click, "
                                     "want QPlainTextEdit's)")
                          .arg(text, differences.join(QStringLiteral("; ")))));
}

void TextViewTest::keyboardSelects() {
  TextView* out = view("membase64output");
  out->writeText(u"one two\r\nthree");
  QTest::mouseClick(out->viewport(), Qt::LeftButton, {}, Before(out, 0));
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* want;  // the selection after the key
  } steps[] = {
      {Qt::Key_Right, Qt::ShiftModifier, "o"},
      {Qt::Key_Right, Qt::ShiftModifier, "on"},
      {Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier, "one "},
      {Qt::Key_End, Qt::ShiftModifier, "one two"},
      {Qt::Key_Down, Qt::ShiftModifier, "one two\nthree"},
      {Qt::Key_Left, Qt::NoModifier, ""},
      {Qt::Key_Down, Qt::ShiftModifier, "one two\n"},
      {Qt::Key_A, Qt::ControlModifier, "one two\nthree"},
  };
  for (const auto& step : steps) {
    QTest::keyClick(out, step.key, step.modifiers);
    QCOMPARE(out->selectedText(), QString::fromUtf8(step.want));
  }
  QTest::keyClick(out, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QGuiApplication::clipboard()->text(),
           QStringLiteral("one two\nthree"));
}

void TextViewTest::tripleClickSelectsTheLine() {
  TextView* out = view("memurloutput");
  out->writeText(u"alpha beta\r\ngamma delta");
  // (A double-click on a page's memo selects all: the page's handler.)
  QTest::mouseDClick(out->viewport(), Qt::LeftButton, {}, Before(out, 13));
  QTest::mousePress(out->viewport(), Qt::LeftButton, {}, Before(out, 13));
  QTest::mouseRelease(out->viewport(), Qt::LeftButton, {}, Before(out, 13));
  QCOMPARE(out->selectedText(), QStringLiteral("gamma delta"));
  QTest::mouseDClick(out->viewport(), Qt::LeftButton, {}, Before(out, 2));
  QTest::mouseClick(out->viewport(), Qt::LeftButton, {}, Before(out, 2));
  QCOMPARE(out->selectedText(), QStringLiteral("alpha beta\n"));
}

// Dragging on after a triple-click takes whole lines, and keeps the first
// line whichever way it goes, as QPlainTextEdit does.
void TextViewTest::tripleClickDragSelectsByLines_data() {
  QTest::addColumn<int>("from");
  QTest::addColumn<int>("to");
  QTest::addColumn<QString>("selected");
  // alpha beta | gamma delta | epsilon: lines start at 0, 12 and 25.
  QTest::newRow("down") << 2 << 28 << QStringLiteral("alpha beta\ngamma delta\nepsilon");
  QTest::newRow("up") << 15 << 3 << QStringLiteral("alpha beta\ngamma delta\n");
  QTest::newRow("within the line") << 13 << 17 << QStringLiteral("gamma delta\n");
}

void TextViewTest::tripleClickDragSelectsByLines() {
  QFETCH(int, from);
  QFETCH(int, to);
  QFETCH(QString, selected);
  TextView* out = view("memurloutput");
  out->writeText(u"alpha beta\r\ngamma delta\r\nepsilon");
  QTest::mouseDClick(out->viewport(), Qt::LeftButton, {}, Before(out, from));
  QTest::mousePress(out->viewport(), Qt::LeftButton, {}, Before(out, from));
  QTest::mouseMove(out->viewport(), Before(out, to));
  QTest::mouseRelease(out->viewport(), Qt::LeftButton, {}, Before(out, to));
  QCOMPARE(out->selectedText(), selected);
}

// Text dragged over a box shows where it would go, but the caret and the
// selection stay until it is dropped; a drag that leaves changes nothing.
void TextViewTest::dragHoverShowsADropCaretOnly() {
  TextView* in = view("memescapeinput");
  in->writeText(u"one two three");
  in->setSelection(4, 7);
  const QImage before = in->viewport()->grab().toImage();
  QMimeData data;
  data.setText(QStringLiteral("X"));
  const QPoint at = Before(in, 10);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(in->viewport(), &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(in->viewport(), &move);
  QVERIFY(move.isAccepted());
  QCOMPARE(in->selectedText(), QStringLiteral("two"));
  QVERIFY(in->viewport()->grab().toImage() != before);  // the drop caret
  QDragLeaveEvent leave;
  QApplication::sendEvent(in->viewport(), &leave);
  QCOMPARE(in->selectedText(), QStringLiteral("two"));
  QCOMPARE(in->viewport()->grab().toImage(), before);

  QApplication::sendEvent(in->viewport(), &enter);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(in->viewport(), &drop);
  QCOMPARE(ToQString(in->readView()), QStringLiteral("one two thXree"));
}

void TextViewTest::contextMenuCopies() {
  const struct {
    const char* name;
    QStringList actions;  // objectNames, separators left out
  } views[] = {
      {"memescapeoutput", {"edit-copy", "select-all"}},
      {"memescapeinput",
       {"edit-undo", "edit-redo", "edit-cut", "edit-copy", "edit-paste",
        "edit-delete", "select-all"}},
  };
  for (const auto& v : views) {
    TextView* box = view(v.name);
    box->writeText(u"copy me");
    box->setSelection(5, 7);
    QGuiApplication::clipboard()->clear();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            box->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(box->viewport(), &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY2(menu != nullptr, v.name);
    QStringList names;
    for (const QAction* action : menu->actions()) {
      if (!action->isSeparator()) names << action->objectName();
    }
    QCOMPARE(names, v.actions);
    menu->findChild<QAction*>(QStringLiteral("edit-copy"))->trigger();
    menu->close();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("me"));
  }
}

void TextViewTest::holdsExactTextAndCopiesCrLfAsLf() {
  TextView* out = view("memurloutput");
  // A box holds what it is given up to the first U+0000; copying turns
  // CR LF, and nothing else, into LF.
  const struct {
    std::u16string_view written;
    const char16_t* read;    // readText
    const char16_t* copied;  // all of it, copied
  } cases[] = {
      {u"a\r\nb", u"a\r\nb", u"a\nb"},
      {u"a\nb\rc\u2029d\u2028e\u0085f", u"a\nb\rc\u2029d\u2028e\u0085f",
       u"a\nb\rc\u2029d\u2028e\u0085f"},
      {u"a\r\n\r\n", u"a\r\n\r\n", u"a\n\n"},
      {u"\r\r\n\n", u"\r\r\n\n", u"\r\n\n"},
      {u"\U0001F600\r", u"\U0001F600\r", u"\U0001F600\r"},
      {u"kept\0gone\r\nx"sv, u"kept", u"kept"},
      {u"\0"sv, u"", u""},
  };
  for (const auto& c : cases) {
    for (const bool adopt : {false, true}) {
      out->writeText(u"other");
      if (adopt) {
        out->adoptText(Text(c.written));
      } else {
        out->writeText(c.written);
      }
      QCOMPARE(ToQString(out->readText()), QString::fromUtf16(c.read));
      QCOMPARE(ToQString(out->readView()), QString::fromUtf16(c.read));
      out->selectAll();
      QCOMPARE(out->selectedText(), QString::fromUtf16(c.copied));
    }
  }
  // An equal text changes nothing, not even the selection.
  out->writeText(u"same");
  out->selectAll();
  QSignalSpy changes(out, &TextView::change);
  out->writeText(u"same\0tail"sv);
  QCOMPARE(changes.count(), 0);
  QCOMPARE(out->selectedText(), QStringLiteral("same"));
}

// The pages through the window: pasted into the input, read from the output
// and copied from it. The output must equal quorvane-cli's for the input as
// the box holds it.
void TextViewTest::pagesKeepExactText_data() {
  QTest::addColumn<QString>("input");
  QTest::addColumn<QStringList>("modes");
  QTest::addColumn<QString>("pasted");
  QTest::addColumn<QString>("output");
  QTest::addColumn<QStringList>("cli");
  QTest::addColumn<QString>("copied");  // the whole output, copied

  const QStringList encode{"rburlmode=0", "rburlcode=1"};
  const QStringList url_encode{"url-encode", "--utf8"};
  QTest::newRow("url lone CR") << "memurlinput" << encode << "a\rb"
                               << "memurloutput" << url_encode << "a%0Db";
  QTest::newRow("url U+2029")
      << "memurlinput" << encode << QString::fromUtf16(u"a\u2029b")
      << "memurloutput" << url_encode << "a%E2%80%A9b";
  QTest::newRow("url NEL") << "memurlinput" << encode
                           << QString::fromUtf16(u"a\u0085b") << "memurloutput"
                           << url_encode << "a%C2%85b";
  // A pasted LF is the memo's line break, CR LF.
  QTest::newRow("url lone LF") << "memurlinput" << encode << "a\nb"
                               << "memurloutput" << url_encode << "a%0D%0Ab";
  QTest::newRow("url CR LF") << "memurlinput" << encode << "a\r\nb"
                             << "memurloutput" << url_encode << "a%0D%0Ab";
  QTest::newRow("url surrogate pair")
      << "memurlinput" << encode << QString::fromUtf16(u"\U0001F600")
      << "memurloutput" << url_encode << "%F0%9F%98%80";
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
  QTest::newRow("base64 decode lone CR")
      << "membase64input" << QStringList{} << "YQ1i"
      << "membase64output" << QStringList{"base64-decode"} << "a\rb";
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

void TextViewTest::pagesKeepExactText() {
  QFETCH(QString, input);
  QFETCH(QStringList, modes);
  QFETCH(QString, pasted);
  QFETCH(QString, output);
  QFETCH(QStringList, cli);
  QFETCH(QString, copied);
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
  process.write(ToQString(in->readView()).toUtf8());
  process.closeWriteChannel();
  QVERIFY(process.waitForFinished());
  QCOMPARE(process.exitCode(), 0);
  const QString want = QString::fromUtf8(process.readAllStandardOutput());
  QCOMPARE(ToQString(out->readView()), want);

  out->selectAll();
  out->copy();
  QCOMPARE(QGuiApplication::clipboard()->text(), copied);
}

// --- Wrapping and scrolling --------------------------------------------------

void TextViewTest::wrapsAtTheWidth_data() {
  QTest::addColumn<QString>("text");
  QTest::newRow("no spaces, by character") << Repeat("x%E4%B8%AD", 60);
  QTest::newRow("words, at the spaces")
      << Repeat("the quick brown fox jumps over the lazy dog ", 12);
  QTest::newRow("CJK, between ideographs") << Repeat("中文字符测试", 30);
  QTest::newRow("a word longer than the line")
      << "short " + Repeat("y", 200) + " tail";
}

void TextViewTest::wrapsAtTheWidth() {
  QFETCH(QString, text);
  TextView* out = view("memurloutput");
  out->writeText(ToText(text));
  // The break positions Qt's layout finds for the whole paragraph.
  const QList<qsizetype> starts = LineStarts(out);
  QCOMPARE(starts, QtLineStarts(out, text));
  QVERIFY(starts.size() > 3);
  // Every line but the last fills the width: the next character would not
  // have fitted.
  const QFontMetricsF metrics(out->font(), out->viewport());
  for (qsizetype i = 0; i + 1 < starts.size(); ++i) {
    const QString line = text.mid(starts[i], starts[i + 1] - starts[i]);
    QVERIFY(metrics.horizontalAdvance(line.trimmed()) <= out->wrapWidth());
  }
}

void TextViewTest::rewrapsWhenNarrower() {
  TextView* out = view("memescapeoutput");
  const QString text = Repeat("a", 500);
  out->writeText(ToText(text));
  const qsizetype wide = out->lineCount();
  out->resize(out->width() / 2, out->height());
  QCOMPARE(LineStarts(out), QtLineStarts(out, text));
  QVERIFY(out->lineCount() >= 2 * wide - 1);
}

void TextViewTest::scrollsByWheelAndKeyboard() {
  TextView* out = view("membase64output");
  QString text;
  for (int i = 0; i < 40; ++i) text += QStringLiteral("line %1\r\n").arg(i);
  out->writeText(ToText(text));
  QCOMPARE(out->firstVisibleLine(), 0);
  const int rows = (out->viewport()->height() - 4) / out->lineHeight();
  QVERIFY(rows >= 2);

  const QPoint middle = out->viewport()->rect().center();
  QWheelEvent down(middle, out->viewport()->mapToGlobal(middle), QPoint(),
                   QPoint(0, -QWheelEvent::DefaultDeltasPerStep), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(out->viewport(), &down);
  QCOMPARE(out->firstVisibleLine(), QApplication::wheelScrollLines());

  out->setFocus();
  QTest::keyClick(out, Qt::Key_End, Qt::ControlModifier);
  // The last line (empty, after the final break) at the bottom.
  QCOMPARE(out->firstVisibleLine(), 41 - rows);
  QTest::keyClick(out, Qt::Key_PageUp);
  QCOMPARE(out->firstVisibleLine(), 41 - 2 * rows);
  QTest::keyClick(out, Qt::Key_Home, Qt::ControlModifier);
  QCOMPARE(out->firstVisibleLine(), 0);
  // No further up than the top, no further down than the end.
  QWheelEvent up(middle, out->viewport()->mapToGlobal(middle), QPoint(),
                 QPoint(0, 10 * QWheelEvent::DefaultDeltasPerStep),
                 Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(out->viewport(), &up);
  QCOMPARE(out->firstVisibleLine(), 0);
}

// --- Editing -----------------------------------------------------------------

void TextViewTest::editsAndUndoes() {
  TextView* in = view("memescapeinput");
  TextView* out = view("memescapeoutput");
  in->setFocus();
  QTest::keyClicks(in, "%41x");
  QCOMPARE(ToQString(out->readText()), QStringLiteral("Ax"));
  QTest::keyClick(in, Qt::Key_Backspace);
  QTest::keyClick(in, Qt::Key_Left);
  QTest::keyClick(in, Qt::Key_Delete);
  QCOMPARE(ToQString(in->readText()), QStringLiteral("%4"));
  QTest::keyClick(in, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(ToQString(in->readText()), QStringLiteral("%41"));
  QCOMPARE(ToQString(out->readText()), QStringLiteral("A"));
  QTest::keyClick(in, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(in, Qt::Key_Z, Qt::ControlModifier);
  // The typing came back as one step.
  QCOMPARE(ToQString(in->readText()), QString());
  QCOMPARE(ToQString(out->readText()), QString());
  QTest::keySequence(in, QKeySequence(QKeySequence::Redo));
  QCOMPARE(ToQString(in->readText()), QStringLiteral("%41x"));

  // Read-only: typing, pasting and deleting change nothing.
  out->setFocus();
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

void TextViewTest::pasteStopsAtNul() {
  TextView* in = view("memurlinput");
  in->setFocus();
  const std::u16string_view pasted = u"%41\r\n%42\0rest"sv;
  QGuiApplication::clipboard()->setText(ToQString(pasted));
  QSignalSpy changes(in, &TextView::change);
  QTest::keyClick(in, Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(changes.count(), 1);
  QCOMPARE(ToQString(in->readText()), QStringLiteral("%41\r\n%42"));
  QCOMPARE(ToQString(view("memurloutput")->readText()),
           QStringLiteral("A\r\nB"));
}

void TextViewTest::keepsSurrogatePairsWhole() {
  TextView* in = view("membase64input");
  in->writeText(u"a\U0001F600b");
  in->setFocus();
  QTest::keyClick(in, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(in, Qt::Key_Right);
  QTest::keyClick(in, Qt::Key_Right, Qt::ShiftModifier);
  QCOMPARE(in->selectedText(), QString::fromUtf16(u"\U0001F600"));
  QTest::keyClick(in, Qt::Key_Right);
  QTest::keyClick(in, Qt::Key_Backspace);
  QCOMPARE(ToQString(in->readView()), QStringLiteral("ab"));
}

// --- The edit box ------------------------------------------------------------

void TextViewTest::editBoxKeepsOneLine() {
  auto* edit = window_->findChild<Edit*>(QStringLiteral("edtmd5string"));
  window_->findChild<QTabWidget*>(QStringLiteral("PageControl1"))
      ->setCurrentIndex(1);
  edit->setFocus(Qt::TabFocusReason);
  // A short text stands in the middle.
  edit->writeText(u"abc");
  const QRect first = edit->characterRect(0);
  QVERIFY(first.left() > edit->width() / 3);
  QVERIFY(first.right() < edit->width() * 2 / 3);
  QCOMPARE(edit->lineCount(), 1);

  // Line breaks stay in the text; Enter, Up and Down are not taken.
  QGuiApplication::clipboard()->setText(QStringLiteral("x\r\ny\nz"));
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Up, Qt::Key_Down}) {
    QTest::keyClick(edit, key);
  }
  QCOMPARE(ToQString(edit->readText()), QStringLiteral("abcx\r\ny\nz"));
  QCOMPARE(edit->lineCount(), 1);

  // A long text scrolls sideways to the cursor.
  QString words;
  for (int i = 0; i < 3000; ++i) words += QStringLiteral("w%1 ").arg(i);
  edit->writeText(ToText(words));
  QTest::keyClicks(edit, "end");
  const QRect last = edit->characterRect(edit->readView().size() - 1);
  QVERIFY(!last.isNull());
  QVERIFY(last.right() <= edit->viewport()->width());
  QVERIFY(edit->characterRect(0).isNull());
  QTest::keyClick(edit, Qt::Key_Home);
  QVERIFY(!edit->characterRect(0).isNull());
  QCOMPARE(edit->positionAt(Before(edit, 3)), 3);
  QCOMPARE(
      ToQString(
          window_->findChild<Edit*>(QStringLiteral("edtmd5text"))->readText())
          .size(),
      32);

  // Entered by Tab, the whole text is selected.
  window_->findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setFocus();
  edit->setFocus(Qt::TabFocusReason);
  QCOMPARE(edit->selectedText(), words + "end");
}

// The Md5 edit hashes what it holds, so it shows every unit it holds: a
// line break or control character is drawn, never a blank or nothing.
void TextViewTest::editBoxShowsEveryCharacter() {
  auto* edit = window_->findChild<Edit*>(QStringLiteral("edtmd5string"));
  window_->findChild<QTabWidget*>(QStringLiteral("PageControl1"))
      ->setCurrentIndex(1);
  const auto shown = [edit](std::u16string_view text) {
    edit->writeText(text);
    return edit->viewport()->grab().toImage();
  };
  const QImage blank = shown(u"a b");
  const QImage none = shown(u"ab");
  for (const char16_t c : {u'\n', u'\r', u'\t', u'\x01', u'\x7f', u'\u0085',
                           u'\u2028', u'\u2029'}) {
    const Text text = Text(u"a") + c + u"b";
    const QImage image = shown(text);
    QVERIFY2(image != blank && image != none,
             qPrintable(QStringLiteral("U+%1 looks like a blank or nothing")
                            .arg(static_cast<int>(c), 4, 16, QChar(u'0'))));
    QCOMPARE(ToQString(edit->readView()), ToQString(text));
  }
  // The digest is of the text shown, line break included.
  QGuiApplication::clipboard()->setText(QStringLiteral("hello\n"));
  edit->writeText(u"");
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(ToQString(edit->readView()), QStringLiteral("hello\n"));
  QCOMPARE(
      ToQString(
          window_->findChild<Edit*>(QStringLiteral("edtmd5text"))->readView()),
      QStringLiteral("b1946ac92492d2347c6235b4d2611184"));  // md5sum
}

// --- Accessibility -----------------------------------------------------------

void TextViewTest::readsAsTextField() {
  const struct {
    const char* name;
    bool read_only;
  } views[] = {{"memurloutput", true}, {"memurlinput", false}};
  for (const auto& v : views) {
    TextView* box = view(v.name);
    box->writeText(u"one two\r\nthree");
    box->setSelection(4, 7);
    QAccessibleInterface* accessible =
        QAccessible::queryAccessibleInterface(box);
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QCOMPARE(bool(accessible->state().readOnly), v.read_only);
    QVERIFY(accessible->state().multiLine);
    QAccessibleTextInterface* text = accessible->textInterface();
    QVERIFY(text != nullptr);
    // The text as held, line break CR LF.
    QCOMPARE(text->characterCount(), 14);
    QCOMPARE(text->text(0, text->characterCount()),
             QStringLiteral("one two\r\nthree"));
    QCOMPARE(text->selectionCount(), 1);
    int start = 0;
    int end = 0;
    text->selection(0, &start, &end);
    QCOMPARE(std::pair(start, end), std::pair(4, 7));
    QCOMPARE(text->textAtOffset(5, QAccessible::WordBoundary, &start, &end),
             QStringLiteral("two"));
    QCOMPARE(text->textAtOffset(3, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("one two\r\n"));
    QCOMPARE(text->textAtOffset(10, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("three"));
    QCOMPARE(accessible->editableTextInterface() != nullptr, !v.read_only);
  }
}

// --- Input methods -----------------------------------------------------------

namespace {

void Compose(QWidget* box, const QString& preedit) {
  QInputMethodEvent event(preedit, {});
  QApplication::sendEvent(box, &event);
}

void Commit(QWidget* box, const QString& text) {
  QInputMethodEvent event;
  event.setCommitString(text);
  QApplication::sendEvent(box, &event);
}

}  // namespace

// A press while composing commits the composition where it was typed, then
// moves the caret, as the stock boxes do; with no platform input method
// here, the box commits it itself.
void TextViewTest::pressCommitsTheComposition() {
  TextView* in = view("memurlinput");
  in->writeText(u"line one\r\nline two");
  in->setFocus();
  in->setSelection(8, 8);
  Compose(in, QStringLiteral("zhong"));
  QSignalSpy changes(in, &TextView::change);
  QTest::mouseClick(in->viewport(), Qt::LeftButton, {}, Before(in, 10));
  QCOMPARE(ToQString(in->readView()),
           QStringLiteral("line onezhong\r\nline two"));
  QCOMPARE(in->cursorPosition(), 15);
  QCOMPARE(changes.count(), 1);

  // The single-line box too: the text goes where it was composed.
  auto* edit = window_->findChild<Edit*>(QStringLiteral("edtmd5string"));
  window_->findChild<QTabWidget*>(QStringLiteral("PageControl1"))
      ->setCurrentIndex(1);
  edit->setFocus();
  edit->writeText(u"abcdef");
  Compose(edit, QString::fromUtf16(u"中文"));
  QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, Before(edit, 0));
  QCOMPARE(ToQString(edit->readView()), QString::fromUtf16(u"abcdef中文"));
  QCOMPARE(edit->cursorPosition(), 0);
}

// The composition is drawn (underlined, so it differs from the same text
// committed), a centred box centres it, and once it goes the line is drawn
// as before: no cached copy of it stays behind.
void TextViewTest::compositionIsDrawnAndLeavesNoGhost() {
  TextView* in = view("memescapeinput");
  in->writeText(u"first\r\nsecond");
  in->setFocus();
  in->setSelection(5, 5);
  const QImage before = in->viewport()->grab().toImage();
  Compose(in, QStringLiteral("ab"));
  const QImage composing = in->viewport()->grab().toImage();
  QVERIFY(composing != before);
  Compose(in, QString());
  QCOMPARE(in->viewport()->grab().toImage(), before);
  Commit(in, QStringLiteral("ab"));
  QVERIFY(in->viewport()->grab().toImage() != composing);
  QCOMPARE(ToQString(in->readView()), QStringLiteral("firstab\r\nsecond"));

  // A long composition wraps: the line after it moves down.
  const int second_y = in->characterRect(9).top();
  Compose(in, Repeat(QStringLiteral("pinyin "), 40));
  QVERIFY(in->characterRect(9).isNull() ||
          in->characterRect(9).top() > second_y + in->lineHeight());
  Compose(in, QString());

  auto* edit = window_->findChild<Edit*>(QStringLiteral("edtmd5string"));
  window_->findChild<QTabWidget*>(QStringLiteral("PageControl1"))
      ->setCurrentIndex(1);
  edit->setFocus();
  edit->writeText(u"");
  Compose(edit, QStringLiteral("mmmmmm"));
  const QFontMetricsF metrics(edit->font(), edit->viewport());
  const qreal half = metrics.horizontalAdvance(QStringLiteral("mmmmmm")) / 2;
  const int middle = edit->viewport()->width() / 2;
  // The caret ends the composition, which stands in the middle.
  QVERIFY(std::abs(edit->cursorRect().x() - (middle + half)) <= 3);
  // A long one scrolls so that its end shows.
  Compose(edit, Repeat(QStringLiteral("m"), 400));
  QVERIFY(edit->cursorRect().x() <= edit->viewport()->width());
  QVERIFY(edit->cursorRect().x() >= 0);
}

// The input method learns of every caret move, so its candidate window
// stays at the caret.
void TextViewTest::candidateWindowFollowsTheCaret() {
  TextView* in = view("memurlinput");
  in->writeText(u"one\r\ntwo\r\nthree");
  in->setFocus();
  QInputMethod* method = QGuiApplication::inputMethod();
  QSignalSpy moved(method, &QInputMethod::cursorRectangleChanged);
  for (const Qt::Key key : {Qt::Key_Down, Qt::Key_End, Qt::Key_Down}) {
    moved.clear();
    QTest::keyClick(in, key);
    QVERIFY(!moved.isEmpty());
    const QRect want(
        in->viewport()->mapTo(window_.get(), in->cursorRect().topLeft()),
        in->cursorRect().size());
    QCOMPARE(method->cursorRectangle().toRect(), want);
  }
  moved.clear();
  Compose(in, QStringLiteral("ni"));
  QVERIFY(!moved.isEmpty());
  Compose(in, QString());
}

int main(int argc, char** argv) {
  Application app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  TextViewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "textview_test.moc"
