// The text box on its own (TextView, Edit) on the offscreen platform:
// selection, copying, the cut at U+0000, wrapping at the width, scrolling,
// editing and what accessibility tools see. Every test gets fresh boxes.
#include "textview.h"

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QMenu>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <QtTest>
#include <array>
#include <functional>
#include <memory>

#include "edit.h"
#include "qtext.h"
#include "stock_box.h"
#include "textviewaccessible.h"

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

void Compose(QWidget* box, const QString& preedit) {
  QInputMethodEvent event(preedit, {});
  QApplication::sendEvent(box, &event);
}

void Commit(QWidget* box, const QString& text) {
  QInputMethodEvent event;
  event.setCommitString(text);
  QApplication::sendEvent(box, &event);
}

QString Repeat(const QString& piece, int times) {
  QString text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

}  // namespace

// The boxes a test works on, in a window of their own, sized as a page's:
// an editable memo, a read-only one and a centred edit box, in a 12 px font.
class Host : public QWidget {
 public:
  Host() {
    QFont font;
    font.setPixelSize(12);
    setFont(font);
    resize(516, 217);
    Place(new TextView(this), "memo", 5, 5, 388, 59);
    Place(new TextView(this), "output", 5, 70, 388, 59)->makeOutput();
    Place(new Edit(this), "edit", 5, 140, 484, 16)
        ->setAlignment(Qt::AlignCenter);
  }

 private:
  template <class Box>
  Box* Place(Box* box, const char* name, int x, int y, int width, int height) {
    box->setObjectName(QLatin1String(name));
    box->setGeometry(x, y, width, height);
    return box;
  }
};

// Our memo in the window's font beside a shown QPlainTextEdit holding the
// same text and selection, for sessions whose scrolling matters: presses
// are aimed at a row as each box shows it, and `same` compares the state
// and the first row shown, warning with both when they differ.
class MemoBesideStock {
 public:
  MemoBesideStock(TextView& ours, const QString& text, qsizetype anchor,
                  qsizetype position)
      : ours_(ours) {
    ours_.setFont(WindowFont());
    WriteOurs(ours_, text, 0, 0);
    origin_ = ours_.cursorRect().topLeft();
    WriteOurs(ours_, text, anchor, position);
    stock_ = MakeStockBox(ours_, text, anchor, position);
    ShowStockBox(*stock_);
  }

  [[nodiscard]] bool exposed() const {
    return QTest::qWaitForWindowExposed(stock_.get());
  }
  [[nodiscard]] TextView& ours() const { return ours_; }
  [[nodiscard]] QWidget& stock() const { return *stock_; }
  [[nodiscard]] StockMemo& memo() const {
    return static_cast<StockMemo&>(*stock_);
  }
  // Both boxes, for keys and input methods.
  [[nodiscard]] std::array<QWidget*, 2> boxes() const {
    return {&ours_, stock_.get()};
  }
  // The middle of row `row` shown, `x` pixels in, on ours.
  [[nodiscard]] QPoint ourPoint(int row, int x) const {
    const int height = ours_.lineHeight();
    return {origin_.x() + x, origin_.y() + row * height + height / 2};
  }
  void click(int row, int x, Qt::KeyboardModifiers modifiers = {}) const {
    QTest::mouseClick(ours_.viewport(), Qt::LeftButton, modifiers,
                      ourPoint(row, x));
    QTest::mouseClick(MouseTarget(*stock_), Qt::LeftButton, modifiers,
                      memo().rowPoint(row, x));
  }
  [[nodiscard]] bool same(const char* after) const {
    const BoxState ours_state = OurState(ours_);
    const BoxState stock_state = StockState(*stock_);
    const int stock_top = memo().verticalScrollBar()->value();
    if (ours_state == stock_state && ours_.firstVisibleLine() == stock_top) {
      return true;
    }
    qWarning("after %s: ours %s first row shown %lld, want %s first row "
             "shown %d (QPlainTextEdit)",
             after, qPrintable(ours_state.describe()),
             static_cast<long long>(ours_.firstVisibleLine()),
             qPrintable(stock_state.describe()), stock_top);
    return false;
  }

 private:
  TextView& ours_;
  QPoint origin_;
  std::unique_ptr<QWidget> stock_;
};

class TextViewTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void mouseDragSelects();
  void keyboardSelects();
  void pressesOnWrappedRowsMatchStock_data();
  void pressesOnWrappedRowsMatchStock();
  void pressesAlongRightToLeftRowsMatchStock_data();
  void pressesAlongRightToLeftRowsMatchStock();
  void clicksBesideRightToLeftTextMatchStock_data();
  void clicksBesideRightToLeftTextMatchStock();
  void rightToLeftRowsArePaintedAsStock();
  void editingKeysMatchStock_data();
  void editingKeysMatchStock();
  void clicksPlaceTheCaretAsStock();
  void editBoxScrollsAsStock_data();
  void editBoxScrollsAsStock();
  void tripleClickSelectsTheLine();
  void scrollsAsStock_data();
  void scrollsAsStock();
  void pressAfterACommitMatchesStock();
  void compositionAboveTheRowsShownMatchesStock();
  void doubleClickDragOverASelectionMatchesStock();
  void dragLetGoPastTheRightEdgeMatchesStock();
  void tripleClickDragSelectsByLines_data();
  void tripleClickDragSelectsByLines();
  void extendAfterDoubleClick_data();
  void extendAfterDoubleClick();
  void linesOutlastAClickOnTheSelection();
  void upAfterTheLinesComeBackMatchesStock_data();
  void upAfterTheLinesComeBackMatchesStock();
  void shiftClickAfterAnEdit_data();
  void shiftClickAfterAnEdit();
  void shiftClickAfterAnUndoMatchesStock_data();
  void shiftClickAfterAnUndoMatchesStock();
  void deletionsUndoInStockSteps_data();
  void deletionsUndoInStockSteps();
  void pressOnTheSelection_data();
  void pressOnTheSelection();
  void dragHoverShowsADropCaretOnly();
  void contextMenuCopies();
  void holdsExactTextAndCopiesCrLfAsLf();
  void copiesTheTextAsItWasWhenCopied();
  void wrapsAtTheWidth_data();
  void wrapsAtTheWidth();
  void rewrapsWhenNarrower();
  void scrollsByWheelAndKeyboard();
  void farCaretShowsAsWhenAllIsLaidOut();
  void keepsSurrogatePairsWhole();
  void editBoxKeepsOneLine();
  void editBoxShowsEveryCharacter();
  void readsAsTextField();
  void pressCommitsTheComposition();
  void inputMatchesStock_data();
  void inputMatchesStock();
  void undoAfterInputMatchesStock();
  void compositionIsDrawnAndLeavesNoGhost();
  void wrappedCompositionShowsTheCaretsRow();
  void candidateWindowFollowsTheCaret();

 private:
  // The box `name`: "memo", "output" or "edit".
  TextView* view(const char* name) const {
    auto* found = host_->findChild<TextView*>(QLatin1String(name));
    if (found == nullptr) qFatal("no text view %s", name);
    return found;
  }

  std::unique_ptr<Host> host_;
};

void TextViewTest::init() {
  host_ = std::make_unique<Host>();
  host_->show();
  host_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(host_.get()));
}

void TextViewTest::cleanup() { host_.reset(); }

// --- Selection and copying ---------------------------------------------------

