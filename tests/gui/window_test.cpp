// The main window on the offscreen platform: layout, defaults, the shared
// page behaviour and the error box. Every test gets a fresh window with code
// page 936 (GBK) pinned; errors go to a recording reporter, never to a box.
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

#include <QAccessible>
#include <QClipboard>
#include <QFocusFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include "application.h"
#include "controls.h"
#include "errorbox.h"
#include "errorpacer.h"
#include "frmcodeconvert.h"
#include "window_test_base.h"
#include "textview.h"

using namespace quorvane;
using namespace std::chrono_literals;
using namespace std::string_view_literals;

namespace {


// Types `text` key by key as the keyboard would; "\n" is the Return key.
void Type(QWidget* widget, const QString& text) {
  // One key event goes out per UTF-16 unit, so the page converts every intermediate text and not
  // just the finished one: typing "%41" also converts "%" and "%4". A character that needs two
  // units would arrive as two separate halves.
  for (const QChar c : text) {
    if (c == u'\n') {
      QTest::keyClick(widget, Qt::Key_Return);
    } else if (c.unicode() < 0x80) {
      QTest::keyClick(widget, c.toLatin1());
    } else {
      // keyClicks only knows Latin-1; a CJK character comes as key text.
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c),
                          Qt::NoModifier);
    }
  }
}

// The text a memo, a text view or an edit shows.
QString TextOf(QWidget* control) {
  if (auto* view = qobject_cast<TextView*>(control)) {
    return ToQString(view->readText());
  }
  // Edit is a TextView too; only the Md5 file list is another kind.
  if (auto* list = qobject_cast<FileList*>(control)) {
    return ToQString(list->readText());
  }
  // Ends the whole run, so a mistyped control name in a test table cannot pass as an empty text.
  // qFatal does not return, which is why no return statement follows.
  qFatal("%s holds no text", qPrintable(control->objectName()));
}

// Selects an item the way a user does, with a press and a release, so the button's own click
// handling runs; setItemIndex would go round it. `index` must be an item the group has, as the
// pointer is used unchecked.
void ClickItem(RadioGroup* group, int index) {
  QRadioButton* item = group->item(index);
  // On the indicator: the caption may not reach the middle.
  QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(8, item->height() / 2));
}

// The error pacer's clock, moved on only by the test: no test waits a real
// pause but pauseRunsOnQtsTimers.
class SteppedClock : public PauseClock {
 public:
  // A start while a call is still pending replaces both its due time and its callback, so at most
  // one call is outstanding. With a pause P started at time 0 the call is due at P; started again
  // at P - 1 ms, it is due at 2P - 1 ms.
  void start(std::chrono::milliseconds pause,
             std::function<void()> done) override {
    due_ = now_ + pause;
    done_ = std::move(done);
  }
  // An empty callback is what marks the clock as idle. `due_` keeps its old value, which does no
  // harm because advance() looks at `done_` first.
  void stop() override { done_ = nullptr; }
  [[nodiscard]] bool waiting() const override {
    return static_cast<bool>(done_);
  }
  // Moves the time on by `span`; a call that falls due within it is made.
  void advance(std::chrono::milliseconds span) {
    now_ += span;
    // A call due exactly now is made, hence ">=". The callback is moved out before it runs: while
    // it runs the clock already counts as idle, and a start() made from inside it is not wiped out
    // afterwards.
    if (done_ && now_ >= due_) std::exchange(done_, nullptr)();
  }

 private:
  // The time is not reset between tests. Due times are reckoned from the current `now_`, so only
  // differences matter.
  std::chrono::milliseconds now_{0};
  std::chrono::milliseconds due_{0};
  std::function<void()> done_;
};

// The cast is unchecked and relies on main() creating an Application rather than a plain
// QApplication. The pacer hangs on that one object, so all tests share it and each has to leave it
// as it was found.
ErrorPacer& Pacer() {
  return static_cast<Application*>(QCoreApplication::instance())->errorPacer();
}

// A receiver whose event handling throws, as a handler might.
class Thrower : public QObject {
 public:
  explicit Thrower(bool standard) : standard_(standard) {}
  // Throws for any event whatever its type. The int is not derived from std::exception, so code
  // that catches it has no what() to take a message from.
  bool event(QEvent*) override {
    if (standard_) throw std::runtime_error("event failed");
    throw 7;
  }

 private:
  bool standard_;
};

}  // namespace

// Qt Test runs every private slot as a test, except that init() and cleanup() are wrapped round
// each data row and a slot ending in "_data" supplies the rows for the slot it is named after. The
// window, the recorded errors and the lookup by object name are not declared here but come from
// the base class.
class WindowTest : public WindowTestBase {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void controlGeometry_data();
  void controlGeometry();
  void startsWithDefaults();
  void hints();
  void fixedSizeAndWindowFlags();
  void tabOrder_data();
  void tabOrder();
  void f6CyclesTextBoxes_data();
  void f6CyclesTextBoxes();
  void pageChangePutsFocusInInput_data();
  void pageChangePutsFocusInInput();
  void leftRightMoveLikeUpDown_data();
  void leftRightMoveLikeUpDown();
  void accessibleNamesTellPagesApart_data();
  void accessibleNamesTellPagesApart();
  void fileDragOverTabShowsPage();

  void typingConvertsAtOnce_data();
  void typingConvertsAtOnce();
  void modeChangeRerunsConversion();
  void otherPagesRerunOnModeChange_data();
  void otherPagesRerunOnModeChange();
  void clickOnSelectedItemChangesNothing_data();
  void clickOnSelectedItemChangesNothing();
  void writeTextCutsAtNulAndSkipsEqualText();
  void doubleClickSelectsAll_data();
  void doubleClickSelectsAll();
  void outputsAreReadOnlyAndCopyable_data();
  void outputsAreReadOnlyAndCopyable();
  void fileDropsChangeNothing_data();
  void fileDropsChangeNothing();

  void defaultErrorBox();
  void notifyReportsEscapingExceptions_data();
  void notifyReportsEscapingExceptions();
  void handlerErrorReachesReporterAndWindowGoesOn();
  void failedConversionKeepsOutput();
  void errorWaitsForAPauseInTyping_data();
  void errorWaitsForAPauseInTyping();
  void keysTypedIntoTheBoxAreNotLost_data();
  void keysTypedIntoTheBoxAreNotLost();
  void keyIntoTheBoxAfterPageTurnGoesToShownInput();
  void pauseRunsOnQtsTimers();

  void aboutClickShowsPicture();

 private:
  // One clock serves all tests. The pacer is given only its address, so it has to outlive every
  // window that may start a pause; init() hands it over and cleanup() takes it back.
  SteppedClock clock_;
};

// The stepped clock goes in before the window opens, so that nothing the window does can start a
// real timer. If the window does not open, the check fails here and Qt Test skips the test
// function itself.
void WindowTest::init() {
  Pacer().useClock(&clock_);
  QVERIFY(openWindow());
}

// The window closes while the stepped clock is still in place, and only then does the pacer go
// back to its own clock, which is what a null pointer selects.
void WindowTest::cleanup() {
  closeWindow();
  Pacer().useClock(nullptr);
}

// --- Layout and defaults ---------------------------------------------------

