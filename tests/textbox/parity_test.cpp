// Random editing sessions run side by side on one of our text boxes and on
// the stock Qt box it stands for (stock_box.h), compared after every action:
// the text (ours read with LF for CR LF), the caret, the anchor, the
// selected text and, after a copy, the clipboard.
//   memo    TextView                against QPlainTextEdit
//   edit    Edit (one line)         against QLineEdit
//   output  read-only TextView      against a read-only QPlainTextEdit
// Edit boxes are left-aligned, centred or right-aligned by turns of the
// seed. Both boxes are painted after every event, as on an idle machine (a
// QLineEdit scrolls sideways only when it paints).
// Every session comes from a seed. A difference that docs/decisions.md
// records as deliberate ends its session under that difference's name
// (kKnown); any other fails the test with the seed and the session shrunk
// to the fewest actions and the shortest start text that still differ.
//
//   QUORVANE_PARITY_SESSIONS=N  sessions per box kind (300 by default;
//                               100000 for a long run)
//   QUORVANE_PARITY_SEED=S      the first seed (1 by default)
//   QUORVANE_PARITY_ALL=1       go on after a failure and report them all
//   QUORVANE_PARITY_JOBS=J      split the seeds over J processes at once
//                               (a long run: its waits overlap)
//
// Stock quirks left out of the sessions: a QLineEdit ignores Ctrl+Home and
// Ctrl+End, with Shift too, so edit sessions press Home and End without
// Ctrl.
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QInputMethodEvent>
#include <QMap>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QtTest>
#include <functional>
#include <memory>
#include <cstdio>
#include <random>

#include "edit.h"
#include "stock_box.h"
#include "textunits.h"
#include "textview.h"

using namespace quorvane;

namespace {

enum class Kind { Memo, Edit, Output };

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Memo:
      return "memo";
    case Kind::Edit:
      return "edit";
    case Kind::Output:
      return "output";
  }
  return "";
}

// The window's sizes for its memos and its edit boxes.
constexpr QSize kMemoSize(388, 59);
constexpr QSize kEditSize(484, 16);
// The triple-click window, short so that a session waits little for it to
// pass, long enough that a triple-click's press lands inside it in a busy
// sanitizer build (60 ms was not, under a load of 13 on two cores).
constexpr int kDoubleClickMs = 120;

enum class Op {
  Key,           // key with modifiers
  Type,          // a key typing `text`
  Click,         // at (row, x)
  ShiftClick,    // at (row, x)
  DoubleClick,   // press, release, double-click, release at (row, x)
  TripleClick,   // a double-click and a press and release there
  Drag,          // `clicks` presses at (row, x) (the last one held), a
                 // move to (to_row, to_x), release
  Compose,       // pre-edit `text`, then commit `commit`
  CommitAround,  // commit `commit` replacing (from, length) at the caret
  ComposeClick,  // pre-edit `text` cancelled, then a click at (row, x)
  Copy,          // select from `from` to `length` (per mille), Ctrl+C
  Paste,         // clipboard set to `text`, Ctrl+V
};

struct Action {
  Op op = Op::Key;
  Qt::Key key = Qt::Key_unknown;
  Qt::KeyboardModifiers modifiers;
  QString text;
  QString commit;
  // A press: the visual row counted from the first shown, x from where the
  // box starts its text.
  int row = 0;
  int x = 0;
  int to_row = 0;
  int to_x = 0;
  int from = 0;
  int length = 0;
  int clicks = 1;  // a drag's: after a plain, a double- or a triple-click

  [[nodiscard]] QString describe() const {
    const QString at = QStringLiteral("row %1 x %2").arg(row).arg(x);
    switch (op) {
      case Op::Key:
        return QKeySequence(key | modifiers).toString();
      case Op::Type:
        return QStringLiteral("type \"%1\"").arg(Escaped(text));
      case Op::Click:
        return QStringLiteral("click ") + at;
      case Op::ShiftClick:
        return QStringLiteral("Shift+click ") + at;
      case Op::DoubleClick:
        return QStringLiteral("double-click ") + at;
      case Op::TripleClick:
        return QStringLiteral("triple-click ") + at;
      case Op::Drag:
        return QStringLiteral("%1drag %2 to row %3 x %4")
            .arg(clicks == 1   ? QString()
                 : clicks == 2 ? QStringLiteral("double-click ")
                               : QStringLiteral("triple-click "))
            .arg(at)
            .arg(to_row)
            .arg(to_x);
      case Op::Compose:
        return QStringLiteral("compose \"%1\", commit \"%2\"")
            .arg(Escaped(text), Escaped(commit));
      case Op::CommitAround:
        return QStringLiteral("commit \"%1\" replacing (%2, %3)")
            .arg(Escaped(commit))
            .arg(from)
            .arg(length);
      case Op::ComposeClick:
        return QStringLiteral("compose \"%1\", cancel, click %2")
            .arg(Escaped(text), at);
      case Op::Copy:
        return QStringLiteral("select %1..%2 per mille, Ctrl+C")
            .arg(from)
            .arg(length);
      case Op::Paste:
        return QStringLiteral("paste \"%1\"").arg(Escaped(text));
    }
    return {};
  }
};

struct Session {
  quint64 seed = 0;
  Kind kind = Kind::Memo;
  QString text;  // LF line breaks
  qsizetype anchor = 0;
  qsizetype caret = 0;
  // An edit box's: left, centred (as the pages' edit boxes) or right by
  // turns of the seed.
  Qt::Alignment alignment = Qt::AlignLeft;
  QList<Action> actions;
};

// --- Generating sessions -----------------------------------------------------

using Rng = std::mt19937_64;

int Uniform(Rng& rng, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(rng);
}

template <class T, std::size_t N>
const T& Pick(Rng& rng, const T (&items)[N]) {
  return items[static_cast<std::size_t>(Uniform(rng, 0, int(N) - 1))];
}

// Where a caret may stand in `text`: between grapheme clusters.
QList<qsizetype> Boundaries(const QString& text) {
  QList<qsizetype> out{0};
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  while (finder.toNextBoundary() > 0) out << finder.position();
  if (out.back() != text.size()) out << text.size();
  return out;
}

qsizetype NearestBoundary(const QString& text, qsizetype position) {
  const QList<qsizetype> stops = Boundaries(text);
  qsizetype best = 0;
  for (const qsizetype stop : stops) {
    if (stop <= position) best = stop;
  }
  return best;
}

QString StartText(Rng& rng, Kind kind) {
  static const char16_t* const kWords[] = {u"alpha",   u"beta", u"gamma", u"x",
                                           u"foo_bar", u"The",  u"a1",    u"i",
                                           u"delta42", u"quick"};
  static const char16_t* const kPieces[] = {
      u"   ",
      u"  ",
      u"foo.bar(baz, 42);",
      u"a->b",
      u"x += 1;",
      u"\"q\"",
      u"?!",
      u"...",
      u"--",
      u"#include <x>",
      u"中文",
      u"输入法",
      u"。",
      u"，",
      u"（测试）",
      u"e\u0301",
      u"a\u0308\u0323",
      u"\U0001F600",
      u"\U0001D49C",
      u"\U0001F1E9\U0001F1EA",
      u"\U0001F44D\U0001F3FD",
      u"\U0001F468\u200D\U0001F469\u200D\U0001F467",
      u"\t",
      u"a\tb",
      u"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645",
      u"ÄÖü"};
  QString text;
  const int pieces = Uniform(rng, 0, 10);
  for (int i = 0; i < pieces; ++i) {
    const int what = Uniform(rng, 0, 9);
    if (what < 4) {
      if (!text.isEmpty() && !text.back().isSpace()) text += u' ';
      text += QString::fromUtf16(Pick(rng, kWords));
    } else if (what < 7) {
      text += QString::fromUtf16(Pick(rng, kPieces));
    } else if (what < 9 && kind != Kind::Edit) {
      text += u'\n';
    } else {
      // A line long enough to wrap, or to scroll an edit box sideways.
      const int words = Uniform(rng, 8, 40);
      for (int w = 0; w < words; ++w) {
        text += QString::fromUtf16(Pick(rng, kWords));
        text += Uniform(rng, 0, 5) == 0 ? QStringLiteral("  ")
                                        : QStringLiteral(" ");
      }
    }
  }
  return text;
}