void TextViewTest::mouseDragSelects() {
  TextView* out = view("output");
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
  const QString wrapped = QStringLiteral("alpha beta ").repeated(8) + u'\n';
  // 28 CJK characters, then a word that wraps to the next row.
  const QString cjk = QStringLiteral("中文输入").repeated(7) + QStringLiteral("abcdefgh ijk");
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
      // Consecutive deletions undo as one step (memo only: a QLineEdit
      // undoes in steps of its own).
      {"Backspace, Left, Delete, undo", QStringLiteral("%41x\nend"), 4, {{Qt::Key_Backspace}, {Qt::Key_Left}, {Qt::Key_Delete}, {Qt::Key_Z, ctrl}}},
      // Faults the random sessions found (parity_test).
      {"Up on the first line keeps the selection", lines, 3, {{Qt::Key_Right, shift}, {Qt::Key_Up}}},
      {"Down on the last line keeps the selection", lines, 30, {{Qt::Key_Right, shift}, {Qt::Key_Down}}},
      {"Delete takes a whole flag", QStringLiteral("\U0001F1E9\U0001F1EAx"), 0, {{Qt::Key_Delete}}},
      {"Right passes a whole ZWJ sequence", QStringLiteral("\U0001F468\u200D\U0001F469x"), 0, {{Qt::Key_Right, shift}}},
      {"Backspace, undo, type", QStringLiteral("hello"), 5, {{Qt::Key_Backspace}, {Qt::Key_Z, ctrl}, {Qt::Key_Exclam}}},
      {"Delete twice, undo", QStringLiteral("_i\nx"), 0, {{Qt::Key_Delete}, {Qt::Key_Delete}, {Qt::Key_Z, ctrl}}},
      {"type over a selection, type, undo", words + QStringLiteral("\nz"), 0, {{Qt::Key_Right, shift}, {Qt::Key_X}, {Qt::Key_Y}, {Qt::Key_Z, ctrl}}},
      {"Ctrl+Right over CJK punctuation", QStringLiteral("试）。abc"), 0, {{Qt::Key_Right, ctrl}}},
      {"End on a line wrapped after a blank", wrapped, 0, {{Qt::Key_End}}},
      {"Ctrl+Backspace over blanks stops at the line's start", QStringLiteral("ab\n  "), 5, {{Qt::Key_Backspace, ctrl}}},
      {"Ctrl+Backspace, Delete, undo", QStringLiteral("ar\nz"), 1, {{Qt::Key_Backspace, ctrl}, {Qt::Key_Delete}, {Qt::Key_Z, ctrl}}},
      {"Ctrl+Right in CJK", QStringLiteral("中文 输入 abc"), 0, {{Qt::Key_Right, ctrl}, {Qt::Key_Right, ctrl}}},
      {"Down, Down, Up through rows wrapped after blanks", wrapped, 5, {{Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Up}}},
      {"End, Right, Down on a row wrapped after a blank", wrapped, 5, {{Qt::Key_End}, {Qt::Key_Right}, {Qt::Key_Down}}},
      {"Down and Up through rows wrapped next to CJK", cjk + u'\n' + cjk, 27, {{Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Up}, {Qt::Key_Up}}},
      // The row below ends left of the caret: before its last character.
      {"Down past the end of a wrapped row", QStringLiteral("中文输入").repeated(7) + QStringLiteral("ab\n") + cjk, 30, {{Qt::Key_Down}}},
      {"Up past the end of a wrapped row", cjk + u'\n' + QStringLiteral("中文输入").repeated(7) + QStringLiteral("ab"), 71, {{Qt::Key_Up}, {Qt::Key_Up}}},
      // A deletion that finds nothing to delete still forgets the x kept
      // for Up and Down (memo seed 310990: PageDown, Delete, Shift+Up).
      {"Down, Delete at the end, Up", QStringLiteral("a longer first line\nab"), 12, {{Qt::Key_Down}, {Qt::Key_Delete}, {Qt::Key_Up}}},
      {"PageDown, Delete at the end, Shift+Up", QStringLiteral("a longer first line\nab"), 12, {{Qt::Key_PageDown}, {Qt::Key_Delete}, {Qt::Key_Up, shift}}},
      {"Down, Ctrl+Delete at the end, Up", QStringLiteral("a longer first line\nab"), 12, {{Qt::Key_Down}, {Qt::Key_Delete, ctrl}, {Qt::Key_Up}}},
      {"Up, Backspace at the start, Down", QStringLiteral("\na longer line"), 9, {{Qt::Key_Up}, {Qt::Key_Backspace}, {Qt::Key_Down}}},
      {"Up, Ctrl+Backspace at the start, Down", QStringLiteral("\na longer line"), 9, {{Qt::Key_Up}, {Qt::Key_Backspace, ctrl}, {Qt::Key_Down}}},
  };
  for (const auto& row : rows) {
    QTest::addRow("memo: %s", row.name)
        << QStringLiteral("memo") << row.text << row.caret << row.keys;
    if (!row.text.contains(u'\n')) {
      QTest::addRow("edit: %s", row.name)
          << QStringLiteral("edit") << row.text << row.caret << row.keys;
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
  WriteOurs(*ours, text, caret, caret);
  const std::unique_ptr<QWidget> stock = MakeStockBox(*ours, text, caret, caret);
  ShowStockBox(*stock);
  QVERIFY(QTest::qWaitForWindowExposed(stock.get()));

  QString typed;
  for (const Stroke& stroke : keys) {
    QTest::keyClick(ours, stroke.key, stroke.modifiers);
    QTest::keyClick(stock.get(), stroke.key, stroke.modifiers);
    typed += QKeySequence(stroke.key | stroke.modifiers).toString() + u' ';
  }
  const BoxState ours_state = OurState(*ours);
  const BoxState stock_state = StockState(*stock);
  QVERIFY2(ours_state == stock_state,
           qPrintable(QStringLiteral("keys %1on \"%2\" at %3: ours %4, want %5 (%6)")
                          .arg(typed, Escaped(text))
                          .arg(caret)
                          .arg(ours_state.describe(), stock_state.describe(),
                               QLatin1String(stock->metaObject()->className()))));
}

// A click at any x along a line puts the caret where a click there puts it
// in a QPlainTextEdit (before a character when left of its middle),
// measured from where each box starts its text.
void TextViewTest::clicksPlaceTheCaretAsStock() {
  const QString text = QStringLiteral("Il1| 0O0o wm.,;:  中文 café");
  TextView* ours = view("memo");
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

// A press on a row a memo wrapped puts the caret where a press there puts
// it in a QPlainTextEdit and scrolls as it does (an output, as a read-only
// one, not at all); keys after it show that the caret is on the same row
// at the same x.
void TextViewTest::pressesOnWrappedRowsMatchStock_data() {
  QTest::addColumn<QString>("box");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("row");
  QTest::addColumn<int>("x");  // from where the text starts
  QTest::addColumn<bool>("triple");  // a triple-click, not a click
  QTest::addColumn<Strokes>("keys");
  const QString wrapped = QStringLiteral("alpha beta ").repeated(8);
  // 28 CJK characters, then a word that wraps to the next row.
  const QString cjk =
      QStringLiteral("中文输入").repeated(7) + QStringLiteral("abcdefgh ijk");
  const struct {
    const char* name;
    QString text;
    int row;
    int x;
    Strokes keys;
    bool triple = false;
  } rows[] = {
      {"past a row wrapped after a blank", wrapped, 0, 378, {}},
      {"past a row wrapped after a blank, Down", wrapped, 0, 378, {{Qt::Key_Down}}},
      {"over the blanks that end a wrapped row", QStringLiteral("alpha beta") + QString(20, u' ') + QString(55, u'x'), 0, 100, {}},
      {"past a row wrapped next to CJK", cjk, 0, 378, {}},
      {"over the blanks past the width that end a line", QStringLiteral("gamma") + QString(80, u' ') + QStringLiteral("\nz"), 0, 380, {}},
      {"over the blanks that end a line's last row", wrapped + QStringLiteral("gamma") + QString(60, u' ') + QStringLiteral("\nz"), 1, 380, {}},
      {"over the blanks that end a line", QStringLiteral("gamma") + QString(20, u' ') + QStringLiteral("\nz"), 0, 60, {}},
      {"past a row wrapped next to CJK, Up", cjk + u'\n' + cjk, 2, 378, {{Qt::Key_Up}}},
      {"past a row wrapped next to CJK, Down", cjk + u'\n' + cjk, 0, 378, {{Qt::Key_Down}, {Qt::Key_Down}}},
  };
  for (const auto& row : rows) {
    QTest::addRow("memo: %s", row.name) << QStringLiteral("memo") << row.text
                                        << row.row << row.x << row.triple
                                        << row.keys;
  }
  // The line goes on below the rows shown: the caret ends up there.
  const QString longer = wrapped.repeated(3);
  QTest::addRow("memo: a triple-click on a long line")
      << QStringLiteral("memo") << longer << 0 << 50 << true << Strokes{};
  QTest::addRow("output: a triple-click on a long line")
      << QStringLiteral("output") << longer << 0 << 50 << true << Strokes{};
}

void TextViewTest::pressesOnWrappedRowsMatchStock() {
  QFETCH(QString, box);
  QFETCH(QString, text);
  QFETCH(int, row);
  QFETCH(int, x);
  QFETCH(bool, triple);
  QFETCH(Strokes, keys);
  TextView* ours = view(qPrintable(box));
  WriteOurs(*ours, text, 0, 0);
  const std::unique_ptr<QWidget> stock = MakeStockBox(*ours, text, 0, 0);
  ShowStockBox(*stock);
  QVERIFY(QTest::qWaitForWindowExposed(stock.get()));

  const QRect start = ours->cursorRect();
  const QPoint our_point(
      start.left() + x,
      start.top() + row * ours->lineHeight() + ours->lineHeight() / 2);
  const QPoint stock_point =
      static_cast<StockMemo*>(stock.get())->rowPoint(row, x);
  for (const auto& [target, at] :
       {std::pair(ours->viewport(), our_point),
        std::pair(MouseTarget(*stock), stock_point)}) {
    if (triple) {
      // QTest's double-click sends only the double-click event.
      QTest::mousePress(target, Qt::LeftButton, {}, at);
      QTest::mouseRelease(target, Qt::LeftButton, {}, at);
      QTest::mouseDClick(target, Qt::LeftButton, {}, at);
      QTest::mouseRelease(target, Qt::LeftButton, {}, at);
    }
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
  }
  QString typed;
  for (const Stroke& stroke : keys) {
    QTest::keyClick(ours, stroke.key, stroke.modifiers);
    QTest::keyClick(stock.get(), stroke.key, stroke.modifiers);
    typed += u' ' + QKeySequence(stroke.key | stroke.modifiers).toString();
  }
  const BoxState ours_state = OurState(*ours);
  const BoxState stock_state = StockState(*stock);
  const qsizetype stock_top =
      static_cast<QPlainTextEdit*>(stock.get())->verticalScrollBar()->value();
  QVERIFY2(ours_state == stock_state && ours->firstVisibleLine() == stock_top,
           qPrintable(QStringLiteral("%1 at row %2 x %3%4 on \"%5\": ours %6 "
                                     "first row shown %7, want %8 first row "
                                     "shown %9 (QPlainTextEdit)")
                          .arg(QLatin1String(triple ? "triple-click" : "press"))
                          .arg(row)
                          .arg(x)
                          .arg(typed, Escaped(text), ours_state.describe())
                          .arg(ours->firstVisibleLine())
                          .arg(stock_state.describe())
                          .arg(stock_top)));
}

// Paragraphs that start right to left, as the stock memo lays them out:
// every row in the paragraph's direction (a row of Latin words in a Persian
// paragraph too), left-aligned, a wrapped row answering as a row that is not
// its paragraph's last. A row starting right to left in a left-to-right
// paragraph reads left to right.
QString PersianFirst() {
  return QStringLiteral("\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645 ") +
         QStringLiteral("alpha beta  gamma a1 ").repeated(5);
}

QString HebrewWithDigits() {
  return QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd "
                        "123 abc, ")
      .repeated(8);
}

QString PersianInLatin() {
  return QStringLiteral("alpha beta gamma delta ").repeated(3) +
         QStringLiteral("\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645 x ")
             .repeated(6);
}

// The points of row `row` (counted from the first shown) at `x` from the
// left edge of where each box lays its text out.
std::pair<QPoint, QPoint> RowPoints(TextView& ours, QWidget& stock, int row,
                                    int x) {
  const int height = ours.lineHeight();
  return {QPoint(2 + x, 2 + row * height + height / 2),
          static_cast<StockMemo&>(stock).rowPoint(row, x)};
}

void TextViewTest::pressesAlongRightToLeftRowsMatchStock_data() {
  QTest::addColumn<QString>("box");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("row");
  QTest::addColumn<bool>("window_font");
  const QString one_row = QStringLiteral(
      "\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645\U0001F1E9\U0001F1EA x "
      "a  a1 delta42 beta The delta42 i gamma The quick  alpha");
  const struct {
    const char* name;
    QString text;
    int row;
  } rows[] = {
      {"a Latin run after Persian, wrapped after two blanks", one_row, 0},
      {"its last row", one_row, 1},
      {"Latin rows of a Persian paragraph", PersianFirst(), 1},
      {"its last row, Latin", PersianFirst(), 2},
      {"Hebrew and digits, a middle row", HebrewWithDigits(), 1},
      {"a Persian row in a Latin paragraph", PersianInLatin(), 1},
  };
  for (const auto& row : rows) {
    QTest::addRow("memo: %s", row.name) << QStringLiteral("memo") << row.text
                                        << row.row << false;
  }
  QTest::addRow("output: Latin rows of a Persian paragraph")
      << QStringLiteral("output") << PersianFirst() << 1 << false;
  // Its row had been laid out a pixel wider than ours and the stock
  // memo's, so presses landed a place off (memo seed 911515).
  QTest::addRow("memo: a Latin run after Persian, in the window's font")
      << QStringLiteral("memo")
      << QStringLiteral("\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645a->b?! "
                        "betadelta42 a1 a1 The  quick delta42 a1 quick i i "
                        "gamma")
      << 0 << true;
}

// A press at every x along a row (and past both its ends) puts the caret
// where it goes in the stock memo.
void TextViewTest::pressesAlongRightToLeftRowsMatchStock() {
  QFETCH(QString, box);
  QFETCH(QString, text);
  QFETCH(int, row);
  QFETCH(bool, window_font);
  TextView* ours = view(qPrintable(box));
  if (window_font) ours->setFont(WindowFont());
  WriteOurs(*ours, text, 0, 0);
  const std::unique_ptr<QWidget> stock = MakeStockBox(*ours, text, 0, 0);
  ShowStockBox(*stock);
  QVERIFY(QTest::qWaitForWindowExposed(stock.get()));
  QStringList differences;
  for (int x = -4; x <= ours->viewport()->width(); ++x) {
    const auto [our_point, stock_point] = RowPoints(*ours, *stock, row, x);
    QTest::mouseClick(ours->viewport(), Qt::LeftButton, {}, our_point);
    QTest::mouseClick(MouseTarget(*stock), Qt::LeftButton, {}, stock_point);
    const qsizetype want = StockState(*stock).caret;
    if (OurState(*ours).caret != want) {
      differences << QStringLiteral("x %1: %2, want %3")
                         .arg(x)
                         .arg(OurState(*ours).caret)
                         .arg(want);
    }
  }
  QVERIFY2(differences.isEmpty(),
           qPrintable(QStringLiteral("presses along row %1: %2 on \"%3\"")
                          .arg(row)
                          .arg(differences.join(u"; "), Escaped(text))));
}

void TextViewTest::clicksBesideRightToLeftTextMatchStock_data() {
  QTest::addColumn<QString>("box");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("row");
  QTest::addColumn<int>("x");  // from the left edge of the text
  QTest::addColumn<int>("clicks");  // 1, 2 or 3 at once
  QTest::addColumn<Strokes>("keys");
  const struct {
    const char* name;
    QString text;
    int row;
    int x;
    int clicks;
    Strokes keys;
  } rows[] = {
      {"a double-click on a Latin word", PersianFirst(), 1, 120, 2, {}},
      {"a double-click on the Persian word", PersianFirst(), 0, 350, 2, {}},
      {"a triple-click", PersianFirst(), 1, 200, 3, {}},
      {"Down keeps the x", PersianFirst(), 0, 100, 1,
       {{Qt::Key_Down}, {Qt::Key_Down}}},
      {"Up keeps the x", PersianFirst(), 2, 40, 1, {{Qt::Key_Up}, {Qt::Key_Up}}},
      {"Shift+Up", HebrewWithDigits(), 2, 200, 1,
       {{Qt::Key_Up, Qt::ShiftModifier}}},
      {"Down from a Persian row in a Latin paragraph", PersianInLatin(), 1,
       60, 1, {{Qt::Key_Down}}},
  };
  for (const auto& row : rows) {
    QTest::addRow("memo: %s", row.name) << QStringLiteral("memo") << row.text
                                        << row.row << row.x << row.clicks
                                        << row.keys;
  }
  QTest::addRow("output: a double-click on a Latin word")
      << QStringLiteral("output") << PersianFirst() << 1 << 120 << 2
      << Strokes{};
}

// Double- and triple-clicks take the word or line the stock memo takes, and
// Up and Down go on from a press keeping its x as the stock memo does.
void TextViewTest::clicksBesideRightToLeftTextMatchStock() {
  QFETCH(QString, box);
  QFETCH(QString, text);
  QFETCH(int, row);
  QFETCH(int, x);
  QFETCH(int, clicks);
  QFETCH(Strokes, keys);
  TextView* ours = view(qPrintable(box));
  WriteOurs(*ours, text, 0, 0);
  const std::unique_ptr<QWidget> stock = MakeStockBox(*ours, text, 0, 0);
  ShowStockBox(*stock);
  QVERIFY(QTest::qWaitForWindowExposed(stock.get()));
  const auto [our_point, stock_point] = RowPoints(*ours, *stock, row, x);
  for (const auto& [target, at] :
       {std::pair(ours->viewport(), our_point),
        std::pair(MouseTarget(*stock), stock_point)}) {
    if (clicks >= 2) {
      // QTest's double-click sends only the double-click event.
      QTest::mousePress(target, Qt::LeftButton, {}, at);
      QTest::mouseRelease(target, Qt::LeftButton, {}, at);
      QTest::mouseDClick(target, Qt::LeftButton, {}, at);
      QTest::mouseRelease(target, Qt::LeftButton, {}, at);
    }
    if (clicks != 2) QTest::mouseClick(target, Qt::LeftButton, {}, at);
  }
  QString typed;
  for (const Stroke& stroke : keys) {
    QTest::keyClick(ours, stroke.key, stroke.modifiers);
    QTest::keyClick(stock.get(), stroke.key, stroke.modifiers);
    typed += u' ' + QKeySequence(stroke.key | stroke.modifiers).toString();
  }
  const BoxState ours_state = OurState(*ours);
  const BoxState stock_state = StockState(*stock);
  // The text last: a long one is cut off.
  const auto shown = [](const BoxState& state) {
    return QStringLiteral("caret %1 anchor %2 selected \"%3\"")
        .arg(state.caret)
        .arg(state.anchor)
        .arg(Escaped(state.selected));
  };
  QVERIFY2(ours_state == stock_state,
           qPrintable(QStringLiteral("%1 click(s) at row %2 x %3%4: ours %5, "
                                     "want %6 (QPlainTextEdit) on \"%7\"")
                          .arg(clicks)
                          .arg(row)
                          .arg(x)
                          .arg(typed, shown(ours_state), shown(stock_state),
                               Escaped(text))));
}

// Each row of a paragraph that starts right to left is painted where the
// stock memo paints it: its ink spans the same pixels, row by row (a row
// shaped among its neighbours had been left out of the painting).
void TextViewTest::rightToLeftRowsArePaintedAsStock() {
  const QString text = PersianFirst() + u'\n' + HebrewWithDigits();
  TextView* ours = view("output");
  WriteOurs(*ours, text, 0, 0);
  const std::unique_ptr<QWidget> stock = MakeStockBox(*ours, text, 0, 0);
  ShowStockBox(*stock);
  QVERIFY(QTest::qWaitForWindowExposed(stock.get()));
  const QImage our_image = ours->viewport()->grab().toImage();
  const QImage stock_image = MouseTarget(*stock)->grab().toImage();
  // The leftmost and rightmost columns with ink in row `row`.
  const auto ink = [&](const QImage& image, int row) {
    const QRgb paper = image.pixel(0, 0);
    int left = image.width();
    int right = -1;
    const int top = 2 + row * ours->lineHeight();
    for (int y = top; y < top + ours->lineHeight() && y < image.height();
         ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, y) != paper) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
    }
    return std::pair(left, right);
  };
  QStringList differences;
  for (int row = 0; row < static_cast<StockMemo*>(stock.get())->rowsShown();
       ++row) {
    const auto [our_left, our_right] = ink(our_image, row);
    const auto [stock_left, stock_right] = ink(stock_image, row);
    if (std::abs(our_left - stock_left) > 1 ||
        std::abs(our_right - stock_right) > 1) {
      differences << QStringLiteral("row %1 ours %2..%3, want %4..%5")
                         .arg(row)
                         .arg(our_left)
                         .arg(our_right)
                         .arg(stock_left)
                         .arg(stock_right);
    }
  }
  QVERIFY2(differences.isEmpty(), qPrintable(differences.join(u"; ")));
}