void WindowTest::controlGeometry_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("rect");
  QTest::addColumn<bool>("grows");  // a label widens for its text
  // A mode group widens to its left, into the 14-pixel gap, when its widest
  // item needs it in the window's font; its right edge stays.
  QTest::addColumn<bool>("widensLeft");
  // Left, top, width, height in the parent, pixels at 96 dpi.
  const struct {
    const char* name;
    QRect rect;
    bool grows;
    // Defaults to false so that only the mode groups have to spell it out; the other rows stop
    // after `grows`.
    bool widens_left = false;
  } layout[] = {
      {"PageControl1", {0, 0, 516, 217}, false},
      {"GroupBox1", {9, 8, 398, 81}, false},
      {"memurlinput", {5, 17, 388, 59}, false},
      {"GroupBox2", {9, 99, 398, 81}, false},
      {"memurloutput", {5, 17, 388, 59}, false},
      {"rburlmode", {421, 8, 76, 79}, false, true},
      {"rburlcode", {421, 99, 76, 79}, false, true},
      {"GroupBox3", {9, 8, 488, 32}, false},
      {"edtmd5string", {2, 14, 484, 16}, false},
      {"GroupBox4", {9, 47, 488, 32}, false},
      {"edtmd5text", {2, 14, 484, 16}, false},
      {"GroupBox5", {9, 85, 488, 95}, false},
      {"memmd5file", {5, 17, 478, 73}, false},
      {"GroupBox6", {9, 8, 398, 81}, false},
      {"membase64input", {5, 17, 388, 59}, false},
      {"GroupBox7", {9, 99, 398, 81}, false},
      {"membase64output", {5, 17, 388, 59}, false},
      {"rbbase64mode", {421, 8, 76, 79}, false, true},
      {"GroupBox8", {9, 8, 398, 81}, false},
      {"memescapeinput", {5, 17, 388, 59}, false},
      {"GroupBox9", {9, 99, 398, 81}, false},
      {"memescapeoutput", {5, 17, 388, 59}, false},
      {"rbescapemode", {421, 8, 76, 79}, false, true},
      {"GroupBox10", {9, 14, 488, 166}, false},
      {"Label1", {24, 24, 114, 12}, true},
      {"Label2", {24, 56, 126, 12}, true},
      {"Label3", {24, 88, 84, 12}, true},
      {"imgzs", {243, 4, 155, 156}, false},
      {"Label4", {292, 47, 58, 65}, false},
      {"Edit1", {24, 120, 121, 20}, false},
  };
  // The object name doubles as the row name, so a failure names the control at once and a single
  // control can be picked on the command line.
  for (const auto& row : layout) {
    QTest::newRow(row.name) << QString::fromLatin1(row.name) << row.rect
                            << row.grows << row.widens_left;
  }
}

void WindowTest::controlGeometry() {
  QFETCH(QString, name);
  QFETCH(QRect, rect);
  QFETCH(bool, grows);
  QFETCH(bool, widensLeft);
  const QRect actual = control(name)->geometry();
  if (widensLeft) {
    // QRect::right() is left + width - 1, here 421 + 76 - 1 = 496 for every mode group. Comparing
    // right edges lets the width vary while the group stays anchored on that side.
    QCOMPARE(actual.right(), rect.right());
    QCOMPARE(actual.top(), rect.top());
    QCOMPARE(actual.height(), rect.height());
    // For a group at 421 the left edge may lie anywhere from 409 to 421. The box beside it ends at
    // 9 + 398 = 407, so even at the widest two of the 14 pixels stay free and the two frames never
    // touch.
    QVERIFY2(actual.left() <= rect.left() && actual.left() >= rect.left() - 12,
             qPrintable(name));
  } else if (grows) {
    // A label keeps its top left corner and its height and may only get wider, because the width
    // of its text depends on the font the machine really has.
    QCOMPARE(actual.topLeft(), rect.topLeft());
    QCOMPARE(actual.height(), rect.height());
    QVERIFY2(actual.width() >= rect.width(), qPrintable(name));
  } else {
    QCOMPARE(actual, rect);
  }
}

void WindowTest::startsWithDefaults() {
  QCOMPARE(window_->windowTitle(), QStringLiteral("Quorvane V1.01"));
  // The About page names the same version, from the same place.
  QCOMPARE(TextOf(control(QStringLiteral("Edit1"))), window_->windowTitle());

  auto* pages = control<QTabWidget>(QStringLiteral("PageControl1"));
  QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("TabSheet1"));
  const QStringList captions = {"Url", "Md5", "Base64", "Escape", "About"};
  // Has to come before the loop, which uses the page number as an index into `captions`; a failed
  // check returns from the test.
  QCOMPARE(pages->count(), captions.size());
  // Page indexes count from 0 and object names from 1, so page 4, About, is "TabSheet5".
  for (int i = 0; i < pages->count(); ++i) {
    QCOMPARE(pages->tabText(i), captions[i]);
    QCOMPARE(pages->widget(i)->objectName(),
             QStringLiteral("TabSheet%1").arg(i + 1));
  }

  for (const char* name :
       {"memurlinput", "memurloutput", "edtmd5string", "edtmd5text",
        "memmd5file", "membase64input", "membase64output", "memescapeinput",
        "memescapeoutput"}) {
    QVERIFY2(TextOf(control(QLatin1String(name))).isEmpty(), name);
  }

  // Item 1 of every mode group, so the pages start decoding.
  const struct {
    const char* name;
    const char* caption;
    QStringList items;
  } groups[] = {
      {"rburlmode", "Mode", {"EnCode", "DeCode"}},
      {"rburlcode", "Code", {"ANSI", "UTF8"}},
      {"rbbase64mode", "Mode", {"Base64", "String"}},
      {"rbescapemode", "Mode", {"Escape", "UnEscape"}},
  };
  for (const auto& g : groups) {
    auto* group = control<RadioGroup>(QLatin1String(g.name));
    QCOMPARE(group->title(), QLatin1String(g.caption));
    QCOMPARE(group->itemIndex(), 1);
    for (int i = 0; i < g.items.size(); ++i) {
      QCOMPARE(group->item(i)->text(), g.items[i]);
    }
  }

  QVERIFY(!control(QStringLiteral("imgzs"))->isVisible());
  QCOMPARE(control<QGroupBox>(QStringLiteral("GroupBox1"))->title(),
           QStringLiteral("Input:"));
  QCOMPARE(control<QGroupBox>(QStringLiteral("GroupBox5"))->title(),
           QStringLiteral("File:"));
}

void WindowTest::hints() {
  QCOMPARE(control(QStringLiteral("memmd5file"))->toolTip(),
           QStringLiteral("Drag file here"));
  QCOMPARE(control(QStringLiteral("memescapeinput"))->toolTip(),
           QStringLiteral("UnEscape: %xx %uxxxx \\uxxxx"));
  auto* click_area = control(QStringLiteral("Label4"));
  QCOMPARE(click_area->toolTip(), QStringLiteral("赞赏"));
  QCOMPARE(click_area->cursor().shape(), Qt::WhatsThisCursor);
  // The code page that "ANSI" stands for.
  QCOMPARE(control<RadioGroup>(QStringLiteral("rburlcode"))->item(0)->toolTip(),
           QStringLiteral("Code page 936 (GBK)"));
}