Action RandomAction(Rng& rng, Kind kind, int rows) {
  static constexpr Qt::Key kMoves[] = {
      Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,     Qt::Key_Down,
      Qt::Key_Home, Qt::Key_End,   Qt::Key_PageUp, Qt::Key_PageDown};
  static const Qt::KeyboardModifiers kModifiers[] = {
      Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier,
      Qt::ControlModifier | Qt::ShiftModifier};
  static const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } kEdits[] = {{Qt::Key_Backspace, Qt::NoModifier},
                {Qt::Key_Delete, Qt::NoModifier},
                {Qt::Key_Return, Qt::NoModifier},
                {Qt::Key_Backspace, Qt::ControlModifier},
                {Qt::Key_Delete, Qt::ControlModifier},
                {Qt::Key_Z, Qt::ControlModifier},
                {Qt::Key_Y, Qt::ControlModifier},
                {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
                {Qt::Key_A, Qt::ControlModifier}};
  static const char16_t* const kTyped[] = {
      u"a", u"b", u"Z",  u"1",      u" ",          u".",      u",", u"_",
      u"(", u"é", u"中", u"\u200C", u"\U0001F600", u"\u0301", u"!"};
  static const char16_t* const kComposed[][2] = {
      {u"zhong", u"中"}, {u"ni", u"你好"}, {u"a", u"啊"}, {u"k", u"\u3131"}};

  Action action;
  const auto place = [&](int& row, int& x) {
    row = kind == Kind::Edit ? 0 : Uniform(rng, 0, rows - 1);
    x = Uniform(rng, -4,
                kind == Kind::Edit ? kEditSize.width() : kMemoSize.width());
  };
  const int what = Uniform(rng, 0, 99);
  if (what < 36) {
    action.key = Pick(rng, kMoves);
    action.modifiers = Pick(rng, kModifiers);
    if (kind == Kind::Edit &&
        (action.key == Qt::Key_Home || action.key == Qt::Key_End) &&
        (action.modifiers & Qt::ControlModifier)) {
      action.modifiers = Qt::ShiftModifier;  // the stock quirk, left out
    }
  } else if (what < 54) {
    const auto& edit = Pick(rng, kEdits);
    action.key = edit.key;
    action.modifiers = edit.modifiers;
  } else if (what < 70) {
    action.op = Op::Type;
    action.text = QString::fromUtf16(Pick(rng, kTyped));
  } else if (what < 76) {
    action.op = Op::Click;
    place(action.row, action.x);
  } else if (what < 79) {
    action.op = Op::ShiftClick;
    place(action.row, action.x);
  } else if (what < 82) {
    action.op = Op::DoubleClick;
    place(action.row, action.x);
  } else if (what < 84) {
    action.op = Op::TripleClick;
    place(action.row, action.x);
  } else if (what < 87) {
    action.op = Op::Drag;
    place(action.row, action.x);
    place(action.to_row, action.to_x);
    action.clicks = Uniform(rng, 1, 3);
  } else if (what < 95 && kind != Kind::Output) {
    const auto& composed = Pick(rng, kComposed);
    action.text = QString::fromUtf16(composed[0]);
    action.commit = QString::fromUtf16(composed[1]);
    const int how = Uniform(rng, 0, 2);
    if (how == 0) {
      action.op = Op::Compose;
    } else if (how == 1) {
      action.op = Op::CommitAround;
      action.from = Uniform(rng, -3, 1);
      action.length = Uniform(rng, 0, 3);
    } else {
      action.op = Op::ComposeClick;
      place(action.row, action.x);
    }
  } else if (what < 98) {
    action.op = Op::Copy;
    action.from = Uniform(rng, 0, 1000);
    action.length = Uniform(rng, 0, 1000);
  } else {
    action.op = Op::Paste;
    action.text = Uniform(rng, 0, 2) == 0
                      ? QString()
                      : QStringLiteral("pasted\ntext \u4e2d");
    if (kind == Kind::Edit) action.text.replace(u'\n', u' ');
  }
  return action;
}

