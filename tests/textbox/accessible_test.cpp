// What a screen reader reads of our boxes, against the stock boxes: random
// texts mixing words, blanks, sentence ends and every line break (CR LF, lone
// CR, LF, NEL, U+2028, U+2029), and a few fixed ones. For each, the memo's
// accessible text is compared with a QPlainTextEdit's (the read-only output's
// with a read-only one's) and the edit box's with a QLineEdit's: the character
// count, the text, and the segment at, before and after every offset for every
// boundary type.
//
// How offsets map (docs/decisions.md, "What a screen reader reads of a
// box"): the memo counts its units as it holds them, a CR LF two; the stock
// memo holds each paragraph break as one unit. So a memo offset maps to the
// stock offset with every CR LF before it counted once, an offset inside a
// CR LF reads as the CR's, and the stock memo reads our CR LF, CR, LF, NEL
// and U+2029 each as its paragraph break ("\n" in its text); it is given NEL
// as U+2029, since our memo ends a paragraph there.
//
// Deliberate differences, each filtered by name here and listed there:
//   kBreakWithSegment    a line, paragraph or sentence keeps the break that
//                        ends it; the stock memo's leave it out.
//   kStockStaysOnSegment the stock memo's before and after answer the
//                        segment at the offset again; ours are compared with
//                        the stock memo's segments in order.
//   kMemoWordsAsLineEdit the stock memo's words come from its cursor moves
//                        (a blank reads as the word before it); ours read as
//                        Qt's own text interface (QLineEdit) reads words.
//   kNothingAfterLastChar the stock memo answers an empty character after
//                        the last one; ours answers none.
//   kEmptyAtTheEnd       at the end of the text a character is the empty
//                        segment there, as in the stock memo; QLineEdit
//                        answers none.
//   kStockHangs          Qt's own text interface (QLineEdit) never returns
//                        from textAtOffset for a word or sentence at the
//                        end of the text, nor for a word at 0 when the text
//                        starts with no word; there the answer is what its
//                        own before and after imply.
//   kBeforeFirstSegment  Qt's own text interface answers [-1, 0) before an
//                        offset inside the first word, and before the end
//                        of a text with no word; the answer is the segment
//                        before its own one at the offset (none before the
//                        first).
//   kInsideACluster      at an offset inside a grapheme cluster the stock
//                        memo reads from there to the cluster's end; ours
//                        read the whole cluster (as QLineEdit does) and
//                        answer as at its start, so only offsets between
//                        clusters are compared with the stock memo.
//   kEditBoxIsOneLine    the edit box shows its text on one line, so its
//                        line and paragraph are the whole text; QLineEdit
//                        splits them at LF.
//   kEditBoxCrLfIsTwo    the edit box shows a CR LF as two signs and its
//                        caret stops between them, so its characters there
//                        are two; QLineEdit reads one. Its characters are
//                        compared with QLineEdit's over the text with each
//                        such CR shown as its sign (U+240D).
//
// Seeded: QUORVANE_SEED picks the seed, QUORVANE_TEXTS how many random texts
// (300 by default). A failure prints the seed and the shortest text that
// still fails.
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBoundaryFinder>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "qtext.h"
#include "textview.h"
#include "textviewaccessible.h"

using namespace quorvane;