// Equal minimum and maximum sizes are what keep the window from being resized. The size is also
// that of PageControl1 in the layout table, so the pages fill the window completely.
void WindowTest::fixedSizeAndWindowFlags() {
  const QSize client(516, 217);
  QCOMPARE(window_->size(), client);
  QCOMPARE(window_->minimumSize(), client);
  QCOMPARE(window_->maximumSize(), client);

  const Qt::WindowFlags flags = window_->windowFlags();
  QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
  QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
  QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));

  // The frame, title bar included, is centred in the area the desktop leaves free. Centres are
  // whole pixels, so halving an even size rounds; a distance of 1 allows one pixel off in one
  // direction, not in both.
  const QPoint desktop_centre = window_->screen()->availableGeometry().center();
  QVERIFY(
      (window_->frameGeometry().center() - desktop_centre).manhattanLength() <=
      1);

  QCOMPARE(window_->font().pixelSize(), 12);
  // These are the families asked for, not the font found, so the check holds on a machine without
  // SimSun. value(0) gives an empty string for an empty list, which fails the comparison instead
  // of stopping the program.
  QCOMPARE(window_->font().families().value(0), QStringLiteral("SimSun"));
}

void WindowTest::tabOrder_data() {
  QTest::addColumn<int>("page");
  QTest::addColumn<QStringList>("chain");  // input first, then the groups
  QTest::newRow("Url") << 0
                       << QStringList{"memurlinput", "rburlmode", "rburlcode"};
  QTest::newRow("Base64") << 2 << QStringList{"membase64input", "rbbase64mode"};
  QTest::newRow("Escape") << 3 << QStringList{"memescapeinput", "rbescapemode"};
}

void WindowTest::tabOrder() {
  QFETCH(int, page);
  QFETCH(QStringList, chain);
  // QApplication::focusWidget() is null as long as no window of the program is active, so every
  // test that follows the focus has to wait for activation first.
  window_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  control<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(page);
  control(chain.front())->setFocus();
  for (qsizetype i = 1; i < chain.size(); ++i) {
    // The key goes to whatever has the focus, not to the previous name in the chain: inside a
    // group that is a radio button, while the chain names the group. The output boxes do not
    // appear in the chain because they take no Tab focus, which outputsAreReadOnlyAndCopyable
    // checks.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus != nullptr);
    // In a radio group the focus lands on the selected item, so the arrow
    // keys change the selection from there.
    QCOMPARE(focus->parentWidget()->objectName(), chain[i]);
    auto* item = qobject_cast<QAbstractButton*>(focus);
    QVERIFY(item != nullptr);
    QVERIFY2(item->isChecked(), qPrintable(item->text()));
  }
}

// --- The keyboard and screen readers --------------------------------------

void WindowTest::f6CyclesTextBoxes_data() {
  QTest::addColumn<int>("page");
  QTest::addColumn<QString>("typed");  // into the input, for an output to copy
  QTest::addColumn<QStringList>("cycle");  // input first
  QTest::newRow("Url") << 0 << "%41"
                       << QStringList{"memurlinput", "memurloutput"};
  QTest::newRow("Md5") << 1 << "abc"
                       << QStringList{"edtmd5string", "edtmd5text",
                                      "memmd5file"};
  QTest::newRow("Base64") << 2 << "YWJj"
                          << QStringList{"membase64input", "membase64output"};
  QTest::newRow("Escape") << 3 << "%41"
                          << QStringList{"memescapeinput", "memescapeoutput"};
}

void WindowTest::f6CyclesTextBoxes() {
  QFETCH(int, page);
  QFETCH(QString, typed);
  QFETCH(QStringList, cycle);
  window_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  control<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(page);
  QWidget* input = control(cycle.front());
  // Nothing here sets the focus, so it must have come from the page change itself. For the Url row
  // the index is already 0 and no change happens, so there it is the focus the window starts with.
  QCOMPARE(QApplication::focusWidget(), input);
  Type(input, typed);
  auto* frame = control<QFocusFrame>(QStringLiteral("outputFocusFrame"));

  // Presses F6 on the widget that has the focus now and returns the one that has it afterwards, so
  // successive calls walk along the cycle.
  const auto press = [](Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, modifiers);
    return QApplication::focusWidget();
  };
  // Round once forwards and once backwards, back at the input each time.
  for (qsizetype i = 1; i <= cycle.size(); ++i) {
    // The remainder brings the last step back to the input: with the three boxes of the Md5 page,
    // i = 1, 2, 3 gives entries 1, 2, 0.
    const QString want = cycle[i % cycle.size()];
    QWidget* focus = press(Qt::NoModifier);
    QVERIFY2(focus != nullptr, qPrintable(want));
    QCOMPARE(focus->objectName(), want);
    // An output shows that it has the focus; the input has its caret.
    QCOMPARE(frame->widget(), i % cycle.size() == 0 ? nullptr : focus);
    QCOMPARE(frame->isVisible(), i % cycle.size() != 0);
  }
  // The forward round ended on the input, so the first Shift+F6 must land on the last box: entries
  // 2, 1, 0 on the Md5 page. The input is reached again at the end, which the next F6 press counts
  // on.
  for (qsizetype i = cycle.size() - 1; i >= 0; --i) {
    QCOMPARE(press(Qt::ShiftModifier)->objectName(), cycle[i]);
  }

  // The output next to the input is selected and copied by keyboard alone.
  QWidget* output = press(Qt::NoModifier);
  // Emptied first, so that a Ctrl+C that copies nothing leaves an empty clipboard and not the text
  // of an earlier copy. The check below that the output is not empty closes the other gap, where
  // empty would equal empty.
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(output, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(output, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QGuiApplication::clipboard()->text(), TextOf(output));
  QVERIFY(!TextOf(output).isEmpty());
  // Shift+Home selects from the end back to the start as well.
  QTest::keyClick(output, Qt::Key_End);
  // Home goes to the start of the line, not of the text. The two are the same here because every
  // `typed` value gives an output of a single line.
  QTest::keyClick(output, Qt::Key_Home, Qt::ShiftModifier);
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(output, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QGuiApplication::clipboard()->text(), TextOf(output));
}

enum class PageTurn { kCtrlTab, kCtrlPageDown, kCtrlPageUp, kTabClick };

// The rows include both ways round the end, from About forwards to Url and from Url backwards to
// About. An empty `left_on` means that the test does not visit the target page beforehand.
void WindowTest::pageChangePutsFocusInInput_data() {
  QTest::addColumn<PageTurn>("turn");
  QTest::addColumn<int>("from");
  QTest::addColumn<int>("to");  // the tab clicked, for kTabClick
  QTest::addColumn<QString>("left_on");  // focused when `to` was last left
  QTest::addColumn<QString>("input");  // where typing goes; none on About
  QTest::newRow("Ctrl+Tab Url to Md5")
      << PageTurn::kCtrlTab << 0 << 1 << "" << "edtmd5string";
  QTest::newRow("Ctrl+PageDown Md5 to Base64")
      << PageTurn::kCtrlPageDown << 1 << 2 << "" << "membase64input";
  QTest::newRow("Ctrl+PageDown About round to Url")
      << PageTurn::kCtrlPageDown << 4 << 0 << "" << "memurlinput";
  QTest::newRow("Ctrl+PageUp Url round to About")
      << PageTurn::kCtrlPageUp << 0 << 4 << "" << "";
  QTest::newRow("Ctrl+PageUp About to Escape")
      << PageTurn::kCtrlPageUp << 4 << 3 << "" << "memescapeinput";
  QTest::newRow("click on Escape")
      << PageTurn::kTabClick << 0 << 3 << "" << "memescapeinput";
  QTest::newRow("click on Url from Base64")
      << PageTurn::kTabClick << 2 << 0 << "" << "memurlinput";
  // Qt would go back to where the page was left.
  QTest::newRow("Ctrl+PageUp to Base64 left on its mode group")
      << PageTurn::kCtrlPageUp << 3 << 2 << "rbbase64mode" << "membase64input";
  QTest::newRow("Ctrl+Tab to Url left on its output")
      << PageTurn::kCtrlTab << 4 << 0 << "memurloutput" << "memurlinput";
  QTest::newRow("click on Md5 left on the file list")
      << PageTurn::kTabClick << 0 << 1 << "memmd5file" << "edtmd5string";
}