Session Generate(Kind kind, quint64 seed, int rows) {
  Rng rng(seed * 3 + static_cast<quint64>(kind));
  Session session;
  session.seed = seed;
  session.kind = kind;
  session.text = StartText(rng, kind);
  if (kind == Kind::Edit) {
    static constexpr Qt::AlignmentFlag kAlignments[] = {
        Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    session.alignment = kAlignments[seed % 3];
  }
  const QList<qsizetype> stops = Boundaries(session.text);
  const auto stop = [&] {
    return stops[Uniform(rng, 0, int(stops.size()) - 1)];
  };
  session.caret = stop();
  session.anchor = Uniform(rng, 0, 1) == 0 ? session.caret : stop();
  const int actions = Uniform(rng, 1, 24);
  for (int i = 0; i < actions; ++i) {
    session.actions << RandomAction(rng, kind, rows);
  }
  return session;
}

// --- Running sessions --------------------------------------------------------

// One box of the pair as a session drives it.
struct Side {
  QWidget* keys = nullptr;   // takes keys and input-method events
  QWidget* mouse = nullptr;  // takes mouse events
  std::function<QPoint(int row, int x)> point;
  std::function<BoxState()> state;
  std::function<void(qsizetype anchor, qsizetype caret)> select;
  // Paints the box as an idle machine does between two events: a QLineEdit
  // scrolls sideways only when it paints.
  std::function<void()> paint;
};

// Where the boxes of one kind start their text, measured once.
struct Geometry {
  QPoint our_origin;
  int our_line_height = 1;
  QPoint stock_origin;  // an edit's; a memo's rows are read from it
  int stock_shift = 0;  // added to x on the stock box
  int rows = 1;         // rows both memos show whole
};

std::unique_ptr<TextView> OurBox(Kind kind) {
  std::unique_ptr<TextView> box = kind == Kind::Edit
                                      ? std::make_unique<Edit>(nullptr)
                                      : std::make_unique<TextView>(nullptr);
  if (kind == Kind::Output) box->makeOutput();
  box->setFont(WindowFont());
  box->resize(kind == Kind::Edit ? kEditSize : kMemoSize);
  return box;
}

QPoint OurPoint(const Geometry& g, const TextView& box, int row, int x) {
  if (box.isSingleLine()) {
    return QPoint(g.our_origin.x() + x, box.viewport()->height() / 2);
  }
  return QPoint(
      g.our_origin.x() + x,
      g.our_origin.y() + row * g.our_line_height + g.our_line_height / 2);
}

QPoint StockPoint(const Geometry& g, QWidget& box, int row, int x) {
  if (auto* memo = dynamic_cast<StockMemo*>(&box)) {
    return memo->rowPoint(row, x + g.stock_shift);
  }
  return QPoint(g.stock_origin.x() + x + g.stock_shift, box.height() / 2);
}

// The least x at which a click lands after the first character.
int FirstX(QWidget* target, const std::function<QPoint(int)>& point,
           const std::function<BoxState()>& state) {
  for (int x = -4; x < 40; ++x) {
    QTest::mouseClick(target, Qt::LeftButton, {}, point(x));
    if (state().caret >= 1) return x;
  }
  qFatal("no click lands after the first character");
}

Geometry Measure(Kind kind) {
  Geometry geometry;
  std::unique_ptr<TextView> ours = OurBox(kind);
  ours->show();
  geometry.our_origin = ours->cursorRect().topLeft();
  geometry.our_line_height = ours->lineHeight();
  const QString text = QStringLiteral("MMMM");
  std::unique_ptr<QWidget> stock = MakeStockBox(*ours, text, 0, 0);
  stock->show();
  if (auto* edit = dynamic_cast<StockEdit*>(stock.get())) {
    edit->setCursorPosition(0);
    geometry.stock_origin = edit->cursorRect().center();
  } else {
    const int our_rows =
        (ours->viewport()->height() - 2 * geometry.our_origin.y()) /
        geometry.our_line_height;
    geometry.rows =
        std::min(our_rows, static_cast<StockMemo*>(stock.get())->rowsShown());
  }
  // Clicks along the first row find where each box's first character ends;
  // the stock box's points move so that the two agree.
  WriteOurs(*ours, text, 0, 0);
  const int ours_x = FirstX(
      ours->viewport(), [&](int x) { return OurPoint(geometry, *ours, 0, x); },
      [&] { return OurState(*ours); });
  const int stock_x = FirstX(
      MouseTarget(*stock),
      [&](int x) { return StockPoint(geometry, *stock, 0, x); },
      [&] { return StockState(*stock); });
  geometry.stock_shift = stock_x - ours_x;
  return geometry;
}

// What a difference is judged by: the action and the box before it.
struct Context {
  Kind kind;
  const Action& action;
  const BoxState& before;  // the stock box's
  bool wraps_differ;       // the boxes break some line at different places
  // A row that a line wrapped onto holds a tab (after the action).
  bool tab_on_wrapped_row;
  bool paged;          // PageUp or PageDown came before
  // End came before and left the caret at the end of a row wrapped inside
  // a word or next to CJK.
  bool ended_at_wrap;
  // Text was pasted at the text's start with nothing selected before.
  bool pasted_at_start;
  // Enter was pressed before.
  bool entered;
  // Before the action the stock memo hid rows above while leaving a row
  // empty below (StockMemo::emptyBelowWhileScrolled).
  bool stock_stayed_scrolled;
  // Up and Down keep to the x the stock memo gave a caret before
  // right-to-left text at a wrapped row's start (StockCaretPastItsRow).
  bool stock_x_past_row;
  // Ctrl+Up came before while the stock output hid a paragraph above that
  // it had never laid out (StockMemo::unlaidAbove).
  bool stock_stepped_over_unlaid;
  // Before the action the boxes showed other first rows, as they have since
  // an action after which the lines wrapped at other places.
  bool shown_apart_by_wraps;
  // The action cancelled a composition and the stock memo's caret was then
  // above its view, before the action's press.
  bool stock_caret_above_after_cancel;
  // The stock texts before each Delete or Backspace (no modifier, nothing
  // selected) of the last run of them that our memo joins into one undo
  // step: each starts where the one before left the caret and none takes
  // a line break, and only moves, clicks, copies and redos with nothing
  // to redo came between (a move away and back keeps the run in both
  // boxes).
  const QStringList& deletion_run;
  const BoxState& ours;   // after the action
  const BoxState& stock;  // after the action
};

// An input method's replacement range for `action` on a box showing
// `state`, as (from, length) counted from where the selection starts: kept
// on that line and off the middle of a pair, as an input method reading the
// surrounding text keeps it.
std::pair<int, int> CommitRange(const BoxState& state, const Action& action) {
  const qsizetype caret = std::min(state.caret, state.anchor);
  const QString& text = state.text;
  const qsizetype line_start =
      caret == 0 ? 0 : text.lastIndexOf(u'\n', caret - 1) + 1;
  qsizetype line_end = text.indexOf(u'\n', caret);
  if (line_end < 0) line_end = text.size();
  const auto off_pair = [&text](qsizetype p) {
    return p > 0 && p < text.size() && text[p].isLowSurrogate() &&
                   text[p - 1].isHighSurrogate()
               ? p - 1
               : p;
  };
  const qsizetype start =
      off_pair(std::clamp(caret + action.from, line_start, line_end));
  const qsizetype end =
      off_pair(std::clamp(start + action.length, start, line_end));
  return {static_cast<int>(start - caret), static_cast<int>(end - start)};
}

bool IsRightToLeft(const QString& text) {
  for (const QChar c : text) {
    if (c.direction() == QChar::DirR || c.direction() == QChar::DirAL) {
      return true;
    }
  }
  return false;
}

// Whether the stock memo's caret stands before right-to-left text at the
// start of a row that a left-to-right line wrapped onto, after a character
// that is not right to left: Qt then takes the caret's x from the run on
// the row above, and shows it past the end of its own row.
bool StockCaretPastItsRow(QWidget& box) {
  auto* memo = qobject_cast<QPlainTextEdit*>(&box);
  if (memo == nullptr) return false;
  const QTextCursor cursor = memo->textCursor();
  const QTextBlock block = cursor.block();
  const int at = cursor.position() - block.position();
  const QString text = block.text();
  if (at <= 0 || at >= text.size() ||
      block.textDirection() != Qt::LeftToRight) {
    return false;
  }
  const QTextLine line = block.layout()->lineForTextPosition(at);
  const auto rtl = [](QChar c) {
    return c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
  };
  return line.isValid() && line.lineNumber() > 0 && line.textStart() == at &&
         rtl(text[at]) && !rtl(text[at - 1]);
}

bool IsPress(const Action& action) {
  return action.op == Op::Click || action.op == Op::ShiftClick ||
         action.op == Op::Drag || action.op == Op::ComposeClick;
}

bool IsKey(const Action& action, Qt::Key key) {
  return action.op == Op::Key && action.key == key;
}

bool FollowsLayout(const Action& action) {
  if (action.op == Op::Key) {
    return action.key == Qt::Key_Up || action.key == Qt::Key_Down ||
           action.key == Qt::Key_Home || action.key == Qt::Key_End ||
           action.key == Qt::Key_PageUp || action.key == Qt::Key_PageDown;
  }
  return action.op != Op::Type && action.op != Op::Compose &&
         action.op != Op::CommitAround && action.op != Op::Copy &&
         action.op != Op::Paste;
}

// Why a difference after an action is deliberate, or a stock quirk; each is
// written down in docs/decisions.md under its name.
struct Known {
  const char* name;
  bool (*applies)(const Context& c);
};

constexpr Known kKnown[] = {
    // The boxes then show other lines, so a later press may differ too.
    {"PageUp and PageDown move by whole lines shown",
     [](const Context& c) {
       return c.kind != Kind::Edit &&
              (IsKey(c.action, Qt::Key_PageUp) ||
               IsKey(c.action, Qt::Key_PageDown) ||
               (c.paged &&
                (IsPress(c.action) || c.action.op == Op::DoubleClick ||
                 c.action.op == Op::TripleClick)));
     }},
    // While the lines wrapped apart, the caret could lie on a row one box
    // had to scroll to and the other not; the rows shown stay apart after
    // the lines wrap alike again, so a press lands on other rows.
    {"lines wrap at other places",
     [](const Context& c) {
       return (c.wraps_differ && FollowsLayout(c.action)) ||
              (c.shown_apart_by_wraps &&
               (IsPress(c.action) || c.action.op == Op::DoubleClick ||
                c.action.op == Op::TripleClick));
     }},
    // The stock memo sizes every tab as if its line were not wrapped, so
    // a tab on a later row ends anywhere; ours reaches the row's next stop.
    {"a tab on a wrapped row reaches the row's next stop",
     [](const Context& c) {
       return c.tab_on_wrapped_row && FollowsLayout(c.action);
     }},
    {"QLineEdit's Left and Right move from the caret over a selection",
     [](const Context& c) {
       return c.kind == Kind::Edit && c.before.caret != c.before.anchor &&
              (IsKey(c.action, Qt::Key_Left) ||
               IsKey(c.action, Qt::Key_Right)) &&
              !(c.action.modifiers & Qt::ShiftModifier);
     }},
    {"QLineEdit's Ctrl+Backspace and Ctrl+Delete extend a selection first",
     [](const Context& c) {
       return c.kind == Kind::Edit && c.before.caret != c.before.anchor &&
              (IsKey(c.action, Qt::Key_Backspace) ||
               IsKey(c.action, Qt::Key_Delete)) &&
              c.action.modifiers == Qt::ControlModifier;
     }},
    {"an edit box undoes in the stock memo's steps",
     [](const Context& c) {
       return c.kind == Kind::Edit &&
              (IsKey(c.action, Qt::Key_Z) || IsKey(c.action, Qt::Key_Y));
     }},
    // Stock puts the caret at the next row's start there, so a later move
    // or scroll may differ too.
    {"End stays on a row wrapped inside a word",
     [](const Context& c) {
       return c.ended_at_wrap && FollowsLayout(c.action);
     }},
    // Faults not mended yet, each named so that it stays in sight.
    {"arrows move in logical order through right-to-left text",
     [](const Context& c) {
       return IsRightToLeft(c.before.text) &&
              (IsKey(c.action, Qt::Key_Left) || IsKey(c.action, Qt::Key_Right));
     }},
    // A QLineEdit moves its caret past the text there and pads the text
    // with blanks up to it, or keeps the range it could not remove selected.
    {"QLineEdit's commit with a range ending past the text",
     [](const Context& c) {
       if (c.kind != Kind::Edit || c.action.op != Op::CommitAround ||
           c.before.caret == c.before.anchor) {
         return false;
       }
       const auto [from, length] = CommitRange(c.before, c.action);
       const qsizetype start = std::min(c.before.caret, c.before.anchor);
       const qsizetype left =
           c.before.text.size() - std::abs(c.before.caret - c.before.anchor);
       return std::max<qsizetype>(0, start + from) + length > left;
     }},
    // Counted after the selection goes, the range may end inside a
    // surrogate pair; the stock boxes then split the pair and leave half
    // of it, where ours keeps the pair whole.
    {"a commit's range ending inside a pair once the selection goes",
     [](const Context& c) {
       if (c.action.op != Op::CommitAround ||
           c.before.caret == c.before.anchor) {
         return false;
       }
       const auto [from, length] = CommitRange(c.before, c.action);
       const qsizetype start = std::min(c.before.caret, c.before.anchor);
       QString left = c.before.text;
       left.remove(start, std::abs(c.before.caret - c.before.anchor));
       const auto splits = [&left](qsizetype p) {
         return p > 0 && p < left.size() && left[p].isLowSurrogate() &&
                left[p - 1].isHighSurrogate();
       };
       return splits(start + from) || splits(start + from + length);
     }},
    // Undone, such a paste leaves the stock memo's caret after the first
    // line (its format bookkeeping moves it there); ours stays where the
    // paste was.
    {"the stock memo's undo of a paste at the start",
     [](const Context& c) {
       if (!c.pasted_at_start || !IsKey(c.action, Qt::Key_Z) ||
           c.ours.text != c.stock.text || c.ours.caret != 0 ||
           c.ours.anchor != 0 || c.stock.anchor != c.stock.caret) {
         return false;
       }
       const qsizetype line_end = c.stock.text.indexOf(u'\n');
       return c.stock.caret ==
              (line_end < 0 ? c.stock.text.size() : line_end + 1);
     }},
    // The stock memo keeps its scroll when an edit takes rows from a
    // paragraph but leaves as many paragraphs: its first rows stay hidden
    // above an empty part of the box, so its rows are not ours.
    {"the stock memo stays scrolled above empty rows",
     [](const Context& c) {
       return c.stock_stayed_scrolled &&
              (IsPress(c.action) || c.action.op == Op::DoubleClick ||
               c.action.op == Op::TripleClick);
     }},
    // The stock memo joins two deletions only when the units they took were
    // stored one after the other in its document (text typed in the session
    // is stored after the text it started with), so its undo may take back
    // part of a run of Delete and Backspace presses at one place; ours
    // takes back the run the user made.
    {"the stock memo's undo splits a run of deletions by how it stored them",
     [](const Context& c) {
       return c.kind != Kind::Edit && IsKey(c.action, Qt::Key_Z) &&
              c.action.modifiers == Qt::ControlModifier &&
              c.deletion_run.size() >= 2 &&
              c.ours.text == c.deletion_run.first() &&
              c.deletion_run.indexOf(c.stock.text) > 0;
     }},
    // The stock memo's Enter keeps an undo step of its paragraph's format
    // apart from the line break when the paragraph before it came from an
    // Enter too (two Enters after "_": four steps, not two), and when it
    // replaces a selection or starts the text, so one of its Ctrl+Z or
    // Ctrl+Y presses changes no text; ours keeps one step an Enter.
    {"the stock memo's Enter leaves an undo step that changes nothing",
     [](const Context& c) {
       return c.kind != Kind::Edit && c.entered &&
              (IsKey(c.action, Qt::Key_Z) || IsKey(c.action, Qt::Key_Y)) &&
              (c.action.modifiers & Qt::ControlModifier) &&
              c.stock.text == c.before.text;
     }},
    // Qt's x for such a caret comes from the run before it, on the row
    // above, so the stock memo shows it past its row's end and Up and Down
    // keep to that; ours is where that row's right-to-left run starts.
    {"the stock memo's caret before right-to-left text starting a row",
     [](const Context& c) {
       return c.stock_x_past_row &&
              (IsKey(c.action, Qt::Key_Up) || IsKey(c.action, Qt::Key_Down));
     }},
    // Qt answers an x past the middle of a combining mark's cluster at a
    // wrapped row's end with the place after the row's trailing blanks, on
    // the next row, when that row's runs are reordered (the paragraph
    // holds right-to-left text): the stock memo's Up from the row below
    // stays on that row. Ours goes to the row above, before its blanks.
    {"the stock memo's Up past a combining mark ending a row",
     [](const Context& c) {
       if (!(IsKey(c.action, Qt::Key_Up) || IsKey(c.action, Qt::Key_Down)) ||
           c.ours.text != c.stock.text || c.ours.anchor != c.stock.anchor ||
           c.ours.caret <= 0 || c.stock.caret <= c.ours.caret ||
           !IsRightToLeft(c.stock.text)) {
         return false;
       }
       const QString& text = c.stock.text;
       for (qsizetype i = c.ours.caret; i < c.stock.caret; ++i) {
         if (text[i] != u' ') return false;
       }
       return text[c.ours.caret - 1].category() == QChar::Mark_NonSpacing;
     }},
    // Once a composition is taken back, the stock memo keeps the rows the
    // pre-edit scrolled to, though its caret is back on a row above them;
    // ours shows the caret, so the press after it lands on another row.
    // The stock output counts a paragraph it has never laid out as one row,
    // so its Ctrl+Up scrolls over all of that paragraph's rows at once; ours
    // scrolls a row. It then shows other rows, so a later press differs.
    {"the stock output's Ctrl+Up over a paragraph it has not laid out",
     [](const Context& c) {
       return c.stock_stepped_over_unlaid &&
              (IsKey(c.action, Qt::Key_Up) || IsPress(c.action) ||
               c.action.op == Op::DoubleClick ||
               c.action.op == Op::TripleClick);
     }},
    {"the stock memo leaves its caret above the view after a cancel",
     [](const Context& c) {
       return c.action.op == Op::ComposeClick &&
              c.stock_caret_above_after_cancel;
     }},
    {"an empty paste keeps the selection",
     [](const Context& c) {
       return c.action.op == Op::Paste && c.action.text.isEmpty() &&
              c.before.caret != c.before.anchor;
     }},
};

// Where each visual line starts, in the LF reading of the text.
QList<qsizetype> OurLineStarts(TextView& box) {
  QList<qsizetype> starts;
  const std::u16string_view held = box.readView();
  for (qsizetype i = 0; i < box.lineCount(); ++i) {
    const qsizetype start = box.visualLine(i).start;
    qsizetype pairs = 0;
    for (qsizetype j = 0; j + 1 < start; ++j) {
      if (held[std::size_t(j)] == u'\r' && held[std::size_t(j + 1)] == u'\n') {
        ++pairs;
      }
    }
    starts << start - pairs;
  }
  return starts;
}

QList<qsizetype> StockLineStarts(QWidget& box) {
  QList<qsizetype> starts;
  auto* memo = qobject_cast<QPlainTextEdit*>(&box);
  if (memo == nullptr) return {0};
  for (QTextBlock block = memo->document()->firstBlock(); block.isValid();
       block = block.next()) {
    const QTextLayout* layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i) {
      starts << block.position() + layout->lineAt(i).textStart();
    }
  }
  return starts;
}