// An edit box scrolls sideways as a QLineEdit does and lays tabs out at its
// stops: after the keys, a click at every few pixels along the box puts the
// caret where it goes in a QLineEdit of the same size, font and alignment,
// each box painted after every event as on an idle machine.
void TextViewTest::editBoxScrollsAsStock_data() {
  QTest::addColumn<int>("alignment");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("caret");
  QTest::addColumn<Strokes>("keys");
  QTest::addColumn<QString>("preedit");  // composed, then taken back
  const auto ctrl = Qt::ControlModifier;
  const int left = Qt::AlignLeft;
  const int centre = Qt::AlignCenter;
  const int right = Qt::AlignRight;
  const QString words = QStringLiteral("alpha beta gamma delta42 foo_bar ").repeated(5);
  const QString tabs = QStringLiteral("a\tbb\tccc\t\td ");
  const QString composed = QStringLiteral(" delta42 a1 eta i x x beta x i a1 Tma The  The alpha  a1 gamma del2 ick  quima \U0001F600 delti\U0001F468\u200D\U0001F469\u200D\U0001F467");
  const struct {
    const char* name;
    int alignment;
    QString text;
    int caret;
    Strokes keys;
    QString preedit = {};
  } rows[] = {
      // Found by the random sessions (parity_test).
      {"End scrolls to the end", left, words, 0, {{Qt::Key_End}}},
      {"Home after End", left, words, 0, {{Qt::Key_End}, {Qt::Key_Home}}},
      {"a caret in the middle, never scrolled", left, words, 15, {}},
      {"the end comes into the box", left, words, int(words.size()), {{Qt::Key_Backspace, ctrl}, {Qt::Key_Backspace, ctrl}, {Qt::Key_Backspace, ctrl}, {Qt::Key_Backspace, ctrl}}},
      {"Ctrl+A scrolls to the end", left, words, 0, {{Qt::Key_A, ctrl}}},
      {"tab stops", left, tabs, 0, {}},
      {"tab stops, scrolled", left, tabs.repeated(12), 0, {{Qt::Key_End}}},
      // Longer than the box shapes whole: shaped around the view only.
      {"typing at the start of a long line", centre, words.repeated(30), 0, {{Qt::Key_X}, {Qt::Key_Right, ctrl}}},
      {"a long line with tabs, scrolled", left, (words + tabs).repeated(25), 0, {{Qt::Key_End}, {Qt::Key_Left, ctrl}, {Qt::Key_Left, ctrl}}},
      {"centred", centre, QStringLiteral("alpha beta"), 0, {}},
      {"centred, grown past the width", centre, words.left(80), 80, {{Qt::Key_X}, {Qt::Key_Y}, {Qt::Key_Z}}},
      {"past the ends of a right-to-left word", centre, QStringLiteral("\u0645\u06CC "), 0, {}},
      // Left and right swap for a text that reads right to left.
      {"a right-to-left word, left-aligned", left, QStringLiteral("\u0645\u06CC "), 0, {}},
      {"a right-to-left word, right-aligned", right, QStringLiteral("\u062E!"), 2, {}},
      {"right-aligned", right, QStringLiteral("alpha\tbeta"), 3, {}},
      {"right-aligned, shortened", right, words, int(words.size()), {{Qt::Key_Backspace, ctrl}, {Qt::Key_Backspace, ctrl}, {Qt::Key_Home}}},
      // The pre-edit is shaped with the text around it, as QLineEdit
      // shapes it, so the box scrolls to the same pixel while composing.
      {"a composition taken back", right, composed, int(composed.size()) - 9, {}, QStringLiteral("zhong")},
  };
  for (const auto& row : rows) {
    QTest::newRow(row.name) << row.alignment << row.text << row.caret
                            << row.keys << row.preedit;
  }
}