void WindowTest::pageChangePutsFocusInInput() {
  QFETCH(PageTurn, turn);
  QFETCH(int, from);
  QFETCH(int, to);
  QFETCH(QString, left_on);
  QFETCH(QString, input);
  window_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  auto* pages = control<QTabWidget>(QStringLiteral("PageControl1"));
  // Visits the target page first and moves the focus away from its input, so that the page has
  // another focus widget to remember. Only then does the test go to `from` and make the turn it is
  // about.
  if (!left_on.isEmpty()) {
    pages->setCurrentIndex(to);
    QWidget* left = control(left_on);
    // The group is a container; the widget that takes the focus is its selected radio button.
    if (auto* group = qobject_cast<RadioGroup*>(left)) {
      left = group->item(group->itemIndex());
    }
    left->setFocus(Qt::MouseFocusReason);
  }
  pages->setCurrentIndex(from);
  // Read after the page change, since the keys must go where a user's keys would go. Starting on
  // About that is the tab bar, as the page has no input.
  QWidget* focus = QApplication::focusWidget();
  QVERIFY(focus != nullptr);
  switch (turn) {
    case PageTurn::kCtrlTab:
      QTest::keyClick(focus, Qt::Key_Tab, Qt::ControlModifier);
      break;
    case PageTurn::kCtrlPageDown:
      QTest::keyClick(focus, Qt::Key_PageDown, Qt::ControlModifier);
      break;
    case PageTurn::kCtrlPageUp:
      QTest::keyClick(focus, Qt::Key_PageUp, Qt::ControlModifier);
      break;
    case PageTurn::kTabClick: {
      QTabBar* tabs = pages->tabBar();
      QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(to).center());
      break;
    }
  }
  QCOMPARE(pages->currentIndex(), to);
  focus = QApplication::focusWidget();
  QVERIFY(focus != nullptr);
  if (input.isEmpty()) {
    // About: the tabs keep the keys, so the pages still turn.
    QCOMPARE(focus, static_cast<QWidget*>(pages->tabBar()));
    return;
  }
  QCOMPARE(focus->objectName(), input);
  // The first keys typed land there.
  Type(focus, QStringLiteral("ab"));
  // Comparing the whole text works because the input was empty until now. It also shows that both
  // keys arrived, the first one included.
  QCOMPARE(TextOf(focus), QStringLiteral("ab"));
}

// Four groups, two starting items and two arrows make 16 rows. They include the moves that lead
// nowhere, such as Left from item 0.
void WindowTest::leftRightMoveLikeUpDown_data() {
  QTest::addColumn<QString>("group");
  QTest::addColumn<int>("from");
  QTest::addColumn<int>("arrow");     // Left or Right
  QTest::addColumn<int>("vertical");  // the Up or Down it stands for
  for (const char* group :
       {"rburlmode", "rburlcode", "rbbase64mode", "rbescapemode"}) {
    for (int from : {0, 1}) {
      QTest::addRow("%s from %d Left", group, from)
          << group << from << int(Qt::Key_Left) << int(Qt::Key_Up);
      QTest::addRow("%s from %d Right", group, from)
          << group << from << int(Qt::Key_Right) << int(Qt::Key_Down);
    }
  }
}

void WindowTest::leftRightMoveLikeUpDown() {
  QFETCH(QString, group);
  QFETCH(int, from);
  QFETCH(int, arrow);
  QFETCH(int, vertical);
  auto* modes = control<RadioGroup>(group);
  control<QTabWidget>(QStringLiteral("PageControl1"))
      ->setCurrentWidget(modes->parentWidget());
  // Puts the group back on `from` before each key, so that the vertical key and the arrow start
  // from the same state and their results can be compared.
  const auto after = [&](int key) {
    modes->setItemIndex(from);
    modes->item(from)->setFocus();
    QTest::keyClick(modes->item(from), Qt::Key(key));
    return modes->itemIndex();
  };
  const int by_vertical = after(vertical);
  const int by_arrow = after(arrow);
  QCOMPARE(by_arrow, by_vertical);
  // One column of two: Up leads to item 0, Down to item 1.
  QCOMPARE(by_arrow, vertical == Qt::Key_Up ? 0 : 1);
}

// Three pages have an "Input:" and an "Output:" box, so the name alone does not tell a screen
// reader user which page it belongs to. The page is expected in the description instead.
void WindowTest::accessibleNamesTellPagesApart_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("page");
  QTest::newRow("memurlinput") << "memurlinput" << "Input:" << "Url";
  QTest::newRow("memurloutput") << "memurloutput" << "Output:" << "Url";
  QTest::newRow("membase64input") << "membase64input" << "Input:" << "Base64";
  QTest::newRow("membase64output")
      << "membase64output" << "Output:" << "Base64";
  QTest::newRow("memescapeinput") << "memescapeinput" << "Input:" << "Escape";
  QTest::newRow("memescapeoutput")
      << "memescapeoutput" << "Output:" << "Escape";
  QTest::newRow("edtmd5string") << "edtmd5string" << "String:" << "Md5";
  QTest::newRow("edtmd5text") << "edtmd5text" << "Md5:" << "Md5";
  QTest::newRow("memmd5file") << "memmd5file" << "File:" << "Md5";
}

void WindowTest::accessibleNamesTellPagesApart() {
  QFETCH(QString, control);
  QFETCH(QString, name);
  QFETCH(QString, page);
  // The fetched column is a local variable called `control` and hides the lookup method of that
  // name, hence the "this->".
  QAccessibleInterface* read =
      QAccessible::queryAccessibleInterface(this->control(control));
  QVERIFY(read != nullptr);
  QCOMPARE(read->text(QAccessible::Name), name);
  const QString description = read->text(QAccessible::Description);
  QVERIFY2(description.startsWith(page + QStringLiteral(" page")),
           qPrintable(description));
  QVERIFY2(description.contains(QStringLiteral("F6")), qPrintable(description));
}