// "name: count; other name: count" of the sessions each deliberate
// difference ended, or "none".
QString EndedBy(const QMap<QString, int>& known) {
  QStringList ended;
  for (auto it = known.cbegin(); it != known.cend(); ++it) {
    ended << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
  }
  return ended.isEmpty() ? QStringLiteral("none")
                         : ended.join(QStringLiteral("; "));
}

struct Outcome {
  int step = -1;  // the action after which the boxes differ; -1: none
  QString known;  // the deliberate difference that explains it
  BoxState ours;
  BoxState stock;
  QString our_clipboard;
  QString stock_clipboard;
  // A triple-click's third press came after the triple-click window in a
  // box (the machine was busy), so the boxes may rightly differ.
  bool late = false;
};

class Runner {
 public:
  explicit Runner(Kind kind) : kind_(kind), geometry_(Measure(kind)) {}

  [[nodiscard]] const Geometry& geometry() const { return geometry_; }
  [[nodiscard]] Outcome replay(const Session& session);
  // replay() again while a busy machine made a triple-click late.
  [[nodiscard]] Outcome replayOnTime(const Session& session);
  [[nodiscard]] int lateReplays() const { return late_replays_; }

 private:
  void apply(const Action& action, Side& side, QString* clipboard);
  // Presses the left button at `at` once, or as a double- or triple-click
  // (`times`), and leaves it down.
  void pressTimes(Side& side, QPoint at, int times);
  void waitForDoubleClick();