namespace {

// The filters' names, as docs/decisions.md lists them.
constexpr const char* kBreakWithSegment = "kBreakWithSegment";
constexpr const char* kStockStaysOnSegment = "kStockStaysOnSegment";
constexpr const char* kMemoWordsAsLineEdit = "kMemoWordsAsLineEdit";
constexpr const char* kNothingAfterLastChar = "kNothingAfterLastChar";
constexpr const char* kEmptyAtTheEnd = "kEmptyAtTheEnd";
constexpr const char* kBeforeFirstSegment = "kBeforeFirstSegment";
constexpr const char* kStockHangs = "kStockHangs";
constexpr const char* kInsideACluster = "kInsideACluster";
constexpr const char* kEditBoxIsOneLine = "kEditBoxIsOneLine";
constexpr const char* kEditBoxCrLfIsTwo = "kEditBoxCrLfIsTwo";

constexpr QAccessible::TextBoundaryType kTypes[] = {
    QAccessible::CharBoundary, QAccessible::WordBoundary,
    QAccessible::SentenceBoundary, QAccessible::ParagraphBoundary,
    QAccessible::LineBoundary};

const char* TypeName(QAccessible::TextBoundaryType type) {
  switch (type) {
    case QAccessible::CharBoundary:
      return "Char";
    case QAccessible::WordBoundary:
      return "Word";
    case QAccessible::SentenceBoundary:
      return "Sentence";
    case QAccessible::ParagraphBoundary:
      return "Paragraph";
    case QAccessible::LineBoundary:
      return "Line";
    default:
      return "?";
  }
}

enum class Ask { At, Before, After };

const char* AskName(Ask ask) {
  switch (ask) {
    case Ask::At:
      return "textAtOffset";
    case Ask::Before:
      return "textBeforeOffset";
    case Ask::After:
      return "textAfterOffset";
  }
  return "?";
}

// One answer: the segment [start, end) and its text; -1 for none.
struct Segment {
  int start = -1;
  int end = -1;
  QString text;
  bool operator==(const Segment&) const = default;
  [[nodiscard]] bool none() const { return start < 0; }
};

Segment AskOf(QAccessibleTextInterface* text, Ask ask,
              QAccessible::TextBoundaryType type, int offset) {
  Segment s;
  switch (ask) {
    case Ask::At:
      s.text = text->textAtOffset(offset, type, &s.start, &s.end);
      break;
    case Ask::Before:
      s.text = text->textBeforeOffset(offset, type, &s.start, &s.end);
      break;
    case Ask::After:
      s.text = text->textAfterOffset(offset, type, &s.start, &s.end);
      break;
  }
  // None, as every box answers it.
  if (s.start == -1 && s.end == -1 && s.text.isEmpty()) return {};
  return s;
}

QString Escaped(const QString& text) {
  QString out;
  for (const QChar c : text) {
    if (c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u'\\') {
      out += c;
    } else if (c == u'\r') {
      out += QStringLiteral("\\r");
    } else if (c == u'\n') {
      out += QStringLiteral("\\n");
    } else {
      out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
    }
  }
  return out;
}

QString Shown(const Segment& s) {
  if (s.none()) return QStringLiteral("none");
  return QStringLiteral("[%1,%2) \"%3\"")
      .arg(s.start)
      .arg(s.end)
      .arg(Escaped(s.text));
}

// Qt's own text interface over a plain string (what QLineEdit answers), for
// the memo's words: only the text is ours, the segments are Qt's.
class QtTextInterface : public QAccessibleTextInterface {
 public:
  explicit QtTextInterface(QString text) : text_(std::move(text)) {}
  void selection(int, int* start, int* end) const override {
    *start = *end = 0;
  }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int start, int end) const override {
    return text_.mid(start, end - start);
  }
  int characterCount() const override { return static_cast<int>(text_.size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* start, int* end) const override {
    *start = *end = 0;
    return {};
  }

 private:
  QString text_;
};

// Qt's own text interface at `offset`, as far as it answers: textAtOffset
// never returns for a word or sentence at the end of the text, nor for a
// word at 0 when the text starts with no word (kStockHangs); there the
// answer is what its own before and after imply. A character at the end is
// the empty one there (kEmptyAtTheEnd). Sets *filter to the filter that
// shaped the answer, if any.
Segment QtAt(QAccessibleTextInterface* text, QAccessible::TextBoundaryType type,
             int offset, const char** filter) {
  const int size = text->characterCount();
  const QString all = text->text(0, size);
  if (offset == size && size > 0) {
    if (type == QAccessible::CharBoundary) {
      *filter = kEmptyAtTheEnd;
      return {size, size, {}};
    }
    if (type == QAccessible::SentenceBoundary) {
      *filter = kStockHangs;
      return {size, size, {}};
    }
    if (type == QAccessible::WordBoundary) {
      // The run after the last word, or nothing after a word.
      *filter = kStockHangs;
      const Segment before = AskOf(text, Ask::Before, type, size);
      if (before.start < 0) return {0, size, all};
      if (before.end == size) return {size, size, {}};
      return {before.end, size, all.mid(before.end)};
    }
  }
  if (type == QAccessible::WordBoundary && offset == 0 && size > 0) {
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, all);
    if (!(words.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) {
      *filter = kStockHangs;
      const Segment next = AskOf(text, Ask::After, type, 0);
      if (next.none()) return {0, size, all};
      return AskOf(text, Ask::Before, type, next.start);
    }
  }
  return AskOf(text, Ask::At, type, offset);
}

// Qt's own text interface asked `ask` at `offset` for characters, words or
// sentences, through QtAt; where it answers [-1, 0) before an offset
// (kBeforeFirstSegment) the answer is the segment before its own one at the
// offset, none before the first.
Segment QtAsk(QAccessibleTextInterface* text, Ask ask,
              QAccessible::TextBoundaryType type, int offset,
              const char** filter) {
  if (ask == Ask::At) return QtAt(text, type, offset, filter);
  Segment answer = AskOf(text, ask, type, offset);
  if (ask != Ask::Before || answer.start != -1 || answer.end != 0) {
    return answer;
  }
  *filter = kBeforeFirstSegment;
  const Segment at = QtAt(text, type, offset, filter);
  return at.start > 0 ? QtAt(text, type, at.start - 1, filter) : Segment{};
}

// --- Texts ------------------------------------------------------------------

// Pieces the random texts are made of: words, blanks, sentence ends and
// every line break.
const char16_t* const kPieces[] = {
    u"ab", u"Cd", u"xyz", u"q", u"7", u" ", u"  ", u". ", u"? ", u",", u".",
    u"\r", u"\r\n", u"\n", u"\u0085", u"\u2028", u"\u2029",
    // Clusters of more than one unit, and CJK with its full stop.
    u"e\u0301", u"\U0001F600", u"\U0001F1E9\U0001F1EA", u"中文", u"。"};

using Pieces = std::vector<int>;

QString Join(const Pieces& pieces) {
  QString text;
  for (const int i : pieces) text += QString::fromUtf16(kPieces[i]);
  return text;
}

Pieces RandomPieces(std::mt19937& random) {
  const int count = std::uniform_int_distribution<int>(1, 14)(random);
  std::uniform_int_distribution<int> piece(0, std::size(kPieces) - 1);
  Pieces pieces;
  for (int i = 0; i < count; ++i) pieces.push_back(piece(random));
  return pieces;
}

// --- Mapping ----------------------------------------------------------------

bool MidCrLf(const QString& text, int offset) {
  return offset > 0 && offset < text.size() && text[offset - 1] == u'\r' &&
         text[offset] == u'\n';
}

// Where the grapheme cluster holding `offset` starts (a CR LF is one).
int ClusterStart(const QString& text, int offset) {
  QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
  clusters.setPosition(offset);
  if (clusters.isAtBoundary()) return offset;
  return static_cast<int>(clusters.toPreviousBoundary());
}

// Our memo's text as the stock memo reads it: every paragraph break one
// "\n" (NEL included, see the top).
QString AsStockReads(const QString& ours) {
  QString out;
  for (int i = 0; i < ours.size(); ++i) {
    const QChar c = ours[i];
    if (c == u'\r' && i + 1 < ours.size() && ours[i + 1] == u'\n') continue;
    if (c == u'\r' || c == u'\n' || c == QChar(0x85) || c == QChar(0x2029)) {
      out += u'\n';
    } else {
      out += c;
    }
  }
  return out;
}

// What the stock memo is given for our memo's text: NEL as U+2029.
QString AsStockHolds(QString ours) {
  return ours.replace(QChar(0x85), QChar(0x2029));
}

// Stock offsets of our offsets 0..size: every CR LF before counted once.
std::vector<int> StockOffsets(const QString& ours) {
  std::vector<int> map(ours.size() + 1);
  int pairs = 0;
  for (int i = 0; i <= ours.size(); ++i) {
    if (i >= 2 && MidCrLf(ours, i - 1)) ++pairs;
    map[i] = i - pairs;
  }
  return map;
}

// Our memo's segment in the stock memo's offsets and text; with
// kBreakWithSegment, the break that ends a line, paragraph or sentence left
// out as the stock memo leaves it out.
Segment ToStock(const Segment& ours, const std::vector<int>& map,
                QAccessible::TextBoundaryType type) {
  if (ours.none()) return ours;
  Segment s{map[ours.start], map[ours.end], AsStockReads(ours.text)};
  const bool line = type == QAccessible::LineBoundary;
  if (type == QAccessible::SentenceBoundary ||
      type == QAccessible::ParagraphBoundary || line) {
    if (!s.text.isEmpty() &&
        (s.text.back() == u'\n' || (line && s.text.back() == QChar(0x2028)))) {
      s.text.chop(1);
      --s.end;
    }
  }
  return s;
}

// --- Comparing
// ----------------------------------------------------------------

struct Boxes {
  TextView* ours;
  QWidget* stock;
};

QAccessibleTextInterface* TextOf(QWidget* box) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
  return accessible != nullptr ? accessible->textInterface() : nullptr;
}