void WindowTest::fileDragOverTabShowsPage() {
  auto* pages = control<QTabWidget>(QStringLiteral("PageControl1"));
  QTabBar* tabs = pages->tabBar();
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/dragged.txt"))});
  const QPoint md5 = tabs->tabRect(1).center();
  QDragEnterEvent enter(md5, Qt::CopyAction, &files, Qt::LeftButton,
                        Qt::NoModifier);
  QApplication::sendEvent(tabs, &enter);
  QDragMoveEvent move(md5, Qt::CopyAction, &files, Qt::LeftButton,
                      Qt::NoModifier);
  QApplication::sendEvent(tabs, &move);
  // Keeps the event loop running until the page has changed or the macro's time is up, so the tab
  // may wait a moment under the drag before it turns the page. Index 1 is the Md5 page.
  QTRY_COMPARE(pages->currentIndex(), 1);
  // Dropped there, it adds nothing: the list is the place to drop.
  QDropEvent drop(QPointF(md5), Qt::CopyAction, &files, Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(tabs, &drop);
  QCOMPARE(TextOf(control(QStringLiteral("memmd5file"))), QString());
}

// --- Conversions and the shared page behaviour -----------------------------

void WindowTest::typingConvertsAtOnce_data() {
  QTest::addColumn<QString>("input");
  QTest::addColumn<QStringList>("modes");  // "group=item" clicked first
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("output");
  QTest::addColumn<QString>("want");

  // The Url page's examples under GBK.
  QTest::newRow("url DeCode UTF8 (default)")
      << "memurlinput" << QStringList{} << "%E4%B8%AD%E6%96%87"
      << "memurloutput"
      << "中文";
  // Item 0 of both groups is EnCode with ANSI. The same two characters show which code page was
  // used: GBK gives two bytes each, D6 D0 and CE C4, while UTF-8 gives three each, as the next row
  // expects.
  QTest::newRow("url EnCode ANSI")
      << "memurlinput" << QStringList{"rburlmode=0", "rburlcode=0"} << "中文"
      << "memurloutput"
      << "%D6%D0%CE%C4";
  QTest::newRow("url EnCode UTF8")
      << "memurlinput" << QStringList{"rburlmode=0"} << "中文"
      << "memurloutput"
      << "%E4%B8%AD%E6%96%87";
  QTest::newRow("url DeCode ANSI")
      << "memurlinput" << QStringList{"rburlcode=0"} << "%D6%D0%CE%C4"
      << "memurloutput"
      << "中文";
  // Enter makes CR LF, which encoding keeps as escapes.
  QTest::newRow("url EnCode line break")
      << "memurlinput" << QStringList{"rburlmode=0"} << "x\ny"
      << "memurloutput"
      << "x%0D%0Ay";
  // RFC 1321 test suite.
  QTest::newRow("md5 abc") << "edtmd5string" << QStringList{} << "abc"
                           << "edtmd5text"
                           << "900150983cd24fb0d6963f7d28e17f72";
  // RFC 4648 examples.
  QTest::newRow("base64 String (default)")
      << "membase64input" << QStringList{} << "YWJj"
      << "membase64output"
      << "abc";
  QTest::newRow("base64 Base64")
      << "membase64input" << QStringList{"rbbase64mode=0"} << "abc"
      << "membase64output"
      << "YWJj";
  // Escaping writes ";" (3B) with lower-case hexadecimal digits, while the Url page writes
  // upper-case ones. Keep the two apart when sharing code between them.
  QTest::newRow("escape Escape")
      << "memescapeinput" << QStringList{"rbescapemode=0"} << "x;y"
      << "memescapeoutput"
      << "x%3by";
  QTest::newRow("escape UnEscape (default)")
      << "memescapeinput" << QStringList{} << "%u4e2d\\u6587%41"
      << "memescapeoutput"
      << "中文A";
}

void WindowTest::typingConvertsAtOnce() {
  QFETCH(QString, input);
  QFETCH(QStringList, modes);
  QFETCH(QString, typed);
  QFETCH(QString, output);
  QFETCH(QString, want);
  for (const QString& mode : modes) {
    // "rburlmode=0" splits into the group's name and the item to click. The clicks come before the
    // typing, so every typed key is converted in the mode wanted.
    const QStringList parts = mode.split(u'=');
    ClickItem(control<RadioGroup>(parts[0]), parts[1].toInt());
  }
  Type(control(input), typed);
  // Checked straight after the last key with no event loop in between, so the conversion has to
  // run inside the key event itself. A conversion put off to a timer would fail here.
  QCOMPARE(TextOf(control(output)), want);
  QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(u'|')));
}

void WindowTest::modeChangeRerunsConversion() {
  auto* input = control<TextView>(QStringLiteral("memurlinput"));
  auto* output = control<TextView>(QStringLiteral("memurloutput"));
  auto* mode = control<RadioGroup>(QStringLiteral("rburlmode"));
  auto* code = control<RadioGroup>(QStringLiteral("rburlcode"));

  // An empty input converts too: the stale text goes.
  output->writeText(u"stale");
  ClickItem(mode, 0);
  QCOMPARE(TextOf(output), QString());

  Type(input, QStringLiteral("中 x"));
  // EnCode with UTF8 turns the blank into "+" and the character into three escapes. After the
  // click on ANSI the same input gives the two GBK bytes D6 D0.
  QCOMPARE(TextOf(output), QStringLiteral("%E4%B8%AD+x"));
  ClickItem(code, 0);
  QCOMPARE(TextOf(output), QStringLiteral("%D6%D0+x"));
  ClickItem(mode, 1);
  // DeCode reads the input box, not the previous output. The input holds no escapes, so it comes
  // out unchanged, with its blank.
  QCOMPARE(TextOf(output), QStringLiteral("中 x"));

  // The keyboard changes the item as well.
  mode->item(1)->setFocus();
  QTest::keyClick(mode->item(1), Qt::Key_Up);
  QCOMPARE(mode->itemIndex(), 0);
  // The code group still stands on ANSI from the earlier click, so going back to EnCode gives the
  // GBK bytes again and not the UTF-8 ones.
  QCOMPARE(TextOf(output), QStringLiteral("%D6%D0+x"));
}

void WindowTest::otherPagesRerunOnModeChange_data() {
  QTest::addColumn<int>("page");
  QTest::addColumn<QString>("input");
  QTest::addColumn<QString>("output");
  QTest::addColumn<QString>("mode");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("decoded");  // in the default mode, item 1
  QTest::addColumn<QString>("encoded");  // after selecting item 0

  // "YWJj" encoded as plain text is four bytes: three make "WVdK" and the one left over makes
  // "ag==". Encoding the decoded "abc" would give "YWJj" back, so the row shows which of the two
  // texts was converted.
  QTest::newRow("Base64") << 2 << "membase64input" << "membase64output"
                          << "rbbase64mode" << "YWJj" << "abc" << "WVdKag==";
  // The "%" is itself escaped to %25, so "x%3by" becomes "x%253by". Escaping the decoded "x;y"
  // would only give "x%3by" again.
  QTest::newRow("Escape") << 3 << "memescapeinput" << "memescapeoutput"
                          << "rbescapemode" << "x%3by" << "x;y" << "x%253by";
}

void WindowTest::otherPagesRerunOnModeChange() {
  QFETCH(int, page);
  QFETCH(QString, input);
  QFETCH(QString, output);
  QFETCH(QString, mode);
  QFETCH(QString, typed);
  QFETCH(QString, decoded);
  QFETCH(QString, encoded);
  control<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(page);
  auto* in = control<TextView>(input);
  auto* out = control<TextView>(output);
  auto* group = control<RadioGroup>(mode);
  Type(in, typed);
  QCOMPARE(TextOf(out), decoded);
  // The unchanged input, converted the other way: not the decoded result.
  ClickItem(group, 0);
  QCOMPARE(TextOf(out), encoded);
  ClickItem(group, 1);
  QCOMPARE(TextOf(out), decoded);
}

void WindowTest::clickOnSelectedItemChangesNothing_data() {
  QTest::addColumn<QString>("group");
  QTest::addColumn<QString>("output");
  QTest::newRow("rburlmode") << "rburlmode"
                             << "memurloutput";
  QTest::newRow("rburlcode") << "rburlcode"
                             << "memurloutput";
  QTest::newRow("rbbase64mode") << "rbbase64mode"
                                << "membase64output";
  QTest::newRow("rbescapemode") << "rbescapemode"
                                << "memescapeoutput";
}