void TextViewTest::editBoxScrollsAsStock() {
  QFETCH(int, alignment);
  QFETCH(QString, text);
  QFETCH(int, caret);
  QFETCH(Strokes, keys);
  QFETCH(QString, preedit);
  TextView* ours = view("edit");
  ours->setAlignment(Qt::Alignment(alignment));
  // The window's font, whose advances are not whole pixels.
  if (!preedit.isEmpty()) ours->setFont(WindowFont());
  WriteOurs(*ours, text, caret, caret);
  const std::unique_ptr<QWidget> stock = MakeStockBox(*ours, text, caret, caret);
  stock->show();
  QVERIFY(QTest::qWaitForWindowExposed(stock.get()));
  const auto paint = [&] {
    ours->viewport()->repaint();
    PaintStockBox(*stock);
  };
  paint();
  for (const Stroke& stroke : keys) {
    QTest::keyClick(ours, stroke.key, stroke.modifiers);
    QTest::keyClick(stock.get(), stroke.key, stroke.modifiers);
    paint();
  }
  if (!preedit.isEmpty()) {
    for (QWidget* box : {static_cast<QWidget*>(ours), stock.get()}) {
      Compose(box, preedit);
    }
    paint();
    for (QWidget* box : {static_cast<QWidget*>(ours), stock.get()}) {
      Compose(box, QString());
    }
    paint();
  }
  // The same x in both: the boxes' line rectangles start alike.
  const int y = ours->viewport()->height() / 2;
  QStringList differences;
  for (int x = -2; x <= ours->width() + 2; x += 3) {
    QTest::mouseClick(ours->viewport(), Qt::LeftButton, {}, QPoint(x, y));
    QTest::mouseClick(stock.get(), Qt::LeftButton, {}, QPoint(x, stock->height() / 2));
    paint();
    const BoxState ours_state = OurState(*ours);
    const BoxState stock_state = StockState(*stock);
    if (ours_state != stock_state) {
      differences << QStringLiteral("x %1: %2, want %3")
                         .arg(x)
                         .arg(ours_state.caret)
                         .arg(stock_state.caret);
    }
  }
  QVERIFY2(differences.isEmpty(),
           qPrintable(QStringLiteral("clicks along \"%1\" after the keys: %2 "
                                     "(caret after the click, want QLineEdit's)")
                          .arg(Escaped(text), differences.mid(0, 8).join(u"; "))));
}

void TextViewTest::keyboardSelects() {
  TextView* out = view("output");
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
  TextView* out = view("output");
  out->writeText(u"alpha beta\r\ngamma delta");
  QTest::mouseDClick(out->viewport(), Qt::LeftButton, {}, Before(out, 13));
  QTest::mousePress(out->viewport(), Qt::LeftButton, {}, Before(out, 13));
  QTest::mouseRelease(out->viewport(), Qt::LeftButton, {}, Before(out, 13));
  QCOMPARE(out->selectedText(), QStringLiteral("gamma delta"));
  QTest::mouseDClick(out->viewport(), Qt::LeftButton, {}, Before(out, 2));
  QTest::mouseClick(out->viewport(), Qt::LeftButton, {}, Before(out, 2));
  QCOMPARE(out->selectedText(), QStringLiteral("alpha beta\n"));
}

// Ctrl+A leaves a memo's view where it is, as in the stock memo; an
// editing key that then changes nothing (undo or redo with nothing to
// undo or redo) still shows the caret, at the end, as Ctrl+End does.
void TextViewTest::scrollsAsStock_data() {
  QTest::addColumn<QString>("box");
  QTest::addColumn<Strokes>("keys");
  const auto ctrl = Qt::ControlModifier;
  QTest::newRow("Ctrl+Z") << "memo" << Strokes{{Qt::Key_Z, ctrl}};
  QTest::newRow("Ctrl+Y") << "memo" << Strokes{{Qt::Key_Y, ctrl}};
  QTest::newRow("Ctrl+Shift+Z")
      << "memo" << Strokes{{Qt::Key_Z, ctrl | Qt::ShiftModifier}};
  // Down on the last line moves nothing but still shows the caret.
  QTest::newRow("memo: Down") << "memo" << Strokes{{Qt::Key_Down}};
  QTest::newRow("output: Down") << "output" << Strokes{{Qt::Key_Down}};
}

void TextViewTest::scrollsAsStock() {
  QFETCH(QString, box);
  QFETCH(Strokes, keys);
  TextView* in = view(qPrintable(box));
  const std::u16string_view text = u"a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng";
  in->writeText(text);
  QTest::keyClick(in, Qt::Key_End, Qt::ControlModifier);
  const qsizetype at_the_end = in->firstVisibleLine();
  QVERIFY(at_the_end > 0);
  in->writeText(u"");
  in->writeText(text);
  QCOMPARE(in->firstVisibleLine(), 0);
  QTest::keyClick(in, Qt::Key_A, Qt::ControlModifier);
  QCOMPARE(in->firstVisibleLine(), 0);
  for (const Stroke& stroke : keys) {
    QTest::keyClick(in, stroke.key, stroke.modifiers);
  }
  QCOMPARE(in->firstVisibleLine(), at_the_end);
}

// After an input method's commit the stock memo may stand a fraction of a
// pixel up, its rows' heights changing with the fonts they use (the row
// that takes a CJK character here gets shorter); a press on its second row
// shown still lands there, as on ours, which shows the same rows.
void TextViewTest::pressAfterACommitMatchesStock() {
  const QString text = QStringLiteral(
      "\nfoo_bar beta The a1 quickfoo_boo_bar The gamma x beh gammetalta42 "
      "quick quick quick foo_bar  quick  a1 i The i  The foo_barta  quick "
      "The alpha  i alpha i quick a1 The quick x \U0001D49C\U0001F1E9"
      "\U0001F1EA gamma");
  const MemoBesideStock boxes(*view("memo"), text, 26, 26);
  QVERIFY(boxes.exposed());
  for (QWidget* box : boxes.boxes()) {
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
  }
  boxes.click(0, 61);
  QVERIFY(boxes.same("the first click"));
  for (QWidget* box : boxes.boxes()) {
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\u554A"), -2, 1);
    QApplication::sendEvent(box, &commit);
  }
  QVERIFY(boxes.same("the commit"));
  boxes.click(1, 353);
  QVERIFY(boxes.same("the second click"));
}

// A double-click whose word runs on past the last row shown scrolls
// neither box, so a drag on from it back up a row takes words from the row
// under the pointer in both (memo seed 989045; ours had scrolled a row).
void TextViewTest::doubleClickDragOverASelectionMatchesStock() {
  const QString text = QStringLiteral(
      "\nxamma quick  foo_bar a1 foo_bar  x The x foo_bar The gamma  a1 "
      "alpha foo_badelta42 foo_bar delta42  a1 a1 foo.bar(baz, 42);"
      "\U0001F44D\U0001F3FD\u8f93\u5165\u6cd5.");
  const MemoBesideStock boxes(*view("memo"), text, 131, 43);
  QVERIFY(boxes.exposed());
  const auto drag = [&](QWidget* mouse, QPoint from, QPoint to) {
    QTest::mousePress(mouse, Qt::LeftButton, {}, from);
    QTest::mouseRelease(mouse, Qt::LeftButton, {}, from);
    QTest::mouseDClick(mouse, Qt::LeftButton, {}, from);
    QTest::mouseMove(mouse, (from + to) / 2);
    QTest::mouseMove(mouse, to);
    QTest::mouseRelease(mouse, Qt::LeftButton, {}, to);
  };
  drag(boxes.ours().viewport(), boxes.ourPoint(2, 354), boxes.ourPoint(1, 286));
  drag(MouseTarget(boxes.stock()), boxes.memo().rowPoint(2, 354),
       boxes.memo().rowPoint(1, 286));
  QVERIFY(boxes.same("the drag"));
}


// A drag let go past the right edge after a triple-click brings the caret
// at the lines' end into view, as the stock memo's release does; ours had
// scrolled only past the top or the bottom, so the next click landed a row
// apart (output seed 1101320).
void TextViewTest::dragLetGoPastTheRightEdgeMatchesStock() {
  const QString text = QStringLiteral(
      "\nx +alphta quick beta x quick a1 delta42 delta42 i The alpha  The "
      "delta42\n\tb alpha delta42  foo_bar foo_bar x x  alpha delta42 "
      "quick\n");
  const MemoBesideStock boxes(*view("output"), text, 86, 59);
  QVERIFY(boxes.exposed());
  const auto drag = [](QWidget* mouse, QPoint from, QPoint to) {
    QTest::mouseClick(mouse, Qt::LeftButton, {}, from);
    QTest::mouseDClick(mouse, Qt::LeftButton, {}, from);
    QTest::mouseRelease(mouse, Qt::LeftButton, {}, from);
    QTest::mousePress(mouse, Qt::LeftButton, {}, from);
    QTest::mouseMove(mouse, to);
    QTest::mouseRelease(mouse, Qt::LeftButton, {}, to);
  };
  drag(boxes.ours().viewport(), boxes.ourPoint(0, 107), boxes.ourPoint(1, 388));
  drag(MouseTarget(boxes.stock()), boxes.memo().rowPoint(0, 107),
       boxes.memo().rowPoint(1, 388));
  QVERIFY(boxes.same("the drag"));
  boxes.click(2, 103);
  QVERIFY(boxes.same("the click"));
}