QString Mismatch(const char* box, QAccessible::TextBoundaryType type, Ask ask,
                 int offset, const Segment& got, const Segment& want,
                 const char* filter) {
  return QStringLiteral("%1 %2(%3, %4) = %5, want %6%7")
      .arg(QLatin1String(box), QLatin1String(AskName(ask)))
      .arg(offset)
      .arg(QLatin1String(TypeName(type)), Shown(got), Shown(want),
           filter != nullptr ? QStringLiteral(" (through %1)").arg(filter)
                             : QString());
}

// The memo against the stock memo; the first difference, or empty.
QString CompareMemo(const Boxes& boxes, const QString& text) {
  boxes.ours->writeText(ToText(text));
  auto* stock = static_cast<QPlainTextEdit*>(boxes.stock);
  stock->setPlainText(AsStockHolds(text));
  QAccessibleTextInterface* ours = TextOf(boxes.ours);
  QAccessibleTextInterface* theirs = TextOf(stock);
  const int size = ours->characterCount();
  if (size != text.size()) {
    return QStringLiteral("memo characterCount() = %1, want %2 (as held)")
        .arg(size)
        .arg(text.size());
  }
  const int stock_size = theirs->characterCount();
  if (ours->text(0, size) != text) {
    return QStringLiteral("memo text() = \"%1\", want \"%2\"")
        .arg(Escaped(ours->text(0, size)), Escaped(text));
  }
  if (AsStockReads(text) != theirs->text(0, stock_size)) {
    return QStringLiteral("memo text as stock reads it = \"%1\", stock \"%2\"")
        .arg(Escaped(AsStockReads(text)), Escaped(theirs->text(0, stock_size)));
  }
  const std::vector<int> map = StockOffsets(text);
  QtTextInterface qt_words(theirs->text(0, stock_size));
  for (const auto type : kTypes) {
    // kStockStaysOnSegment: the stock memo's segments in order, each once.
    std::vector<Segment> order;
    const QString stock_text = theirs->text(0, stock_size);
    for (int o = 0; o <= stock_size; ++o) {
      if (ClusterStart(stock_text, o) != o) continue;  // kInsideACluster
      Segment at = AskOf(theirs, Ask::At, type, o);
      // kNothingAfterLastChar: no character at the end.
      if (type == QAccessible::CharBoundary && at.start == at.end) continue;
      if (std::find(order.begin(), order.end(), at) == order.end()) {
        order.push_back(at);
      }
    }
    std::sort(order.begin(), order.end(),
              [](const Segment& a, const Segment& b) {
                return std::pair(a.start, a.end) < std::pair(b.start, b.end);
              });
    for (int o = 0; o <= size; ++o) {
      for (const Ask ask : {Ask::At, Ask::Before, Ask::After}) {
        const Segment got = AskOf(ours, ask, type, o);
        if (const int start = ClusterStart(text, o); start != o) {
          // Inside a cluster (a CR LF too) reads as at its start.
          const Segment at_start = AskOf(ours, ask, type, start);
          if (got != at_start) {
            return Mismatch("memo", type, ask, o, got, at_start,
                            kInsideACluster);
          }
          continue;
        }
        const int s = map[o];
        const Segment mapped = ToStock(got, map, type);
        Segment want;
        const char* filter =
            type == QAccessible::CharBoundary ? nullptr : kBreakWithSegment;
        if (type == QAccessible::WordBoundary) {
          filter = kMemoWordsAsLineEdit;
          want = QtAsk(&qt_words, ask, type, s, &filter);
        } else {
          const Segment at = AskOf(theirs, Ask::At, type, s);
          if (ask == Ask::At) {
            want = at;
          } else {
            filter = type == QAccessible::CharBoundary && ask == Ask::After
                         ? kNothingAfterLastChar
                         : kStockStaysOnSegment;
            const auto i = std::find(order.begin(), order.end(), at);
            if (ask == Ask::Before && i != order.end() && i != order.begin()) {
              want = *(i - 1);
            } else if (ask == Ask::After && i != order.end() &&
                       i + 1 != order.end()) {
              want = *(i + 1);
            } else if (ask == Ask::Before && i == order.end() &&
                       !order.empty()) {
              want = order.back();  // before the end, after the last char
            }
          }
        }
        if (mapped != want) {
          return Mismatch("memo", type, ask, o, got, want, filter);
        }
      }
    }
  }
  return {};
}