void WindowTest::clickOnSelectedItemChangesNothing() {
  QFETCH(QString, group);
  QFETCH(QString, output);
  auto* modes = control<RadioGroup>(group);
  auto* out = control<TextView>(output);
  // Any conversion of the empty input would clear this.
  out->writeText(u"sentinel");
  QSignalSpy clicks(modes, &RadioGroup::selectionChanged);
  // Clicks the item that is already selected, item 1. The spy shows that no signal goes out, and
  // the sentinel that no conversion ran by some other way.
  ClickItem(modes, modes->itemIndex());
  QCOMPARE(clicks.count(), 0);
  QCOMPARE(modes->itemIndex(), 1);
  QCOMPARE(TextOf(out), QStringLiteral("sentinel"));
}

void WindowTest::writeTextCutsAtNulAndSkipsEqualText() {
  auto* input = control<TextView>(QStringLiteral("memurlinput"));
  QSignalSpy changes(input, &TextView::change);
  // The "sv" suffix matters: it keeps the length of the whole literal, so the NUL and what follows
  // it reach writeText. Passed as a plain pointer, the text would already end at the NUL and the
  // cut would not be tested.
  input->writeText(u"%41\r\n%42\0ignored"sv);
  QCOMPARE(TextOf(input), QStringLiteral("%41\r\n%42"));
  QCOMPARE(TextOf(control(QStringLiteral("memurloutput"))),
           QStringLiteral("A\r\nB"));
  // One write is one change, however many characters it brings. The second write equals the text
  // already cut and stored, so it must not signal again; a repeated signal would run the
  // conversion once more for nothing.
  QCOMPARE(changes.count(), 1);
  input->writeText(u"%41\r\n%42");
  QCOMPARE(changes.count(), 1);
}

void WindowTest::doubleClickSelectsAll_data() {
  QTest::addColumn<QString>("memo");
  for (const char* name :
       {"memurlinput", "memurloutput", "membase64input", "membase64output",
        "memescapeinput", "memescapeoutput"}) {
    QTest::newRow(name) << QString::fromLatin1(name);
  }
}

void WindowTest::doubleClickSelectsAll() {
  QFETCH(QString, memo);
  auto* box = control<TextView>(memo);
  // The memo's page: memo, group box, page.
  control<QTabWidget>(QStringLiteral("PageControl1"))
      ->setCurrentWidget(box->parentWidget()->parentWidget());
  // Empty: nothing to select, nothing to report.
  QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, QPoint(10, 6));
  // Stands before the text is written, as the empty box is a case of its own: the double click
  // must neither select anything nor raise an error.
  QVERIFY(!box->hasSelection());

  box->writeText(u"one two\r\nthree four");
  QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, QPoint(10, 6));
  // An ordinary double click at this point would take just one word. The selection reaches over
  // both lines and reports the break as a single "\n", although the text was written with CR LF.
  QCOMPARE(box->selectedText(), QStringLiteral("one two\nthree four"));
  QVERIFY(errors_.isEmpty());
}

void WindowTest::outputsAreReadOnlyAndCopyable_data() {
  QTest::addColumn<QString>("name");
  for (const char* name : {"memurloutput", "membase64output", "memescapeoutput",
                           "memmd5file", "edtmd5text", "Edit1"}) {
    QTest::newRow(name) << QString::fromLatin1(name);
  }
}

void WindowTest::outputsAreReadOnlyAndCopyable() {
  QFETCH(QString, name);
  QWidget* output = control(name);
  if (auto* view = qobject_cast<TextView*>(output)) {
    view->writeText(u"shown");
    view->selectAll();
  } else if (auto* list = qobject_cast<FileList*>(output)) {
    list->writeText(u"shown");
    list->selectAll();
  } else {
    // Edit is a TextView too; nothing else holds text.
    QFAIL(qPrintable(name + QStringLiteral(" holds no text")));
  }
  // Everything is selected at this point, so in an editable box the first key would replace the
  // whole text. The selection must also survive the keys, since the copy below relies on it.
  Type(output, QStringLiteral("typed"));
  QCOMPARE(TextOf(output), QStringLiteral("shown"));
  QVERIFY(!(output->focusPolicy() & Qt::TabFocus));
  QTest::keyClick(output, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("shown"));
}

void WindowTest::fileDropsChangeNothing_data() {
  QTest::addColumn<QString>("target");
  // Everything but the MD5 file list.
  for (const char* name :
       {"memurlinput", "memurloutput", "membase64input", "memescapeinput",
        "edtmd5string", "GroupBox1", "frmcodeconvert"}) {
    QTest::newRow(name) << QString::fromLatin1(name);
  }
}

void WindowTest::fileDropsChangeNothing() {
  QFETCH(QString, target);
  const QStringList texts = {
      "memurlinput",     "memurloutput",   "membase64input",
      "membase64output", "memescapeinput", "memescapeoutput",
      "edtmd5string",    "edtmd5text",     "memmd5file"};
  // Gives some boxes a text to lose, so that a drop which replaces, clears or appends would show.
  // The errors are emptied afterwards and the snapshot taken last, so that only what the drop does
  // can make a difference.
  control<TextView>(QStringLiteral("memurlinput"))->writeText(u"%41");
  control<Edit>(QStringLiteral("edtmd5string"))->writeText(u"kept");
  errors_.clear();
  QStringList before;
  for (const QString& name : texts) before << TextOf(control(name));

  // The window itself is one of the targets and is taken directly; the other names are looked up
  // among its controls.
  QWidget* widget =
      target == window_->objectName() ? window_.get() : control(target);
  // In a scroll area Qt delivers drags and drops to the viewport, so an event sent to the outer
  // widget would miss the path a real drop takes.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) {
    widget = area->viewport();
  }
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/dropped.txt"))});
  // The path is offered as plain text as well. A text box that refused only file lists could still
  // insert it as text.
  files.setText(QStringLiteral("/tmp/dropped.txt"));
  const QPointF at(5, 5);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &files,
                        Qt::LeftButton, Qt::NoModifier);
  // Starts the event as refused, so an accepted state afterwards can only come from the receiving
  // side.
  enter.setAccepted(false);
  QApplication::sendEvent(widget, &enter);
  QVERIFY2(!enter.isAccepted(), "the drag was accepted");
  QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton,
                  Qt::NoModifier);
  // A refused drag would not normally end in a drop. The event is sent all the same, so the texts
  // must stay as they are even if one does arrive.
  QApplication::sendEvent(widget, &drop);

  QStringList after;
  for (const QString& name : texts) after << TextOf(control(name));
  QCOMPARE(after, before);
  QVERIFY(errors_.isEmpty());
}

// --- The error box ---------------------------------------------------------