// A composition whose text cursor ends up on a row shown, though its line
// starts on the row above the first shown, scrolls neither box, and a
// Shift+click after its commit lands on the same row in both (memo seed
// 900869: the word the caret was in went on to the next row).
void TextViewTest::compositionAboveTheRowsShownMatchesStock() {
  const QString text = QStringLiteral(
      "foo.bar(baz 42);gamma x The a1 gamma gamma beta delta42amuco_bar "
      "gamma alpho_bar x  quick quick quick x betaao_bari ack The  foo_bar "
      "delta42 gamma  i a1 i beta quick  delta4a1beta beta x i foo_bar The "
      "\u3002\U0001F468\u200D\U0001F469\u200D\U0001F467 The gammax += 1; x "
      "foo_bar");
  const MemoBesideStock boxes(*view("memo"), text, 56, 172);
  QVERIFY(boxes.exposed());
  QVERIFY(boxes.same("the start"));
  for (QWidget* box : boxes.boxes()) {
    QTest::keyClick(box, Qt::Key_Up, Qt::ShiftModifier);
  }
  QVERIFY(boxes.same("Shift+Up"));
  for (QWidget* box : boxes.boxes()) {
    Compose(box, QStringLiteral("n"));
    Compose(box, QStringLiteral("ni"));
  }
  QVERIFY(boxes.same("the composition"));
  for (QWidget* box : boxes.boxes()) {
    Commit(box, QStringLiteral("\u4f60\u597d"));
  }
  QVERIFY(boxes.same("the commit"));
  boxes.click(2, 305, Qt::ShiftModifier);
  QVERIFY(boxes.same("the Shift+click"));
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
  TextView* out = view("output");
  out->writeText(u"alpha beta\r\ngamma delta\r\nepsilon");
  QTest::mouseDClick(out->viewport(), Qt::LeftButton, {}, Before(out, from));
  QTest::mousePress(out->viewport(), Qt::LeftButton, {}, Before(out, from));
  QTest::mouseMove(out->viewport(), Before(out, to));
  QTest::mouseRelease(out->viewport(), Qt::LeftButton, {}, Before(out, to));
  QCOMPARE(out->selectedText(), selected);
}

// Shift+click or a drag after a double-click: a memo takes the word at the
// press up to its nearer end and keeps the double-clicked word, as
// QPlainTextEdit does; an edit box extends by characters, as QLineEdit
// does. A drag had not extended at all.
void TextViewTest::extendAfterDoubleClick_data() {
  QTest::addColumn<QString>("box");
  QTest::addColumn<bool>("drag");  // a drag on from the double-click
  QTest::addColumn<int>("to");
  QTest::addColumn<QString>("selected");
  // alpha beta gamma: the double-click takes "beta" (6 to 10).
  const struct {
    const char* name;
    const char* box;
    int to;
    QString selected;
  } rows[] = {
      {"memo: a later word, nearer its end", "memo", 15, "beta gamma"},
      {"memo: a later word, nearer its start", "memo", 11, "beta "},
      {"memo: an earlier word", "memo", 1, "alpha beta"},
      {"memo: within the word", "memo", 8, "beta"},
      // Qt finds no word start to go back to there.
      {"memo: the line's start", "memo", 0, "beta"},
      {"edit: by characters", "edit", 15, "beta gamm"},
  };
  for (const auto& row : rows) {
    for (const bool drag : {false, true}) {
      QTest::addRow("%s, %s", drag ? "drag" : "Shift+click", row.name)
          << QString::fromLatin1(row.box) << drag << row.to << row.selected;
    }
  }
}

void TextViewTest::extendAfterDoubleClick() {
  QFETCH(QString, box);
  QFETCH(bool, drag);
  QFETCH(int, to);
  QFETCH(QString, selected);
  TextView* in = view(qPrintable(box));
  in->writeText(u"alpha beta gamma");
  QWidget* mouse = in->viewport();
  QTest::mousePress(mouse, Qt::LeftButton, {}, Before(in, 7));
  QTest::mouseRelease(mouse, Qt::LeftButton, {}, Before(in, 7));
  QTest::mouseDClick(mouse, Qt::LeftButton, {}, Before(in, 7));
  QCOMPARE(in->selectedText(), QStringLiteral("beta"));
  if (drag) {
    QTest::mouseMove(mouse, Before(in, to));
    QTest::mouseRelease(mouse, Qt::LeftButton, {}, Before(in, to));
  } else {
    QTest::mouseRelease(mouse, Qt::LeftButton, {}, Before(in, 7));
    // Past the triple-click's window, or the press takes the line (the box
    // times it on the clock, Qt Test's events carry a time of their own).
    const int wait = QApplication::doubleClickInterval() * 3 / 2;
    QTest::qWait(wait);
    QTest::mouseClick(mouse, Qt::LeftButton, Qt::ShiftModifier, Before(in, to),
                      wait);
  }
  QCOMPARE(in->selectedText(), selected);
}

// A click on the selection keeps the lines a triple-click took, in the
// stock memo as in ours, and a double-click on blanks after it takes no
// word, so Shift+click still extends by those lines.
void TextViewTest::linesOutlastAClickOnTheSelection() {
  TextView* in = view("memo");
  in->writeText(u"   ab\r\ncd");
  QWidget* mouse = in->viewport();
  QTest::mouseDClick(mouse, Qt::LeftButton, {}, Before(in, 4));
  QTest::mouseClick(mouse, Qt::LeftButton, {}, Before(in, 4));
  QCOMPARE(in->selectedText(), QStringLiteral("   ab\n"));
  const int wait = QApplication::doubleClickInterval() * 3 / 2;
  QTest::qWait(wait);
  // On the selection: the caret goes there, the lines stay known; the
  // leading blanks hold no word.
  QTest::mouseClick(mouse, Qt::LeftButton, {}, Before(in, 1), wait);
  QTest::mouseDClick(mouse, Qt::LeftButton, {}, Before(in, 1));
  QCOMPARE(in->selectedText(), QString());
  QTest::qWait(wait);
  QTest::mouseClick(mouse, Qt::LeftButton, Qt::ShiftModifier, Before(in, 8),
                    wait);
  QCOMPARE(in->selectedText(), QStringLiteral("   ab\ncd"));
}

// After a triple-click, a click on the selection and a double-click on a
// word in it, a drag or Shift+click back into the lines gives them back,
// and Up keeps to the x the caret had when the triple-click took them, not
// to the word's, as the stock memo's kept cursor does (output seed 321263).
void TextViewTest::upAfterTheLinesComeBackMatchesStock_data() {
  QTest::addColumn<QString>("box");
  QTest::addColumn<bool>("drag");  // else Shift+click
  for (const char* box : {"memo", "output"}) {
    for (const bool drag : {true, false}) {
      QTest::addRow("%s, %s", box, drag ? "drag" : "Shift+click")
          << QString::fromLatin1(box) << drag;
    }
  }
}

void TextViewTest::upAfterTheLinesComeBackMatchesStock() {
  QFETCH(QString, box);
  QFETCH(bool, drag);
  const QString text = QStringLiteral("xyz\nabcdefgh ijkl\nmnop");
  TextView* ours = view(qPrintable(box));
  WriteOurs(*ours, text, 0, 0);
  const std::unique_ptr<QWidget> stock = MakeStockBox(*ours, text, 0, 0);
  ShowStockBox(*stock);
  QVERIFY(QTest::qWaitForWindowExposed(stock.get()));
  auto* memo = static_cast<QPlainTextEdit*>(stock.get());
  // Before the characters at 5 ("b") and 15 ("j"), counted with LF breaks.
  const auto stock_at = [memo](int position) {
    QTextCursor cursor(memo->document());
    cursor.setPosition(position);
    return memo->cursorRect(cursor).center() + QPoint(2, 0);
  };
  // Ours holds CR LF: one unit more a line break before.
  const int wait = QApplication::doubleClickInterval() * 3 / 2;
  for (const auto& [keys, target, line, word] :
       {std::tuple<QWidget*, QWidget*, QPoint, QPoint>(
            ours, ours->viewport(), Before(ours, 6), Before(ours, 16)),
        std::tuple<QWidget*, QWidget*, QPoint, QPoint>(
            stock.get(), MouseTarget(*stock), stock_at(5), stock_at(15))}) {
    QTest::mousePress(target, Qt::LeftButton, {}, line);
    QTest::mouseRelease(target, Qt::LeftButton, {}, line);
    QTest::mouseDClick(target, Qt::LeftButton, {}, line);
    QTest::mouseRelease(target, Qt::LeftButton, {}, line);
    QTest::mouseClick(target, Qt::LeftButton, {}, line);
    QTest::qWait(wait);
    // On the selection: the lines stay known.
    QTest::mousePress(target, Qt::LeftButton, {}, word, wait);
    QTest::mouseRelease(target, Qt::LeftButton, {}, word);
    QTest::mouseDClick(target, Qt::LeftButton, {}, word);
    if (drag) {
      QTest::mouseMove(target, line);
      QTest::mouseRelease(target, Qt::LeftButton, {}, line);
    } else {
      QTest::mouseRelease(target, Qt::LeftButton, {}, word);
      QTest::qWait(wait);
      QTest::mouseClick(target, Qt::LeftButton, Qt::ShiftModifier, line,
                        wait);
    }
    QTest::keyClick(keys, Qt::Key_Up);
  }
  const BoxState ours_state = OurState(*ours);
  const BoxState stock_state = StockState(*stock);
  QVERIFY2(ours_state == stock_state,
           qPrintable(QStringLiteral("ours %1, want %2 (QPlainTextEdit)")
                          .arg(ours_state.describe(), stock_state.describe())));
}

// The word or the lines a double- or triple-click took move with later
// edits as a stock text cursor's selection does (text typed at either end
// goes in), and Shift+click within them, either end included, gives them
// back as they now stand, whole lines or not, as QPlainTextEdit does; a
// triple-click that took nothing (an empty last line) leaves Shift+click
// extending by characters.
void TextViewTest::shiftClickAfterAnEdit_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("clicks");  // 2 or 3
  QTest::addColumn<int>("at");      // -1: below the text
  QTest::addColumn<Strokes>("keys");
  QTest::addColumn<int>("to");
  QTest::addColumn<QString>("selected");
  QTest::newRow("a line, typed at its start, then within it")
      << "ab\ncd" << 3 << 0 << Strokes{{Qt::Key_Left}, {Qt::Key_X}} << 2
      << QStringLiteral("ab\n");
  QTest::newRow("a line's break, then the next line's start")
      << "\nb" << 3 << 0 << Strokes{} << 1 << QStringLiteral("\n");
  QTest::newRow("an empty last line")
      << "ab\n" << 3 << -1 << Strokes{} << 1 << QStringLiteral("b\n");
  QTest::newRow("the last line, typed at its end")
      << "ab" << 3 << 1 << Strokes{{Qt::Key_Right}, {Qt::Key_X}} << 1
      << QStringLiteral("abx");
  QTest::newRow("a word, typed at its start, then within it")
      << "alpha beta gamma" << 2 << 7 << Strokes{{Qt::Key_Left}, {Qt::Key_X}}
      << 8 << QStringLiteral("beta");
}