  Kind kind_;
  Geometry geometry_;
  QElapsedTimer since_double_click_;
  bool late_ = false;
  int late_replays_ = 0;
  // Set by a cancelled composition on the stock memo (see its filter).
  bool caret_above_after_cancel_ = false;
};

void Runner::waitForDoubleClick() {
  // A press while a double-click's triple-click window is open would be a
  // triple-click in one box and maybe not in the other.
  if (since_double_click_.isValid()) {
    // The event loop runs here even when the window has already passed, as
    // it does on an idle machine.
    const qint64 left = kDoubleClickMs + 20 - since_double_click_.elapsed();
    QTest::qWait(static_cast<int>(std::max<qint64>(left, 0)));
    // The boxes' triple-click timers are due by now, but a busy machine may
    // have ended the wait asleep: one more pass handles them (a QLineEdit
    // takes any press while its timer is on as a triple-click).
    QCoreApplication::processEvents();
    since_double_click_.invalidate();
  }
}

void Runner::pressTimes(Side& side, QPoint at, int times) {
  QWidget* mouse = side.mouse;
  QTest::mousePress(mouse, Qt::LeftButton, {}, at);
  side.paint();
  if (times < 2) return;
  // QTest's double-click sends only the double-click event.
  QTest::mouseRelease(mouse, Qt::LeftButton, {}, at);
  side.paint();
  QTest::mouseDClick(mouse, Qt::LeftButton, {}, at);
  side.paint();
  if (times < 3) return;
  QElapsedTimer since;
  since.start();
  QTest::mouseRelease(mouse, Qt::LeftButton, {}, at);
  side.paint();
  QTest::mousePress(mouse, Qt::LeftButton, {}, at);
  if (since.elapsed() >= kDoubleClickMs) late_ = true;
  side.paint();
}

void Runner::apply(const Action& action, Side& side, QString* clipboard) {
  QWidget* mouse = side.mouse;
  const QPoint at = side.point(action.row, action.x);
  switch (action.op) {
    case Op::Key:
      QTest::keyClick(side.keys, action.key, action.modifiers);
      break;
    case Op::Type: {
      const QChar c = action.text.front();
      const Qt::Key key = c.unicode() < 0x80 && c.isLetterOrNumber()
                              ? Qt::Key(c.toUpper().unicode())
                              : Qt::Key_unknown;
      QTest::sendKeyEvent(QTest::Click, side.keys, key, action.text,
                          Qt::NoModifier);
      break;
    }
    case Op::Click:
    case Op::ShiftClick: {
      const Qt::KeyboardModifiers modifiers =
          action.op == Op::ShiftClick ? Qt::ShiftModifier : Qt::NoModifier;
      QTest::mousePress(mouse, Qt::LeftButton, modifiers, at);
      side.paint();
      QTest::mouseRelease(mouse, Qt::LeftButton, modifiers, at);
      break;
    }
    case Op::DoubleClick:
    case Op::TripleClick:
      pressTimes(side, at, action.op == Op::TripleClick ? 3 : 2);
      QTest::mouseRelease(mouse, Qt::LeftButton, {}, at);
      break;
    case Op::Drag: {
      const QPoint to = side.point(action.to_row, action.to_x);
      pressTimes(side, at, action.clicks);
      QTest::mouseMove(mouse, (at + to) / 2);
      side.paint();
      QTest::mouseMove(mouse, to);
      side.paint();
      QTest::mouseRelease(mouse, Qt::LeftButton, {}, to);
      break;
    }
    case Op::Compose: {
      QInputMethodEvent first(action.text.left(1), {});
      QApplication::sendEvent(side.keys, &first);
      side.paint();
      QInputMethodEvent whole(action.text, {});
      QApplication::sendEvent(side.keys, &whole);
      side.paint();
      QInputMethodEvent commit;
      commit.setCommitString(action.commit);
      QApplication::sendEvent(side.keys, &commit);
      break;
    }
    case Op::CommitAround: {
      // The caret is where a selection starts, as a commit deletes it first.
      const auto [from, length] = CommitRange(side.state(), action);
      QInputMethodEvent commit;
      commit.setCommitString(action.commit, from, length);
      QApplication::sendEvent(side.keys, &commit);
      break;
    }
    case Op::ComposeClick: {
      QInputMethodEvent compose(action.text, {});
      QApplication::sendEvent(side.keys, &compose);
      side.paint();
      // The input method takes the composition back, as on a reset.
      QInputMethodEvent cancel;
      QApplication::sendEvent(side.keys, &cancel);
      side.paint();
      if (auto* memo = qobject_cast<QPlainTextEdit*>(side.keys)) {
        caret_above_after_cancel_ = memo->cursorRect().bottom() < 0;
      }
      // Aimed at the row as shown now: the composition may have scrolled
      // the stock memo sideways (see its entry in docs/decisions.md).
      QTest::mouseClick(mouse, Qt::LeftButton, {},
                        side.point(action.row, action.x));
      break;
    }
    case Op::Copy: {
      const BoxState state = side.state();
      const auto place = [&state](int per_mille) {
        return NearestBoundary(state.text,
                               state.text.size() * per_mille / 1000);
      };
      side.select(place(action.from), place(action.length));
      side.paint();
      QGuiApplication::clipboard()->clear();
      QTest::keyClick(side.keys, Qt::Key_C, Qt::ControlModifier);
      *clipboard = QGuiApplication::clipboard()->text();
      break;
    }
    case Op::Paste:
      if (action.text.isEmpty()) {
        QGuiApplication::clipboard()->clear();
      } else {
        QGuiApplication::clipboard()->setText(action.text);
      }
      QTest::keyClick(side.keys, Qt::Key_V, Qt::ControlModifier);
      break;
  }
}