void WindowTest::defaultErrorBox() {
  // Built as the default reporter shows it, but never run.
  const std::unique_ptr<QMessageBox> box =
      MakeErrorBox(QStringLiteral("bad value."));
  QCOMPARE(box->windowTitle(), QStringLiteral("Quorvane"));
  QCOMPARE(box->text(), QStringLiteral("bad value."));
  QCOMPARE(box->icon(), QMessageBox::Critical);
  QCOMPARE(box->standardButtons(),
           QMessageBox::StandardButtons(QMessageBox::Ok));
  QVERIFY(box->isModal());
  // A dialog's title bar: no minimise, no maximise.
  const Qt::WindowFlags flags = box->windowFlags();
  // The mask keeps only the window's type and drops the hint bits, which are checked one by one
  // below.
  QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
  QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));

  // Even with no text (an exception of an unknown type) the caption fits.
  ErrorBox empty(QString(), window_.get());
  empty.show();
  // The width is final only once the box is really shown, so the comparison waits for that.
  QVERIFY(QTest::qWaitForWindowExposed(&empty));
  const int caption = QFontMetrics(empty.font()).horizontalAdvance(
      QStringLiteral("Quorvane"));
  // The caption must get twice its measured text width plus 100 pixels, and the box must be at
  // least that wide: a caption measuring 50 pixels needs 200. With an empty text, nothing else
  // would stretch the box.
  QVERIFY2(empty.width() >= empty.captionWidth() &&
               empty.captionWidth() >= 2 * caption + 100,
           qPrintable(QStringLiteral("width %1, caption %2")
                          .arg(empty.width())
                          .arg(caption)));
}

void WindowTest::notifyReportsEscapingExceptions_data() {
  QTest::addColumn<bool>("standard");
  QTest::addColumn<QString>("want");
  // The report adds a full stop to the message of the exception. A type without a message still
  // makes one report, with empty text.
  QTest::newRow("std::exception") << true << "event failed.";
  QTest::newRow("other type, empty text") << false << "";
}

void WindowTest::notifyReportsEscapingExceptions() {
  QFETCH(bool, standard);
  QFETCH(QString, want);
  Thrower receiver(standard);
  QEvent event(QEvent::User);
  // sendEvent passes through the application's notify, which has to catch the exception; otherwise
  // it would leave this test. The report comes without the clock being moved, so this kind of
  // error does not wait for a pause.
  QApplication::sendEvent(&receiver, &event);
  QCOMPARE(errors_, QStringList{want});
}

void WindowTest::handlerErrorReachesReporterAndWindowGoesOn() {
  auto* input = control<TextView>(QStringLiteral("memurlinput"));
  bool fail = true;
  // Connected as the window connects its own handlers: the box only emits,
  // and an exception let through Qt's signal code would unwind frames built
  // without clean-ups.
  connect(input, &TextView::change, window_.get(), [&fail] {
    RunHandler([&fail] {
      // Only the first change throws, as the exchange clears the flag while reading it. The second
      // key therefore shows whether the box still works after a failure.
      if (std::exchange(fail, false)) {
        throw std::runtime_error("handler failed");
      }
    });
  });
  Type(input, QStringLiteral("a"));
  // Typed, so it waits for a pause in typing.
  QVERIFY(errors_.isEmpty());
  clock_.advance(ErrorPacer::kPause);
  QCOMPARE(errors_, QStringList{"handler failed."});
  // The text box took the key and goes on converting.
  Type(input, QStringLiteral("b"));
  QCOMPARE(TextOf(input), QStringLiteral("ab"));
  QCOMPARE(TextOf(control(QStringLiteral("memurloutput"))),
           QStringLiteral("ab"));
  // Still the one error from the first key; the second key neither repeated it nor added another.
  QCOMPARE(errors_.size(), 1);
}

void WindowTest::failedConversionKeepsOutput() {
  auto* input = control<TextView>(QStringLiteral("memescapeinput"));
  auto* output = control<TextView>(QStringLiteral("memescapeoutput"));
  // A "%" with too few units behind it is copied; "%zz" is malformed.
  Type(input, QStringLiteral("%41%z"));
  QCOMPARE(TextOf(output), QStringLiteral("A%z"));
  QVERIFY(errors_.isEmpty());
  // The second "z" completes "%zz", which cannot be converted. The error comes before anything is
  // written, so the output still shows the result for the text one key earlier.
  Type(input, QStringLiteral("z"));
  clock_.advance(ErrorPacer::kPause);
  QCOMPARE(errors_, QStringList{"''0xzz'' is not a valid integer value."});
  QCOMPARE(TextOf(output), QStringLiteral("A%z"));
  // The window goes on: another mode converts the same input.
  ClickItem(control<RadioGroup>(QStringLiteral("rbescapemode")), 0);
  // Escaping turns each "%" into %25, so "%41%zz" becomes "%2541%25zz". This direction has no
  // malformed input to trip over.
  QCOMPARE(TextOf(output), QStringLiteral("%2541%25zz"));
}

enum class Failing {
  kTyped,
  kTypedOnWithinThePause,
  kTypedThenFixed,
  kPasted,
  kModeClicked
};

// Typed errors wait and the others come at once. Typing is also the only way that passes through
// good texts first: the pasted "x%zz" goes from empty to failing in one change, so its output
// stays empty.
void WindowTest::errorWaitsForAPauseInTyping_data() {
  QTest::addColumn<Failing>("how");
  QTest::addColumn<int>("at_once");      // errors reported right away
  QTest::addColumn<int>("after_pause");  // and after the pause
  QTest::addColumn<QString>("input");
  QTest::addColumn<QString>("output");  // kept from the last good text
  // "x%zz" is the first text that fails: "zz" is no hexadecimal number.
  QTest::newRow("typed: one box after the pause")
      << Failing::kTyped << 0 << 1 << "x%zz%z"
      << "x%z";
  QTest::newRow("typed on within the pause: it starts again")
      << Failing::kTypedOnWithinThePause << 0 << 1 << "x%zz%z"
      << "x%z";
  // "x%zz" starts a pause, and Backspace leaves "x%z", which converts. The good text has to cancel
  // the waiting error, or a box would come up about a text that is no longer there.
  QTest::newRow("fixed within the pause: none")
      << Failing::kTypedThenFixed << 0 << 0 << "x%z"
      << "x%z";
  QTest::newRow("pasted: at once") << Failing::kPasted << 1 << 1 << "x%zz"
                                   << "";
  QTest::newRow("mode clicked: at once")
      << Failing::kModeClicked << 1 << 1 << "x%zz"
      << "x%25zz";
}

void WindowTest::errorWaitsForAPauseInTyping() {
  QFETCH(Failing, how);
  QFETCH(int, at_once);
  QFETCH(int, after_pause);
  QFETCH(QString, input);
  QFETCH(QString, output);
  control<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(3);
  auto* in = control<TextView>(QStringLiteral("memescapeinput"));
  auto* mode = control<RadioGroup>(QStringLiteral("rbescapemode"));
  in->setFocus();
  switch (how) {
    case Failing::kTyped:
      Type(in, QStringLiteral("x%zz%z"));
      break;
    case Failing::kTypedOnWithinThePause:
      Type(in, QStringLiteral("x%zz"));
      // Stops 1 ms before the first error is due. With a pause P the clock stands at P - 1 ms, and
      // the keys typed now move the due time to 2P - 1 ms; without the restart, the next
      // millisecond would bring the box.
      clock_.advance(ErrorPacer::kPause - 1ms);
      Type(in, QStringLiteral("%z"));
      break;
    case Failing::kTypedThenFixed:
      Type(in, QStringLiteral("x%zz"));
      QTest::keyClick(in, Qt::Key_Backspace);
      break;
    case Failing::kPasted:
      QGuiApplication::clipboard()->setText(QStringLiteral("x%zz"));
      QTest::keyClick(in, Qt::Key_V, Qt::ControlModifier);
      break;
    case Failing::kModeClicked:
      ClickItem(mode, 0);
      Type(in, QStringLiteral("x%zz"));
      // Escaping "x%zz" gives "x%25zz" without an error, so the error counted afterwards comes
      // from the click on UnEscape alone.
      QVERIFY(errors_.isEmpty());
      ClickItem(mode, 1);
      break;
  }
  QCOMPARE(errors_.size(), at_once);
  // Nothing more just short of the pause after the last key; at its end any
  // box that would show, and long after it no second one.
  clock_.advance(ErrorPacer::kPause - 1ms);
  QCOMPARE(errors_.size(), at_once);
  clock_.advance(1ms);
  QCOMPARE(errors_.size(), after_pause);
  // Four more pauses with no key: an error already reported must not start a new wait.
  clock_.advance(ErrorPacer::kPause * 4);
  QCOMPARE(errors_.size(), after_pause);
  for (const QString& error : errors_) {
    QCOMPARE(error, QStringLiteral("''0xzz'' is not a valid integer value."));
  }
  QCOMPARE(TextOf(in), input);
  QCOMPARE(TextOf(control(QStringLiteral("memescapeoutput"))), output);
}