// The edit box against QLineEdit; the first difference, or empty.
QString CompareEdit(const Boxes& boxes, const QString& text) {
  boxes.ours->writeText(ToText(text));
  auto* stock = static_cast<QLineEdit*>(boxes.stock);
  stock->setText(text);
  QAccessibleTextInterface* ours = TextOf(boxes.ours);
  QAccessibleTextInterface* theirs = TextOf(stock);
  const int size = ours->characterCount();
  if (size != theirs->characterCount()) {
    return QStringLiteral("edit characterCount() = %1, want %2")
        .arg(size)
        .arg(theirs->characterCount());
  }
  if (ours->text(0, size) != theirs->text(0, size)) {
    return QStringLiteral("edit text() = \"%1\", want \"%2\"")
        .arg(Escaped(ours->text(0, size)), Escaped(theirs->text(0, size)));
  }
  // The text as the edit box shows it, each CR of a CR LF as its sign.
  QString shown = text;
  for (int i = 0; i + 1 < shown.size(); ++i) {
    if (shown[i] == u'\r' && shown[i + 1] == u'\n') shown[i] = QChar(0x240D);
  }
  for (const auto type : kTypes) {
    const bool signs = type == QAccessible::CharBoundary && shown != text;
    stock->setText(signs ? shown : text);
    for (int o = 0; o <= size; ++o) {
      for (const Ask ask : {Ask::At, Ask::Before, Ask::After}) {
        const Segment got = AskOf(ours, ask, type, o);
        Segment want;
        const char* filter = nullptr;
        if (type == QAccessible::LineBoundary ||
            type == QAccessible::ParagraphBoundary) {
          filter = kEditBoxIsOneLine;
          if (ask == Ask::At) want = {0, size, text};
        } else {
          want = QtAsk(theirs, ask, type, o, &filter);
        }
        if (signs && !want.none()) {
          want.text = text.mid(want.start, want.end - want.start);
          filter = kEditBoxCrLfIsTwo;
        }
        if (got != want)
          return Mismatch("edit", type, ask, o, got, want, filter);
      }
    }
  }
  return {};
}