// Runs the event loop until `box` is on the screen, without QTest's 10 ms
// naps (two a session were a third of a short run).
void WaitExposed(QWidget& box) {
  QDeadlineTimer deadline(10000);
  for (;;) {
    QCoreApplication::processEvents();
    const QWindow* window = box.windowHandle();
    if (window != nullptr && window->isExposed()) return;
    if (deadline.hasExpired()) qFatal("a box was never shown");
    QTest::qSleep(1);
  }
}

// Whether `action` surely leaves the text as it is: a move, a click or a
// copy (a drag may move the selection; Ctrl+A is a move here).
bool LeavesTheText(const Action& action) {
  switch (action.op) {
    case Op::Key:
      return !(action.key == Qt::Key_Backspace ||
               action.key == Qt::Key_Delete || action.key == Qt::Key_Return ||
               action.key == Qt::Key_Z || action.key == Qt::Key_Y);
    case Op::Click:
    case Op::ShiftClick:
    case Op::DoubleClick:
    case Op::TripleClick:
    case Op::Copy:
      return true;
    default:
      return false;
  }
}

// Whether `action` is a redo on a stock memo with nothing to redo: it
// changes nothing in either box, not even how later deletions join.
bool RedoesNothing(const Action& action, QWidget& box) {
  const bool redo =
      (IsKey(action, Qt::Key_Y) &&
       action.modifiers == Qt::ControlModifier) ||
      (IsKey(action, Qt::Key_Z) &&
       action.modifiers == (Qt::ControlModifier | Qt::ShiftModifier));
  auto* memo = qobject_cast<QPlainTextEdit*>(&box);
  return redo && memo != nullptr && !memo->document()->isRedoAvailable();
}

// Whether `action` leaves a double-click's triple-click window open.
bool EndsInDoubleClick(const Action& action) {
  return action.op == Op::DoubleClick || action.op == Op::TripleClick ||
         (action.op == Op::Drag && action.clicks > 1);
}

bool PressesMouse(Op op) {
  return op == Op::Click || op == Op::ShiftClick || op == Op::DoubleClick ||
         op == Op::TripleClick || op == Op::Drag || op == Op::ComposeClick;
}

Outcome Runner::replayOnTime(const Session& session) {
  Outcome outcome = replay(session);
  for (int again = 0; again < 5 && outcome.late; ++again) {
    ++late_replays_;
    outcome = replay(session);
  }
  return outcome;
}