void TextViewTest::shiftClickAfterAnEdit() {
  QFETCH(QString, text);
  QFETCH(int, clicks);
  QFETCH(int, at);
  QFETCH(Strokes, keys);
  QFETCH(int, to);
  QFETCH(QString, selected);
  TextView* in = view("memo");
  // Positions count a line break as one unit; the memo holds CR LF.
  const auto before = [&text, in](int p) {
    return Before(in, p + text.left(p).count(u'\n'));
  };
  in->writeText(ToText(QString(text).replace(u'\n', QStringLiteral("\r\n"))));
  const QPoint point =
      at >= 0 ? before(at)
              : QPoint(before(0).x(), in->viewport()->height() - 2);
  QTest::mouseDClick(in->viewport(), Qt::LeftButton, {}, point);
  if (clicks == 3) QTest::mouseClick(in->viewport(), Qt::LeftButton, {}, point);
  for (const Stroke& stroke : keys) {
    QTest::keyClick(in, stroke.key, stroke.modifiers);
  }
  // Past the triple-click's window, as in extendAfterDoubleClick.
  const int wait = QApplication::doubleClickInterval() * 3 / 2;
  QTest::qWait(wait);
  QTest::mouseClick(in->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                    before(to), wait);
  QCOMPARE(in->selectedText(), selected);
}

// Undone, a deletion puts its text back before the lines a triple-click
// took that end at its place, or after them, as the stock memo's removal
// recorded it (a selection made backwards, Delete: before; made forwards,
// Backspace: after), so Shift+click gives back the lines as the stock memo
// does.
void TextViewTest::shiftClickAfterAnUndoMatchesStock_data() {
  QTest::addColumn<Strokes>("deletion");
  // Each takes the second line's break.
  QTest::newRow("a selection made backwards")
      << Strokes{{Qt::Key_End, Qt::ControlModifier},
                 {Qt::Key_Left, Qt::ShiftModifier},
                 {Qt::Key_Delete}};
  QTest::newRow("a selection made forwards")
      << Strokes{{Qt::Key_End, Qt::ControlModifier},
                 {Qt::Key_Left},
                 {Qt::Key_Right, Qt::ShiftModifier},
                 {Qt::Key_Delete}};
  QTest::newRow("Delete") << Strokes{{Qt::Key_End, Qt::ControlModifier},
                                     {Qt::Key_Left},
                                     {Qt::Key_Delete}};
  QTest::newRow("Backspace") << Strokes{{Qt::Key_End, Qt::ControlModifier},
                                        {Qt::Key_Backspace}};
}

void TextViewTest::shiftClickAfterAnUndoMatchesStock() {
  QFETCH(Strokes, deletion);
  const QString text = QStringLiteral("xyz\nabc\n");
  TextView* ours = view("memo");
  WriteOurs(*ours, text, 0, 0);
  const std::unique_ptr<QWidget> stock = MakeStockBox(*ours, text, 0, 0);
  ShowStockBox(*stock);
  QVERIFY(QTest::qWaitForWindowExposed(stock.get()));
  const QRect start = ours->cursorRect();
  // On "abc".
  const QPoint our_point(start.left() + 12,
                         start.top() + ours->lineHeight() * 3 / 2);
  const QPoint stock_point = static_cast<StockMemo*>(stock.get())->rowPoint(1, 12);
  const int wait = QApplication::doubleClickInterval() * 3 / 2;
  for (const auto& [box, target, at] :
       {std::tuple<QWidget*, QWidget*, QPoint>(ours, ours->viewport(),
                                               our_point),
        std::tuple<QWidget*, QWidget*, QPoint>(
            stock.get(), MouseTarget(*stock), stock_point)}) {
    for (const Stroke& stroke : deletion) {
      QTest::keyClick(box, stroke.key, stroke.modifiers);
    }
    QTest::mouseDClick(target, Qt::LeftButton, {}, at);
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QTest::qWait(wait);
    QTest::mouseClick(target, Qt::LeftButton, Qt::ShiftModifier, at, wait);
  }
  const BoxState ours_state = OurState(*ours);
  const BoxState stock_state = StockState(*stock);
  QVERIFY2(ours_state == stock_state,
           qPrintable(QStringLiteral("ours %1, want %2 (QPlainTextEdit)")
                          .arg(ours_state.describe(), stock_state.describe())));
}

// Delete and Backspace presses join one undo step as the stock memo joins
// them, a paragraph break deleted being a step of its own: each row's keys
// on a memo and on a QPlainTextEdit, then Ctrl+Z until nothing is left to
// undo and Ctrl+Shift+Z until nothing is left to redo, the boxes compared
// after every press. The memo holds CR LF where the stock memo holds one
// paragraph break.
void TextViewTest::deletionsUndoInStockSteps_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("caret");
  QTest::addColumn<Strokes>("keys");
  const Stroke del{Qt::Key_Delete};
  const Stroke back{Qt::Key_Backspace};
  const Stroke ctrl_del{Qt::Key_Delete, Qt::ControlModifier};
  const Stroke ctrl_back{Qt::Key_Backspace, Qt::ControlModifier};
  const Stroke left{Qt::Key_Left};
  const Stroke right{Qt::Key_Right};
  const Stroke select{Qt::Key_Right, Qt::ShiftModifier};
  const QString line = QStringLiteral("ab\ncd");
  const QString two = QStringLiteral("ab\n\ncd");
  const QString six = QStringLiteral("abcdef");
  const struct {
    const char* name;
    QString text;
    int caret;
    Strokes keys;
  } rows[] = {
      {"Delete: a character, the break, a character", line, 1, {del, del, del}},
      {"Delete: the break, then characters", line, 2, {del, del, del}},
      {"Backspace: a character, the break, a character", line, 4,
       {back, back, back}},
      {"Backspace: the break, then a character", line, 3, {back, back}},
      {"the break by Delete, then Backspace", line, 2, {del, back}},
      {"the break by Backspace, then Delete", line, 3, {back, del}},
      {"Delete: two breaks in a row", two, 2, {del, del, del}},
      {"Backspace: two breaks in a row", two, 4, {back, back, back}},
      {"Ctrl+Delete takes the break between Deletes", line, 1,
       {del, ctrl_del, del}},
      {"Ctrl+Backspace after the break by Backspace", line, 3,
       {back, ctrl_back, back}},
      {"Ctrl+Delete takes the break, then Deletes", line, 2,
       {ctrl_del, del, del}},
      {"a selection deleted, then the break", QStringLiteral("abc\ndef"), 2,
       {select, del, del, del}},
      {"a selection over the break deleted, then Deletes",
       QStringLiteral("abc\ndef"), 2, {select, select, del, del, del}},
      {"Deletes, then a selection deleted", six, 1,
       {del, del, select, del, del}},
      {"Delete, away and back, Delete", six, 1, {del, right, left, del}},
      {"Delete, away and back, Backspace", six, 1, {del, right, back}},
      {"Delete, then Delete further on", six, 1, {del, right, del}},
  };
  for (const auto& row : rows) {
    QTest::newRow(row.name) << row.text << row.caret << row.keys;
  }
}

void TextViewTest::deletionsUndoInStockSteps() {
  QFETCH(QString, text);
  QFETCH(int, caret);
  QFETCH(Strokes, keys);
  TextView* ours = view("memo");
  WriteOurs(*ours, text, caret, caret);
  const std::unique_ptr<QWidget> stock = MakeStockBox(*ours, text, caret, caret);
  ShowStockBox(*stock);
  QVERIFY(QTest::qWaitForWindowExposed(stock.get()));
  const auto* memo = static_cast<const QPlainTextEdit*>(stock.get());
  const Stroke undo{Qt::Key_Z, Qt::ControlModifier};
  const Stroke redo{Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier};
  Strokes all = keys;
  // One press more than there are steps each way: the last changes nothing.
  for (qsizetype i = 0; i <= keys.size(); ++i) all << undo;
  for (qsizetype i = 0; i <= keys.size(); ++i) all << redo;
  QString pressed;
  for (const Stroke& stroke : all) {
    QTest::keyClick(ours, stroke.key, stroke.modifiers);
    QTest::keyClick(stock.get(), stroke.key, stroke.modifiers);
    pressed += QKeySequence(stroke.key | stroke.modifiers).toString() + u' ';
    const BoxState ours_state = OurState(*ours);
    const BoxState stock_state = StockState(*stock);
    QVERIFY2(ours_state == stock_state,
             qPrintable(QStringLiteral("keys %1on \"%2\" at %3: ours %4, want %5 (QPlainTextEdit)")
                            .arg(pressed, Escaped(text))
                            .arg(caret)
                            .arg(ours_state.describe(), stock_state.describe())));
  }
  QVERIFY(!memo->document()->isRedoAvailable());
}

// A plain press on the selection may start dragging it out, so a drag from
// there selects nothing; what counts as on it is the stock box's: in a memo
// a caret place inside the selection or at either end, as QPlainTextEdit
// asks; in an edit box a selected character under the pointer, as a
// QLineEdit that drags asks. Let go without dragging out, a memo's caret
// goes where the button came up, an edit box's stays where it was.
void TextViewTest::pressOnTheSelection_data() {
  QTest::addColumn<QString>("box");
  QTest::addColumn<int>("from");  // pressed before the character here
  QTest::addColumn<int>("to");    // released before the character here
  QTest::addColumn<int>("anchor");
  QTest::addColumn<int>("caret");
  // alpha beta gamma, "beta" (6 to 10) selected, the caret at 10.
  QTest::newRow("memo: at the selection's end") << "memo" << 10 << 14 << 14 << 14;
  QTest::newRow("memo: at the selection's start") << "memo" << 6 << 2 << 2 << 2;
  QTest::newRow("memo: inside, a click") << "memo" << 8 << 8 << 8 << 8;
  QTest::newRow("memo: before the selection") << "memo" << 5 << 2 << 5 << 2;
  QTest::newRow("edit: on the last selected character") << "edit" << 9 << 14 << 10 << 10;
  QTest::newRow("edit: inside, a click") << "edit" << 7 << 7 << 10 << 10;
  QTest::newRow("edit: on the character after it") << "edit" << 10 << 14 << 10 << 14;
}

void TextViewTest::pressOnTheSelection() {
  QFETCH(QString, box);
  QFETCH(int, from);
  QFETCH(int, to);
  QFETCH(int, anchor);
  QFETCH(int, caret);
  // No drag out starts: it would wait for a drop.
  QStyleHints* hints = QGuiApplication::styleHints();
  const int distance = hints->startDragDistance();
  hints->setStartDragDistance(100000);
  TextView* in = view(qPrintable(box));
  in->writeText(u"alpha beta gamma");
  in->setSelection(6, 10);
  QTest::mousePress(in->viewport(), Qt::LeftButton, {}, Before(in, from));
  QTest::mouseMove(in->viewport(), Before(in, to));
  QTest::mouseRelease(in->viewport(), Qt::LeftButton, {}, Before(in, to));
  hints->setStartDragDistance(distance);
  QCOMPARE(in->anchorPosition(), anchor);
  QCOMPARE(in->cursorPosition(), caret);
}