using Compare = QString (*)(const Boxes&, const QString&);

// The shortest piece list, by dropping pieces one at a time, that still
// fails.
Pieces Shrink(const Boxes& boxes, Compare compare, Pieces pieces) {
  for (bool dropped = true; dropped;) {
    dropped = false;
    for (std::size_t i = 0; i < pieces.size() && pieces.size() > 1; ++i) {
      Pieces fewer = pieces;
      fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i));
      if (!compare(boxes, Join(fewer)).isEmpty()) {
        pieces = fewer;
        dropped = true;
        --i;
      }
    }
  }
  return pieces;
}

unsigned SeedFromEnvironment() {
  bool ok = false;
  const unsigned seed = qEnvironmentVariable("QUORVANE_SEED").toUInt(&ok);
  return ok ? seed : std::random_device()();
}

int TextsFromEnvironment() {
  bool ok = false;
  const int texts = qEnvironmentVariableIntValue("QUORVANE_TEXTS", &ok);
  return ok && texts > 0 ? texts : 300;
}

// Fixed texts first: the faults found so far, each as found.
const char16_t* const kFixed[] = {
    u"ab\rcd",   u"\r\r",         u"a\rb",          u"ab\r\ncd",
    u"ab\r\n",   u"ab\r\ncd\r\n", u"x\r\n\r\ny",    u"a\u2028b\u2029c",
    u"a\u0085b", u"Hi. Yo\r\nOk", u"ab  c. Ef\r\rg"};

}  // namespace

class AccessibleTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void memoReadsAsStockMemo();
  void outputReadsAsStockOutput();
  void editBoxReadsAsLineEdit();

 private:
  enum class Kind { Memo, Output, EditBox };
  // Fixed texts, then random ones, on a fresh pair of boxes of `kind`.
  void run(Kind kind, Compare compare);
};

void AccessibleTest::initTestCase() { InstallTextViewAccessibility(); }

void AccessibleTest::run(Kind kind, Compare compare) {
  const bool single_line = kind == Kind::EditBox;
  QWidget host;
  QFont font;
  font.setPixelSize(12);
  host.setFont(font);
  host.resize(2400, 400);
  // Wide enough that no random text wraps: wrapping is the layout's test.
  auto* ours = new TextView(&host);
  ours->setSingleLine(single_line);
  ours->setGeometry(0, 0, 2300, single_line ? 16 : 180);
  QWidget* stock = single_line ? static_cast<QWidget*>(new QLineEdit(&host))
                               : new QPlainTextEdit(&host);
  stock->setGeometry(0, 200, 2300, single_line ? 16 : 180);
  if (kind == Kind::Output) {
    ours->makeOutput();
    static_cast<QPlainTextEdit*>(stock)->setReadOnly(true);
  }
  host.show();
  const Boxes boxes{ours, stock};
  for (const char16_t* fixed : kFixed) {
    const QString text = QString::fromUtf16(fixed);
    const QString diff = compare(boxes, text);
    if (!diff.isEmpty()) {
      QFAIL(qPrintable(
          QStringLiteral("text \"%1\": %2").arg(Escaped(text), diff)));
    }
  }
  const unsigned seed = SeedFromEnvironment();
  std::mt19937 random(seed);
  const int texts = TextsFromEnvironment();
  for (int i = 0; i < texts; ++i) {
    const Pieces pieces = RandomPieces(random);
    if (compare(boxes, Join(pieces)).isEmpty()) continue;
    const QString shortest = Join(Shrink(boxes, compare, pieces));
    QFAIL(qPrintable(
        QStringLiteral("seed %1, text %2 \"%3\"; shortest failing text \"%4\": "
                       "%5 (again with QUORVANE_SEED=%1)")
            .arg(seed)
            .arg(i)
            .arg(Escaped(Join(pieces)), Escaped(shortest),
                 compare(boxes, shortest))));
  }
  qInfo("seed %u: %d random texts and %d fixed ones read alike", seed, texts,
        static_cast<int>(std::size(kFixed)));
}

void AccessibleTest::memoReadsAsStockMemo() { run(Kind::Memo, &CompareMemo); }

void AccessibleTest::outputReadsAsStockOutput() {
  run(Kind::Output, &CompareMemo);
}

void AccessibleTest::editBoxReadsAsLineEdit() {
  run(Kind::EditBox, &CompareEdit);
}

QTEST_MAIN(AccessibleTest)
#include "accessible_test.moc"