void WindowTest::keysTypedIntoTheBoxAreNotLost_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<QString>("text");  // the key's text
  QTest::addColumn<QString>("input");  // the input afterwards
  QTest::newRow("letter: closes, types") << int(Qt::Key_X) << "x" << "%zzx";
  QTest::newRow("blank: closes, types") << int(Qt::Key_Space) << " " << "%zz ";
  QTest::newRow("Backspace: closes, deletes")
      << int(Qt::Key_Backspace) << "\b" << "%z";
  QTest::newRow("Enter: only closes") << int(Qt::Key_Return) << "\r" << "%zz";
  QTest::newRow("Escape: only closes") << int(Qt::Key_Escape) << "\x1b"
                                       << "%zz";
}

void WindowTest::keysTypedIntoTheBoxAreNotLost() {
  QFETCH(int, key);
  QFETCH(QString, text);
  QFETCH(QString, input);
  control<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(3);
  auto* in = control<TextView>(QStringLiteral("memescapeinput"));
  in->setFocus();
  // The real box this time, shown without waiting for it.
  const ErrorReporter recording = SetErrorReporter(nullptr);
  in->writeText(u"%zz");
  // An empty selection behind the third character puts the caret at the end of "%zz". That is
  // where a letter is then added, and Backspace takes away the last "z".
  in->setSelection(3, 3);
  ErrorBox* box = window_->findChild<ErrorBox*>();
  QVERIFY(box != nullptr);
  QVERIFY(box->isVisible());
  QCOMPARE(box->text(), QStringLiteral("''0xzz'' is not a valid integer value."));
  // The key goes where the box's focus is: its OK button.
  QWidget* ok = box->button(QMessageBox::Ok);
  // Only the press is sent: the box has to close and pass the key on at that moment, and the
  // checks follow without any release.
  QTest::sendKeyEvent(QTest::Press, ok, Qt::Key(key), text, Qt::NoModifier);
  QVERIFY(!box->isVisible());
  QCOMPARE(TextOf(in), input);
  QCOMPARE(QApplication::focusWidget(), in);
  // Put back before the clock moves, so that an error from the passed-on key is recorded instead
  // of opening a second box.
  SetErrorReporter(recording);
  // A key that left the text failing brings one box after the pause.
  const bool typed = input != QStringLiteral("%zz");
  clock_.advance(ErrorPacer::kPause * 2);
  // "%zzx" and "%zz " still fail and report once. Backspace leaves "%z", which is good, and Enter
  // or Escape leave the text alone, so these three report nothing. The first error went to the box
  // and is not counted here.
  QCOMPARE(errors_.size(), typed && input != QStringLiteral("%z") ? 1 : 0);
}

void WindowTest::keyIntoTheBoxAfterPageTurnGoesToShownInput() {
  auto* pages = control<QTabWidget>(QStringLiteral("PageControl1"));
  pages->setCurrentIndex(3);
  auto* failing = control<TextView>(QStringLiteral("memescapeinput"));
  failing->setFocus();
  const ErrorReporter recording = SetErrorReporter(nullptr);
  failing->writeText(u"%zz");
  auto* box = window_->findChild<ErrorBox*>();
  QVERIFY(box != nullptr);
  // The page was turned before the box came up (a paused error).
  pages->setCurrentIndex(0);
  auto* shown = control<TextView>(QStringLiteral("memurlinput"));
  // The key must follow the page that is showing, not the box that caused the error: the Url input
  // gets the "x" and the focus, and the failing text on the Escape page stays as it was.
  QTest::sendKeyEvent(QTest::Press, box->button(QMessageBox::Ok), Qt::Key_X,
                      QStringLiteral("x"), Qt::NoModifier);
  SetErrorReporter(recording);
  QVERIFY(!box->isVisible());
  QCOMPARE(TextOf(shown), QStringLiteral("x"));
  QCOMPARE(TextOf(failing), QStringLiteral("%zz"));
  QCOMPARE(QApplication::focusWidget(), shown);
}

void WindowTest::pauseRunsOnQtsTimers() {
  // The product's own clock: the one test that waits a real pause.
  Pacer().useClock(nullptr);
  control<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(3);
  auto* in = control<TextView>(QStringLiteral("memescapeinput"));
  in->setFocus();
  Type(in, QStringLiteral("%zz"));
  // The third key made the text fail, so a pause is running and nothing has been reported yet.
  QVERIFY(Pacer().waiting());
  QVERIFY(errors_.isEmpty());
  // Lets the event loop run so that the timer can fire. The macro gives up after its own time
  // limit, so the product's pause has to stay shorter than that.
  QTRY_COMPARE(errors_, QStringList{"''0xzz'' is not a valid integer value."});
  QVERIFY(!Pacer().waiting());
}

// --- About -----------------------------------------------------------------

void WindowTest::aboutClickShowsPicture() {
  // The About page has to be the current one, since isVisible() is false for every widget on a
  // hidden page, and the check before the click would then say nothing about the picture.
  control<QTabWidget>(QStringLiteral("PageControl1"))
      ->setCurrentWidget(control(QStringLiteral("TabSheet5")));
  auto* picture = control<QLabel>(QStringLiteral("imgzs"));
  QWidget* click_area = control(QStringLiteral("Label4"));
  QVERIFY(!picture->isVisible());

  QTest::mouseClick(click_area, Qt::LeftButton);
  QVERIFY(picture->isVisible());
  QCOMPARE(picture->pixmap().size(), QSize(155, 156));
  QCOMPARE(picture->size(), QSize(155, 156));
  // The click area stays on top of the picture.
  QWidget* box = click_area->parentWidget();
  // childAt() returns the topmost child at a point. By the layout table the click area lies wholly
  // inside the picture, so if the picture came up in front it would take the clicks and hide the
  // tool tip.
  QCOMPARE(box->childAt(click_area->geometry().center()), click_area);

  QTest::mouseClick(click_area, Qt::LeftButton);
  // A second click leaves the picture showing; it is not a switch.
  QVERIFY(picture->isVisible());
  QVERIFY(errors_.isEmpty());
}

int main(int argc, char** argv) {
  // The window's own application object: its notify is under test.
  Application app(argc, argv);
  // The layout table counts pixels at 96 dpi, so text has to be measured at that resolution too,
  // whatever the screen reports.
  app.setAttribute(Qt::AA_Use96Dpi, true);
  // Created after the application and so destroyed before it: the tests reach the pacer through
  // the application object, which has to exist for as long as they do.
  WindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