// Text dragged over a box shows where it would go, but the caret and the
// selection stay until it is dropped; a drag that leaves changes nothing.
void TextViewTest::dragHoverShowsADropCaretOnly() {
  TextView* in = view("memo");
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
      {"output", {"edit-copy", "select-all"}},
      {"memo",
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
  TextView* out = view("output");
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

// A copy is kept apart from the box: a later edit, undo, redo or new text,
// or the box going, neither reaches what was copied nor is missed by the
// next copy of the same range.
void TextViewTest::copiesTheTextAsItWasWhenCopied() {
  TextView* memo = view("memo");
  QClipboard* clipboard = QGuiApplication::clipboard();
  const auto copied = [&] {
    // What this program pastes, and the UTF-8 other programs read.
    const QString text = clipboard->text();
    const QByteArray utf8 =
        clipboard->mimeData()->data(QStringLiteral("text/plain"));
    if (utf8 != text.toUtf8()) return QStringLiteral("UTF-8 differs: ") + text;
    return text;
  };
  memo->writeText(u"h\u00E9llo\r\nw");
  memo->setSelection(0, 5);
  memo->copy();
  QCOMPARE(copied(), QStringLiteral("h\u00E9llo"));
  const struct {
    const char* step;
    std::function<void()> change;
    const char16_t* want;  // the same range copied after the change
  } steps[] = {
      {"typed",
       [&] {
         memo->setSelection(1, 1);
         memo->insertText(QStringLiteral("Z"));
       },
       u"hZ\u00E9ll"},
      {"undone", [&] { memo->undo(); }, u"h\u00E9llo"},
      {"redone", [&] { memo->redo(); }, u"hZ\u00E9ll"},
      {"deleted",
       [&] {
         memo->setSelection(0, 0);
         QTest::keyClick(memo, Qt::Key_Delete);
       },
       u"Z\u00E9llo"},
      {"new text", [&] { memo->writeText(u"ab\r\ncdef"); }, u"ab\nc"},
  };
  for (const auto& step : steps) {
    const QString before = copied();
    step.change();
    QVERIFY2(copied() == before, step.step);  // the copy stays as it was
    memo->setSelection(0, 5);
    memo->copy();
    QVERIFY2(copied() == QString::fromUtf16(step.want), step.step);
  }
  // The box goes; what it copied stays.
  delete memo;
  QCOMPARE(copied(), QStringLiteral("ab\nc"));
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
  TextView* out = view("output");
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
  TextView* out = view("output");
  const QString text = Repeat("a", 500);
  out->writeText(ToText(text));
  const qsizetype wide = out->lineCount();
  out->resize(out->width() / 2, out->height());
  QCOMPARE(LineStarts(out), QtLineStarts(out, text));
  QVERIFY(out->lineCount() >= 2 * wide - 1);
}

void TextViewTest::scrollsByWheelAndKeyboard() {
  TextView* out = view("output");
  QString text;
  for (int i = 0; i < 40; ++i) text += QStringLiteral("line %1\r\n").arg(i);
  out->writeText(ToText(text));
  QCOMPARE(out->firstVisibleLine(), 0);
  // Rows that end inside the viewport, under the top margin.
  const int rows = (out->viewport()->height() - 2) / out->lineHeight();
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

// A caret far from the lines laid out (the end of a big paste, Ctrl+Home
// and Ctrl+End over a long text) makes the memo lay out from the caret's
// paragraph instead of every line between. It must show what a memo that had
// laid out every line shows: the same top line and caret after each step,
// the twin's lines all laid out before each; after a paste, which lays out
// afresh in both, the caret's line at the bottom.
void TextViewTest::farCaretShowsAsWhenAllIsLaidOut() {
  TextView* lazy = view("memo");
  auto* whole = new TextView(host_.get());
  whole->setGeometry(lazy->geometry());
  whole->show();
  // Each well past the distance that makes a jump, lines of every length.
  QString big;
  QString other;
  for (int i = 0; i < 4000; ++i) {
    big += QStringLiteral("line %1 of a big paste %2\n")
               .arg(i)
               .arg(QString(i % 9 * 11, u'x'));
    if (i < 3500) other += QStringLiteral("other %1, 中文 text and more\n").arg(i);
  }
  // Rows that end inside the viewport, under the top margin.
  const int rows = (lazy->viewport()->height() - 2) / lazy->lineHeight();
  const auto paste = [](const QString& text) {
    return [text](TextView* box) {
      QGuiApplication::clipboard()->setText(text);
      QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    };
  };
  const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
    return [k, modifiers](TextView* box) {
      QTest::keyClick(box, k, modifiers);
    };
  };
  const auto wheel = [](int steps) {
    return [steps](TextView* box) {
      const QPoint middle = box->viewport()->rect().center();
      QWheelEvent event(middle, box->viewport()->mapToGlobal(middle), QPoint(),
                        QPoint(0, steps * QWheelEvent::DefaultDeltasPerStep),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                        false);
      QApplication::sendEvent(box->viewport(), &event);
    };
  };
  const auto ctrl = Qt::ControlModifier;
  const struct {
    const char* name;
    std::function<void(TextView*)> act;
    bool pastes;
  } steps[] = {
      {"paste", paste(big), true},
      {"Up", key(Qt::Key_Up), false},
      {"PageUp", key(Qt::Key_PageUp), false},
      {"PageUp", key(Qt::Key_PageUp), false},
      {"PageDown", key(Qt::Key_PageDown), false},
      {"type", key(Qt::Key_X), false},
      {"Ctrl+Home", key(Qt::Key_Home, ctrl), false},
      {"Down", key(Qt::Key_Down), false},
      {"Ctrl+End", key(Qt::Key_End, ctrl), false},
      {"Backspace", key(Qt::Key_Backspace), false},
      {"wheel up", wheel(3), false},
      {"type after the wheel", key(Qt::Key_Y), false},
      {"Ctrl+Home", key(Qt::Key_Home, ctrl), false},
      {"Shift+Ctrl+End", key(Qt::Key_End, ctrl | Qt::ShiftModifier), false},
      {"paste over all", paste(other), true},
      {"Ctrl+Home", key(Qt::Key_Home, ctrl), false},
      {"paste at the start", paste(big), true},
      // Before the lines laid out, the caret ending above where the old
      // top line's text now is.
      {"Ctrl+Home", key(Qt::Key_Home, ctrl), false},
      {"Shift+Ctrl+End", key(Qt::Key_End, ctrl | Qt::ShiftModifier), false},
      {"Shift+PageUp", key(Qt::Key_PageUp, Qt::ShiftModifier), false},
      {"paste over most", paste(other), false},
      {"Ctrl+End", key(Qt::Key_End, ctrl), false},
      {"PageUp", key(Qt::Key_PageUp), false},
  };
  const QPointF top_left(3, 3);
  for (const auto& step : steps) {
    (void)whole->lineCount();
    lazy->setFocus();
    step.act(lazy);
    whole->setFocus();
    step.act(whole);
    QVERIFY2(lazy->readView() == whole->readView(), step.name);
    QCOMPARE(lazy->cursorPosition(), whole->cursorPosition());
    const qsizetype shown = lazy->positionAt(top_left);
    const QRect caret = lazy->cursorRect();
    if (shown != whole->positionAt(top_left) ||
        caret != whole->cursorRect()) {
      QFAIL(qPrintable(QStringLiteral("after %1: top line at %2, caret at "
                                      "(%3, %4); want %5, (%6, %7)")
                           .arg(step.name)
                           .arg(shown)
                           .arg(caret.x())
                           .arg(caret.y())
                           .arg(whole->positionAt(top_left))
                           .arg(whole->cursorRect().x())
                           .arg(whole->cursorRect().y())));
    }
    if (step.pastes) {
      const qsizetype caret_line =
          lazy->firstVisibleLine() +
          (lazy->cursorRect().y() - 2) / lazy->lineHeight();
      QCOMPARE(lazy->visualLine(caret_line).start,
               lazy->visualLineAt(lazy->cursorPosition()).start);
      QCOMPARE(caret_line, lazy->firstVisibleLine() + rows - 1);
    }
  }
  QCOMPARE(lazy->firstVisibleLine(), whole->firstVisibleLine());
}

// --- Editing -----------------------------------------------------------------

void TextViewTest::keepsSurrogatePairsWhole() {
  TextView* in = view("memo");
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
  TextView* edit = view("edit");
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

  // Entered by Tab, the whole text is selected.
  view("memo")->setFocus();
  edit->setFocus(Qt::TabFocusReason);
  QCOMPARE(edit->selectedText(), words + "end");
}

// An edit box shows every unit it holds (the Md5 page hashes them all): a
// line break or control character is drawn, never a blank or nothing.
void TextViewTest::editBoxShowsEveryCharacter() {
  TextView* edit = view("edit");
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
  // A pasted line break is kept as it comes.
  QGuiApplication::clipboard()->setText(QStringLiteral("hello\n"));
  edit->writeText(u"");
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(ToQString(edit->readView()), QStringLiteral("hello\n"));
}

// --- Accessibility -----------------------------------------------------------

void TextViewTest::readsAsTextField() {
  const struct {
    const char* name;
    bool read_only;
  } views[] = {{"output", true}, {"memo", false}};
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
  // A lone CR ends its line and paragraph as one unit; "cd" is the next.
  TextView* box = view("memo");
  box->writeText(u"ab\rcd");
  QAccessibleTextInterface* text =
      QAccessible::queryAccessibleInterface(box)->textInterface();
  int start = 0;
  int end = 0;
  for (const auto type :
       {QAccessible::LineBoundary, QAccessible::ParagraphBoundary}) {
    QCOMPARE(text->textAtOffset(0, type, &start, &end), QStringLiteral("ab\r"));
    QCOMPARE(text->textAtOffset(3, type, &start, &end), QStringLiteral("cd"));
  }
}

// --- Input methods -----------------------------------------------------------


// Input-method events and typed format characters give what they give in
// the stock boxes: a commit replacing units around the caret, a composition
// starting over a selection, a typed ZWNJ.
void TextViewTest::inputMatchesStock_data() {
  QTest::addColumn<QString>("box");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("anchor");
  QTest::addColumn<int>("caret");
  QTest::addColumn<QString>("preedit");
  QTest::addColumn<QString>("commit");
  QTest::addColumn<int>("from");
  QTest::addColumn<int>("length");
  QTest::addColumn<bool>("undo");  // then Ctrl+Z
  const QString zwnj = QStringLiteral("\u200C");
  for (const char* box : {"memo", "edit"}) {
    QTest::addRow("%s: commit before the caret", box)
        << box << QStringLiteral("引") << 1 << 1 << QString()
        << QStringLiteral("好的。") << -1 << 0 << false;
    QTest::addRow("%s: commit replacing the unit before", box)
        << box << QStringLiteral("ab") << 2 << 2 << QString()
        << QStringLiteral("中") << -1 << 1 << false;
    QTest::addRow("%s: commit after the caret", box)
        << box << QStringLiteral("ab") << 0 << 0 << QString()
        << QStringLiteral("中") << 1 << 1 << false;
    QTest::addRow("%s: commit over a selection", box)
        << box << QStringLiteral("abcd") << 1 << 3 << QString()
        << QStringLiteral("中") << 0 << 0 << false;
    QTest::addRow("%s: commit over a selection and the unit before", box)
        << box << QStringLiteral("abcd") << 3 << 1 << QString()
        << QStringLiteral("中") << -1 << 1 << false;
    QTest::addRow("%s: composing over a selection", box)
        << box << QStringLiteral("abc") << 0 << 2 << QStringLiteral("ni")
        << QString() << 0 << 0 << false;
    QTest::addRow("%s: typed ZWNJ", box)
        << box << QStringLiteral("\u0645\u06CC") << 2 << 2 << QString() << zwnj
        << 0 << -1 << false;
  }
  // The stock memo undoes a commit over a selection in one step (an edit
  // box undoes as the memo does).
  QTest::newRow("memo: commit over a selection, undone")
      << "memo" << QStringLiteral("abcd") << 1 << 3 << QString()
      << QStringLiteral("中") << 0 << 0 << true;
  // Undone, the caret goes back where it was when the commit's first change
  // is not at it, else after what the undo put back.
  const struct {
    const char* name;
    const char16_t* text;
    int anchor, caret;
    const char16_t* commit;
    int from, length;
  } undone[] = {
      {"replacing the unit before", u"o", 1, 1, u"你好", -1, 1},
      {"replacing the unit after", u"\"", 0, 0, u"中", 0, 1},
      {"before the caret", u"fo", 2, 2, u"中", -2, 1},
      {"inserting before the caret", u"p", 1, 1, u"中", -1, 0},
      {"replacing from before the caret", u"a4", 1, 1, u"中", -1, 2},
      {"after the caret", u"abcdef", 2, 2, u"X", 1, 1},
  };
  for (const auto& row : undone) {
    QTest::addRow("memo: commit %s, undone", row.name)
        << "memo" << QString::fromUtf16(row.text) << row.anchor << row.caret
        << QString() << QString::fromUtf16(row.commit) << row.from
        << row.length << true;
  }
}

void TextViewTest::inputMatchesStock() {
  QFETCH(QString, box);
  QFETCH(QString, text);
  QFETCH(int, anchor);
  QFETCH(int, caret);
  QFETCH(QString, preedit);
  QFETCH(QString, commit);
  QFETCH(int, from);
  QFETCH(int, length);
  QFETCH(bool, undo);
  TextView* ours = view(qPrintable(box));
  WriteOurs(*ours, text, anchor, caret);
  const std::unique_ptr<QWidget> stock =
      MakeStockBox(*ours, text, anchor, caret);
  ShowStockBox(*stock);
  QVERIFY(QTest::qWaitForWindowExposed(stock.get()));
  for (QWidget* target : {static_cast<QWidget*>(ours), stock.get()}) {
    if (length < 0) {  // typed, not committed
      QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, commit,
                          Qt::NoModifier);
      continue;
    }
    QInputMethodEvent event(preedit, {});
    if (!commit.isEmpty()) event.setCommitString(commit, from, length);
    QApplication::sendEvent(target, &event);
    if (undo) QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
  }
  QCOMPARE(OurState(*ours).describe(), StockState(*stock).describe());
}

// Undo and redo after an input method's commits, pastes and typing take
// back the steps the stock memo does and leave its caret where it does; each
// row a session found different once. Compared after every action.
void TextViewTest::undoAfterInputMatchesStock() {
  enum class Do { Commit, Type, Paste, Key };
  struct Action {
    Do what;
    const char16_t* text = u"";
    int from = 0;
    int length = 0;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  };
  const auto commit = [](const char16_t* text, int from, int length) {
    return Action{Do::Commit, text, from, length};
  };
  const auto type = [](const char16_t* text) { return Action{Do::Type, text}; };
  const auto paste = [](const char16_t* text) {
    return Action{Do::Paste, text};
  };
  const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    return Action{Do::Key, u"", 0, 0, k, m};
  };
  const Action undo = key(Qt::Key_Z, Qt::ControlModifier);
  const Action redo = key(Qt::Key_Y, Qt::ControlModifier);
  const struct {
    const char* name;
    const char16_t* text;
    int anchor, caret;
    QList<Action> actions;
  } rows[] = {
      {"a commit over a selection whose range ends past the text", u"42", 0, 1,
       {commit(u"中", 0, 2), undo, redo}},
      {"a commit replacing the selection and the unit after", u"abc def", 2, 5,
       {commit(u"X", 1, 1), undo, redo}},
      {"a commit replacing the unit before the caret", u"abcdef", 4, 4,
       {commit(u"X", -2, 1), undo, redo}},
      {"a commit replacing a line break", u"ab\ncd", 2, 2,
       {commit(u"X", 0, 1), undo}},
      {"typing after a commit that replaced a range", u"e", 0, 1,
       {commit(u"啊", 0, 1), type(u","), undo}},
      {"a commit after typing", u"", 0, 0,
       {type(u","), commit(u"你好", 0, 0), undo, undo}},
      {"typing after a paste", u"", 0, 0,
       {paste(u"pasted\ntext 中"), type(u"é"), undo}},
      {"typing after a paste ending with a line break", u"ab", 2, 2,
       {paste(u"XY\n"), type(u"a"), undo}},
      {"typing after an undone line break", u"", 0, 0,
       {type(u"_"), key(Qt::Key_Return), undo, type(u"Z"), undo}},
      {"typing after an undone deletion", u"", 0, 0,
       {type(u" "), key(Qt::Key_Home), key(Qt::Key_Delete), undo, type(u"Z"),
        undo}},
  };
  TextView* ours = view("memo");
  for (const auto& row : rows) {
    const QString text = QString::fromUtf16(row.text);
    WriteOurs(*ours, text, row.anchor, row.caret);
    const std::unique_ptr<QWidget> stock =
        MakeStockBox(*ours, text, row.anchor, row.caret);
    stock->show();
    QVERIFY(QTest::qWaitForWindowExposed(stock.get()));
    QStringList done;
    for (const Action& action : row.actions) {
      for (QWidget* target : {static_cast<QWidget*>(ours), stock.get()}) {
        switch (action.what) {
          case Do::Commit: {
            QInputMethodEvent event;
            event.setCommitString(QString::fromUtf16(action.text), action.from,
                                  action.length);
            QApplication::sendEvent(target, &event);
            break;
          }
          case Do::Type:
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown,
                                QString::fromUtf16(action.text),
                                Qt::NoModifier);
            break;
          case Do::Paste:
            QGuiApplication::clipboard()->setText(
                QString::fromUtf16(action.text));
            QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
            break;
          case Do::Key:
            QTest::keyClick(target, action.key, action.modifiers);
            break;
        }
      }
      done << (action.what == Do::Key
                   ? QKeySequence(action.key | action.modifiers).toString()
                   : QString::fromUtf16(action.text));
      const QString ours_now = OurState(*ours).describe();
      const QString want = StockState(*stock).describe();
      if (ours_now != want) {
        QFAIL(qPrintable(QStringLiteral("%1: after %2: %3, want %4")
                             .arg(QLatin1String(row.name),
                                  done.join(QStringLiteral(", ")), ours_now,
                                  want)));
      }
    }
  }
}