Outcome Runner::replay(const Session& session) {
  since_double_click_.invalidate();
  late_ = false;
  std::unique_ptr<TextView> ours = OurBox(kind_);
  ours->setAlignment(session.alignment);
  WriteOurs(*ours, session.text, session.anchor, session.caret);
  std::unique_ptr<QWidget> stock =
      MakeStockBox(*ours, session.text, session.anchor, session.caret);
  ours->show();
  // The stock box has the focus, as the box a user types into, in the
  // window shown last and so active: a QLineEdit drops its selection when
  // its window turns active while it has no focus.
  stock->setFocus();
  // Scrolled to the caret, as ours is by its selection.
  ShowStockBox(*stock);
  // Shown on the screen: a box paints only then.
  WaitExposed(*ours);
  WaitExposed(*stock);

  const Geometry& g = geometry_;
  Side our_side;
  our_side.keys = ours.get();
  our_side.mouse = ours->viewport();
  our_side.point = [&g, box = ours.get()](int row, int x) {
    return OurPoint(g, *box, row, x);
  };
  our_side.state = [box = ours.get()] { return OurState(*box); };
  our_side.paint = [box = ours.get()] { box->viewport()->repaint(); };
  our_side.select = [box = ours.get()](qsizetype anchor, qsizetype caret) {
    const QString text = OurState(*box).text;
    if (box->isSingleLine()) {
      box->setSelection(anchor, caret);
    } else {
      box->setSelection(anchor + text.left(anchor).count(u'\n'),
                        caret + text.left(caret).count(u'\n'));
    }
  };
  Side stock_side;
  stock_side.keys = stock.get();
  stock_side.mouse = MouseTarget(*stock);
  stock_side.point = [&g, box = stock.get()](int row, int x) {
    return StockPoint(g, *box, row, x);
  };
  stock_side.state = [box = stock.get()] { return StockState(*box); };
  stock_side.paint = [box = stock.get()] { PaintStockBox(*box); };
  stock_side.select = [box = stock.get()](qsizetype anchor, qsizetype caret) {
    if (auto* edit = qobject_cast<QLineEdit*>(box)) {
      edit->setSelection(static_cast<int>(anchor),
                         static_cast<int>(caret - anchor));
      return;
    }
    auto* memo = static_cast<QPlainTextEdit*>(box);
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(static_cast<int>(anchor));
    cursor.setPosition(static_cast<int>(caret), QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
    memo->ensureCursorVisible();
  };

  our_side.paint();
  stock_side.paint();
  bool pasted_at_start = false;
  bool entered = false;
  bool paged = false;
  bool ended_at_wrap = false;
  bool stock_x_past_row = false;
  bool stepped_over_unlaid = false;
  bool shown_apart_by_wraps = false;
  QStringList deletion_run;
  qsizetype run_caret = -1;  // where the run's last deletion left it
  Outcome outcome;
  outcome.ours = our_side.state();
  outcome.stock = stock_side.state();
  if (outcome.ours != outcome.stock) {
    outcome.step = 0;
    return outcome;
  }
  for (int i = 0; i < session.actions.size(); ++i) {
    const Action& action = session.actions[i];
    const BoxState before = outcome.stock;
    if (IsKey(action, Qt::Key_PageUp) || IsKey(action, Qt::Key_PageDown)) {
      paged = true;
    }
    if (action.op == Op::Paste && !action.text.isEmpty() &&
        before.caret == 0 && before.anchor == 0) {
      pasted_at_start = true;
    }
    if (IsKey(action, Qt::Key_Return)) entered = true;
    const QStringList run_before = deletion_run;
    const bool deletes =
        (IsKey(action, Qt::Key_Delete) || IsKey(action, Qt::Key_Backspace)) &&
        action.modifiers == Qt::NoModifier && before.caret == before.anchor;
    if (deletes) {
      const qsizetype taken =
          IsKey(action, Qt::Key_Delete) ? before.caret : before.caret - 1;
      // A deleted line break is an undo step of its own in both boxes.
      const bool takes_break = taken >= 0 && taken < before.text.size() &&
                               before.text[taken] == u'\n';
      if (takes_break || before.caret != run_caret) deletion_run.clear();
      if (!takes_break) deletion_run << before.text;
    } else if (!LeavesTheText(action) && !RedoesNothing(action, *stock)) {
      deletion_run.clear();
    }
    const bool ended_before = ended_at_wrap;
    // The stock memo keeps such a caret's x while Up and Down go on.
    const bool vertical =
        IsKey(action, Qt::Key_Up) || IsKey(action, Qt::Key_Down) ||
        IsKey(action, Qt::Key_PageUp) || IsKey(action, Qt::Key_PageDown);
    stock_x_past_row =
        vertical && (stock_x_past_row || StockCaretPastItsRow(*stock));
    if (PressesMouse(action.op)) waitForDoubleClick();
    const auto* stock_memo = dynamic_cast<const StockMemo*>(stock.get());
    const bool stock_stayed_scrolled =
        stock_memo != nullptr && stock_memo->emptyBelowWhileScrolled();
    if (kind_ == Kind::Output && IsKey(action, Qt::Key_Up) &&
        (action.modifiers & Qt::ControlModifier) && stock_memo != nullptr &&
        stock_memo->unlaidAbove()) {
      stepped_over_unlaid = true;
    }
    outcome.our_clipboard.clear();
    outcome.stock_clipboard.clear();
    caret_above_after_cancel_ = false;
    apply(action, our_side, &outcome.our_clipboard);
    our_side.paint();
    apply(action, stock_side, &outcome.stock_clipboard);
    stock_side.paint();
    if (EndsInDoubleClick(action)) since_double_click_.start();
    if (IsKey(action, Qt::Key_End) && !ours->isSingleLine()) {
      const qsizetype caret = ours->cursorPosition();
      ended_at_wrap = ended_at_wrap ||
                      (caret > 0 && ours->visualLineAt(caret).start == caret &&
                       !IsLineBreak(ours->readView()[std::size_t(caret - 1)]));
    }
    const bool shown_apart_before = shown_apart_by_wraps;
    if (stock_memo == nullptr ||
        ours->firstVisibleLine() == stock_memo->firstRowShown()) {
      shown_apart_by_wraps = false;
    } else if (OurLineStarts(*ours) != StockLineStarts(*stock)) {
      shown_apart_by_wraps = true;
    }
    outcome.ours = our_side.state();
    outcome.stock = stock_side.state();
    if (deletes) run_caret = deletion_run.isEmpty() ? -1 : outcome.stock.caret;
    if (outcome.ours == outcome.stock &&
        outcome.our_clipboard == outcome.stock_clipboard) {
      continue;
    }
    outcome.step = i + 1;
    outcome.late = late_;
    const QList<qsizetype> our_starts = OurLineStarts(*ours);
    bool tab_on_wrapped_row = false;
    for (qsizetype row = 0; row < our_starts.size(); ++row) {
      const qsizetype start = our_starts[row];
      const qsizetype end = row + 1 < our_starts.size()
                                ? our_starts[row + 1]
                                : outcome.ours.text.size();
      if (start > 0 && outcome.ours.text[start - 1] != u'\n' &&
          outcome.ours.text.mid(start, end - start).contains(u'\t')) {
        tab_on_wrapped_row = true;
      }
    }
    const Context context{
        kind_,
        action,
        before,
        our_starts != StockLineStarts(*stock),
        tab_on_wrapped_row,
        paged,
        ended_before,
        pasted_at_start,
        entered,
        stock_stayed_scrolled,
        stock_x_past_row,
        stepped_over_unlaid,
        shown_apart_before,
        caret_above_after_cancel_,
        run_before,
        outcome.ours,
        outcome.stock};
    for (const Known& known : kKnown) {
      if (known.applies(context)) {
        outcome.known = QLatin1String(known.name);
        break;
      }
    }
    return outcome;
  }
  return outcome;
}

// --- Shrinking ---------------------------------------------------------------

bool Fails(Runner& runner, const Session& session) {
  const Outcome outcome = runner.replayOnTime(session);
  return outcome.step >= 0 && outcome.known.isEmpty();
}

// Delta debugging over the actions: drops ever smaller runs of them while
// the session still fails.
void ShrinkActions(Runner& runner, Session& session) {
  int parts = 2;
  while (session.actions.size() >= 1) {
    const int size = static_cast<int>(session.actions.size());
    const int chunk = std::max(1, (size + parts - 1) / parts);
    bool dropped = false;
    for (int start = 0; start < size; start += chunk) {
      Session smaller = session;
      smaller.actions.remove(start, std::min(chunk, size - start));
      if (Fails(runner, smaller)) {
        session = smaller;
        parts = std::max(parts - 1, 2);
        dropped = true;
        break;
      }
    }
    if (!dropped) {
      if (chunk == 1) break;
      parts = std::min(parts * 2, size);
    }
  }
}

// Drops ever smaller runs of grapheme clusters from the start text while the
// session still fails; the caret and anchor move with the text.
void ShrinkText(Runner& runner, Session& session) {
  for (bool dropped = true; dropped;) {
    dropped = false;
    const QList<qsizetype> stops = Boundaries(session.text);
    const int clusters = static_cast<int>(stops.size()) - 1;
    for (int chunk = clusters; chunk >= 1 && !dropped; chunk /= 2) {
      for (int first = 0; first + chunk <= clusters && !dropped;
           first += chunk) {
        const qsizetype from = stops[first];
        const qsizetype to = stops[first + chunk];
        const auto moved = [from, to](qsizetype p) {
          return p <= from ? p : (p >= to ? p - (to - from) : from);
        };
        Session smaller = session;
        smaller.text.remove(from, to - from);
        smaller.anchor = moved(session.anchor);
        smaller.caret = moved(session.caret);
        if (Fails(runner, smaller)) {
          session = smaller;
          dropped = true;
        }
      }
    }
  }
}

// The session and how it ended, for a failure's message.
QString Describe(const Session& session, const Outcome& outcome,
                 const QString& how) {
  QStringList steps;
  for (const Action& action : session.actions) steps << action.describe();
  QString report =
      QStringLiteral(
          "%1 seed %2 (QUORVANE_PARITY_SEED=%2 QUORVANE_PARITY_SESSIONS=1), "
          "%3:\n  start \"%4\" anchor %5 caret %6%11\n  "
          "actions: %7\n  after action %8: ours %9\n  want (stock) %10")
          .arg(QLatin1String(KindName(session.kind)))
          .arg(session.seed)
          .arg(how)
          .arg(Escaped(session.text))
          .arg(session.anchor)
          .arg(session.caret)
          .arg(steps.join(QStringLiteral("; ")))
          .arg(outcome.step)
          .arg(outcome.ours.describe(), outcome.stock.describe())
          .arg(session.alignment & Qt::AlignHCenter ? QStringLiteral(", centred")
               : session.alignment & Qt::AlignRight ? QStringLiteral(", right")
                                                    : QString());
  if (outcome.our_clipboard != outcome.stock_clipboard) {
    report += QStringLiteral("\n  clipboard: ours \"%1\", want \"%2\"")
                  .arg(Escaped(outcome.our_clipboard),
                       Escaped(outcome.stock_clipboard));
  }
  return report;
}

// `original` ended as `failed`: shrunk to a small reproducer, or shown
// whole when it does not differ again when replayed.
QString Report(Runner& runner, const Session& original,
               const Outcome& failed) {
  Session session = original;
  session.actions.resize(failed.step);
  if (!Fails(runner, session)) {
    return Describe(session, failed,
                    QStringLiteral("did not differ again when replayed"));
  }
  ShrinkActions(runner, session);
  ShrinkText(runner, session);
  ShrinkActions(runner, session);
  return Describe(session, runner.replayOnTime(session),
                  QStringLiteral("shrunk from %1 actions")
                      .arg(original.actions.size()));
}

}  // namespace

class ParityTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void memoMatchesQPlainTextEdit() { run(Kind::Memo); }
  void editMatchesQLineEdit() { run(Kind::Edit); }
  void outputMatchesReadOnlyQPlainTextEdit() { run(Kind::Output); }

 private:
  void run(Kind kind);
  // The sessions split over `jobs` processes of this test, each a range of
  // seeds in turn; their reports and counts gathered here.
  void runJobs(Kind kind, quint64 first, int sessions, int jobs);
};

void ParityTest::initTestCase() {
  QStyleHints* hints = QGuiApplication::styleHints();
  hints->setMouseDoubleClickInterval(kDoubleClickMs);
  // No press starts dragging text out: the drag would wait for a drop.
  hints->setStartDragDistance(100000);
  hints->setCursorFlashTime(0);
}

void ParityTest::run(Kind kind) {
  const int sessions =
      qEnvironmentVariableIsSet("QUORVANE_PARITY_SESSIONS")
          ? qEnvironmentVariableIntValue("QUORVANE_PARITY_SESSIONS")
          : 300;
  const quint64 first =
      qEnvironmentVariableIsSet("QUORVANE_PARITY_SEED")
          ? qEnvironmentVariable("QUORVANE_PARITY_SEED").toULongLong()
          : 1;
  const int jobs = std::max(1, qEnvironmentVariableIntValue("QUORVANE_PARITY_JOBS"));
  if (jobs > 1) {
    runJobs(kind, first, sessions, jobs);
    return;
  }
  const bool all = qEnvironmentVariableIsSet("QUORVANE_PARITY_ALL");
  Runner runner(kind);
  QMap<QString, int> known;
  QStringList failures;
  int run = 0;
  for (quint64 seed = first; seed < first + quint64(sessions); ++seed) {
    const Session session = Generate(kind, seed, runner.geometry().rows);
    const Outcome outcome = runner.replayOnTime(session);
    ++run;
    if (outcome.step < 0) continue;
    if (!outcome.known.isEmpty()) {
      ++known[outcome.known];
      continue;
    }
    failures << Report(runner, session, outcome);
    // Printed whole here: a failure's message is cut short.
    qWarning("%s", qPrintable(failures.back()));
    if (!all) break;
  }
  qInfo(
      "%s: %d sessions from seed %llu; replayed for a late triple-click: %d; "
      "ended by a deliberate difference: %s",
      KindName(kind), run, static_cast<unsigned long long>(first),
      runner.lateReplays(),
      qPrintable(EndedBy(known)));
  QVERIFY2(failures.isEmpty(),
           qPrintable(QStringLiteral("%1 session(s) differ from the stock box, "
                                     "each shown above")
                          .arg(failures.size())));
}

void ParityTest::runJobs(Kind kind, quint64 first, int sessions, int jobs) {
  // Each job writes to a file of its own: a pipe left unread while another
  // job is waited for could fill and stop it.
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  std::vector<std::unique_ptr<QProcess>> children;
  const int per = (sessions + jobs - 1) / jobs;
  for (int job = 0; job < jobs && job * per < sessions; ++job) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVANE_PARITY_SEED"),
               QString::number(first + quint64(job) * quint64(per)));
    env.insert(QStringLiteral("QUORVANE_PARITY_SESSIONS"),
               QString::number(std::min(per, sessions - job * per)));
    env.insert(QStringLiteral("QUORVANE_PARITY_JOBS"), QStringLiteral("1"));
    // Each its own clipboard: an X server's would be shared.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    auto child = std::make_unique<QProcess>();
    child->setProcessEnvironment(env);
    child->setProcessChannelMode(QProcess::MergedChannels);
    child->setStandardOutputFile(dir.filePath(QString::number(job)));
    child->start(QCoreApplication::applicationFilePath(),
                 {QString::fromLatin1(QTest::currentTestFunction())});
    children.push_back(std::move(child));
  }
  // "memo: 300 sessions from seed 1; replayed for a late triple-click: 0;
  // ended by a deliberate difference: name: 3; other name: 1" (or "none").
  static const QRegularExpression kReport(
      QStringLiteral(" seed \\d+ \\(QUORVANE_PARITY_SEED="));
  static const QRegularExpression kSummary(QStringLiteral(
      ": (\\d+) sessions from seed \\d+; replayed for a late triple-click: "
      "(\\d+); ended by a deliberate difference: (.*)$"));
  int run = 0;
  int late = 0;
  int failures = 0;
  QMap<QString, int> known;
  for (std::size_t job = 0; job < children.size(); ++job) {
    QProcess& child = *children[job];
    child.waitForFinished(-1);
    QFile output(dir.filePath(QString::number(job)));
    QVERIFY(output.open(QIODevice::ReadOnly));
    bool summed = false;
    bool report = false;
    int reported = 0;
    for (const QString& line : QString::fromUtf8(output.readAll()).split(u'\n')) {
      // A failure's report: its first line and the indented lines after (Qt's
      // own warnings are no failure).
      const bool first = line.contains(kReport);
      report = first || (report && line.startsWith(QStringLiteral("  ")));
      if (report) {
        if (first) ++reported;
        std::printf("%s\n", qPrintable(line));
      }
      const QRegularExpressionMatch match = kSummary.match(line);
      if (!match.hasMatch()) continue;
      summed = true;
      run += match.captured(1).toInt();
      late += match.captured(2).toInt();
      if (match.captured(3) == QStringLiteral("none")) continue;
      for (const QString& ended : match.captured(3).split(QStringLiteral("; "))) {
        const qsizetype colon = ended.lastIndexOf(QStringLiteral(": "));
        known[ended.left(colon)] += ended.mid(colon + 2).toInt();
      }
    }
    failures += reported;
    if (!summed || child.exitStatus() != QProcess::NormalExit ||
        (child.exitCode() != 0 && reported == 0)) {
      ++failures;
      qWarning("job %zu ended without its summary or failed (exit %d)", job,
               child.exitCode());
    }
  }
  qInfo(
      "%s: %d sessions from seed %llu in %zu jobs; replayed for a late "
      "triple-click: %d; ended by a deliberate difference: %s",
      KindName(kind), run, static_cast<unsigned long long>(first),
      children.size(), late,
      qPrintable(EndedBy(known)));
  QVERIFY2(failures == 0,
           qPrintable(QStringLiteral("%1 session(s) or job(s) differ from the "
                                     "stock box, each shown above")
                          .arg(failures)));
  QCOMPARE(run, sessions);
}

int main(int argc, char** argv) {
  // A long run takes longer than Qt Test's five minutes a function.
  if (qEnvironmentVariableIntValue("QUORVANE_PARITY_SESSIONS") > 300 &&
      !qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT")) {
    qputenv("QTEST_FUNCTION_TIMEOUT", "2000000000");
  }
  QApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  ParityTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "parity_test.moc"