// A press while composing commits the composition where it was typed, then
// moves the caret, as the stock boxes do; with no platform input method
// here, the box commits it itself.
void TextViewTest::pressCommitsTheComposition() {
  TextView* in = view("memo");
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
  TextView* edit = view("edit");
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
  TextView* in = view("memo");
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

  TextView* edit = view("edit");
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

// A composition that wraps its line scrolls as the stock memo does: to the
// row where it starts, whichever of its rows its own cursor is on.
void TextViewTest::wrappedCompositionShowsTheCaretsRow() {
  TextView* ours = view("memo");
  // Three rows shown whole and half of a fourth; the caret ends the third.
  ours->resize(ours->width(), 4 + 7 * ours->lineHeight() / 2);
  const QString text = QStringLiteral("one\ntwo\nthree\nfour");
  WriteOurs(*ours, text, 13, 13);
  ours->setFocus();
  const std::unique_ptr<QWidget> stock = MakeStockBox(*ours, text, 13, 13);
  ShowStockBox(*stock);
  QVERIFY(QTest::qWaitForWindowExposed(stock.get()));
  const QString preedit = Repeat(QStringLiteral("pinyin "), 10);
  // The caret at the composition's start, then at its end on the row below.
  for (const int caret : {0, static_cast<int>(preedit.size())}) {
    for (QWidget* box : {static_cast<QWidget*>(ours), stock.get()}) {
      QInputMethodEvent compose(
          preedit, {{QInputMethodEvent::Cursor, caret, 1, QVariant()}});
      QApplication::sendEvent(box, &compose);
    }
    const int stock_top =
        static_cast<QPlainTextEdit*>(stock.get())->verticalScrollBar()->value();
    QVERIFY2(ours->firstVisibleLine() == stock_top,
             qPrintable(QStringLiteral("composing with the caret at %1: first "
                                       "row shown %2, want %3")
                            .arg(caret)
                            .arg(ours->firstVisibleLine())
                            .arg(stock_top)));
  }
}

// The input method learns of every caret move, so its candidate window
// stays at the caret.
void TextViewTest::candidateWindowFollowsTheCaret() {
  TextView* in = view("memo");
  in->writeText(u"one\r\ntwo\r\nthree");
  in->setFocus();
  QInputMethod* method = QGuiApplication::inputMethod();
  QSignalSpy moved(method, &QInputMethod::cursorRectangleChanged);
  for (const Qt::Key key : {Qt::Key_Down, Qt::Key_End, Qt::Key_Down}) {
    moved.clear();
    QTest::keyClick(in, key);
    QVERIFY(!moved.isEmpty());
    const QRect want(
        in->viewport()->mapTo(host_.get(), in->cursorRect().topLeft()),
        in->cursorRect().size());
    QCOMPARE(method->cursorRectangle().toRect(), want);
  }
  moved.clear();
  Compose(in, QStringLiteral("ni"));
  QVERIFY(!moved.isEmpty());
  Compose(in, QString());
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  InstallTextViewAccessibility();
  app.setAttribute(Qt::AA_Use96Dpi, true);
  TextViewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "textview_test.moc"
