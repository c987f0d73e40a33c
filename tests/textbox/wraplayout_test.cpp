// WrapLayout kept up to date edit by edit against one laid out afresh: after
// every random insertion, removal or replacement (many of them at a line's
// start, where a break two lines back may hinge on the edited character),
// the lines must equal those of a new layout of the same text, at widths
// from a few characters to a wide window.
#include "wraplayout.h"

#include <QFont>
#include "singlelinepositions.h"
#include "textbuffer.h"
#include <QtTest>
#include <array>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace quorvane;

namespace {

// Pieces the edits are made of: words, every kind of blank, CJK and its
// punctuation, brackets, combining marks, pairs and lone surrogates, every
// hard break, and what decides a paragraph's direction (Arabic and Hebrew,
// digits, which are not strong).
constexpr const char16_t* kPieces[] = {
    u"a",      u"b",      u"word",   u"xyzzy",  u" ",      u"  ",
    u"\t",     u"中",     u"文字",   u"。",     u"（",     u"）",
    u"(",      u")",      u",",      u".",      u"\u0301", u"e\u0301",
    u"\U0001F600",      u"\U00020000",      u"\xD83D", u"\xDE00",
    u"\r",     u"\n",     u"\r\n",   u"\u2028", u"\u2029", u"\u0085",
    u"\u00A0", u"\u200B",
    u"\u3000", u"-",      u"\u200D",
    u"\u0628", u"\u05D0\u05D1", u"42",
};

std::u16string RandomText(std::mt19937& random, int pieces) {
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
  std::u16string text;
  for (int i = 0; i < pieces; ++i) text += kPieces[pick(random)];
  return text;
}

// Units [from, to) of `text` with all but printable ASCII escaped.
QString Shown(const std::u16string& text, qsizetype from, qsizetype to) {
  from = std::clamp<qsizetype>(from, 0, static_cast<qsizetype>(text.size()));
  to = std::clamp<qsizetype>(to, from, static_cast<qsizetype>(text.size()));
  QString shown;
  for (const char16_t c : text.substr(static_cast<std::size_t>(from),
                                      static_cast<std::size_t>(to - from))) {
    if (c >= 0x20 && c < 0x7F) {
      shown += QChar(c);
    } else {
      shown += QStringLiteral("\\u%1").arg(static_cast<int>(c), 4, 16,
                                           QLatin1Char('0'));
    }
  }
  return shown;
}

constexpr qsizetype kWhole = 1 << 20;

// Every line of `layout`, laying out the whole text.
std::vector<VisualLine> AllLines(WrapLayout& layout) {
  std::vector<VisualLine> lines;
  const qsizetype count = layout.lineCount();
  for (qsizetype i = 0; i < count; ++i) lines.push_back(layout.line(i));
  return lines;
}

}  // namespace

class WrapLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void incrementalEqualsFresh_data();
  void incrementalEqualsFresh();
  void hardBreaks_data();
  void hardBreaks();
  void jumpsEqualFresh_data();
  void jumpsEqualFresh();
  void singleLineSumsUnitByUnit();
};

void WrapLayoutTest::hardBreaks_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QList<qsizetype>>("starts");
  // Each break is one unit but CR LF, which is two; a break at the end
  // leaves an empty last line.
  QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QList<qsizetype>{0, 3};
  QTest::newRow("lone CR") << QStringLiteral("a\rb") << QList<qsizetype>{0, 2};
  QTest::newRow("lone LF") << QStringLiteral("a\nb") << QList<qsizetype>{0, 2};
  QTest::newRow("NEL") << QStringLiteral("a\u0085b") << QList<qsizetype>{0, 2};
  QTest::newRow("U+2028") << QStringLiteral("a\u2028b") << QList<qsizetype>{0, 2};
  QTest::newRow("U+2029") << QStringLiteral("a\u2029b") << QList<qsizetype>{0, 2};
  QTest::newRow("LF CR is two") << QStringLiteral("a\n\rb")
                                << QList<qsizetype>{0, 2, 3};
  QTest::newRow("at the end") << QStringLiteral("a\u2029")
                              << QList<qsizetype>{0, 2};
  QTest::newRow("U+2007 is no break") << QStringLiteral("a\u2007b")
                                      << QList<qsizetype>{0};
}

void WrapLayoutTest::hardBreaks() {
  QFETCH(QString, text);
  QFETCH(QList<qsizetype>, starts);
  const std::u16string units(reinterpret_cast<const char16_t*>(text.utf16()),
                             static_cast<std::size_t>(text.size()));
  for (const qreal width : {0.0, 500.0}) {
    WrapLayout layout;
    layout.setFont(QFont(), nullptr);
    layout.setWidth(width);
    layout.setText(&units);
    QList<qsizetype> got;
    for (const VisualLine& line : AllLines(layout)) got << line.start;
    QCOMPARE(got, starts);
  }
}

void WrapLayoutTest::incrementalEqualsFresh_data() {
  QTest::addColumn<qreal>("width");
  // Narrow widths wrap every few characters, where one edit moves breaks
  // the most; 0 wraps only at hard breaks.
  for (int width = 10; width <= 100; width += 3) {
    QTest::addRow("%d px", width) << qreal(width);
  }
  for (const qreal width : {0.0, 37.5, 150.0, 320.0, 800.0}) {
    QTest::addRow("%g px", width) << width;
  }
}

void WrapLayoutTest::incrementalEqualsFresh() {
  QFETCH(qreal, width);
  const QFont font;
  std::mt19937 random(static_cast<unsigned>(width * 1000));
  std::u16string text = RandomText(random, 120);
  WrapLayout kept;
  kept.setFont(font, nullptr);
  kept.setWidth(width);
  kept.setText(&text);
  // The lines of the text as it stands, from a fresh layout.
  std::vector<VisualLine> want = AllLines(kept);
  for (int edit = 0; edit < 300; ++edit) {
    // The view lays out only as far as it shows: sometimes all, sometimes
    // part, sometimes nothing before the next edit.
    const auto size = static_cast<qsizetype>(text.size());
    switch (random() % 3) {
      case 0:
        (void)kept.lineCount();
        break;
      case 1:
        (void)kept.lineOf(static_cast<qsizetype>(random() % (size + 1)));
        break;
      default:
        break;
    }
    // Half the edits at a line's start, one unit either side, or the end.
    qsizetype at = static_cast<qsizetype>(random() % (size + 1));
    if (random() % 2 == 0) {
      const VisualLine& line = want[random() % want.size()];
      at = std::clamp<qsizetype>(
          line.start + static_cast<qsizetype>(random() % 3) - 1, 0, size);
    }
    const qsizetype removed = std::min<qsizetype>(
        size - at, random() % 2 == 0 ? 0 : static_cast<qsizetype>(random() % 4));
    const std::u16string inserted =
        random() % 3 == 0 ? std::u16string()
                          : RandomText(random, 1 + static_cast<int>(random() % 3));
    const std::u16string before = text;
    text.replace(static_cast<std::size_t>(at), static_cast<std::size_t>(removed),
                 inserted);
    kept.invalidateFrom(at);

    WrapLayout fresh;
    fresh.setFont(font, nullptr);
    fresh.setWidth(width);
    fresh.setText(&text);
    want = AllLines(fresh);
    const std::vector<VisualLine> got = AllLines(kept);
    for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
      const bool same = i < want.size() && i < got.size() &&
                        want[i].start == got[i].start &&
                        want[i].end == got[i].end &&
                        want[i].right_to_left == got[i].right_to_left;
      if (!same) {
        const auto describe = [](const std::vector<VisualLine>& lines,
                                 std::size_t k) {
          return k < lines.size()
                     ? QStringLiteral("[%1, %2)%3")
                           .arg(lines[k].start)
                           .arg(lines[k].end)
                           .arg(QLatin1String(
                               lines[k].right_to_left ? " right to left" : ""))
                     : QStringLiteral("none");
        };
        QFAIL(qPrintable(
            QStringLiteral("edit %1: replace %3 units at %4 (in \"%2\", "
                           "from unit %9) with \"%5\"; line %6 = %7, want "
                           "%8 (fresh layout)")
                .arg(edit)
                .arg(Shown(before, at - 40, at + 40))
                .arg(removed)
                .arg(at)
                .arg(Shown(inserted, 0, kWhole))
                .arg(i)
                .arg(describe(got, i), describe(want, i))
                .arg(std::max<qsizetype>(0, at - 40))));
      }
    }
  }
}

// --- Far jumps ---------------------------------------------------------------

namespace {

// One step of a session on a layout whose lines may start far into the text.
struct Step {
  enum Kind { kJump, kLineOf, kHasLine, kClamp, kEdit, kEditAtFirst } kind;
  // A position; a line from the first laid out; for kEditAtFirst units
  // from the first line laid out's start (the break before it may change).
  qsizetype at = 0;
  qsizetype count = 0;   // lines for a jump, units removed for an edit
  std::u16string inserted;
};

QString Describe(const Step& step) {
  switch (step.kind) {
    case Step::kJump:
      return QStringLiteral("jumpToward(%1, %2)").arg(step.at).arg(step.count);
    case Step::kLineOf:
      return QStringLiteral("lineOf(%1)").arg(step.at);
    case Step::kHasLine:
      return QStringLiteral("hasLine(first laid out %1 %2)")
          .arg(step.at < 0 ? "-" : "+")
          .arg(std::abs(step.at));
    case Step::kClamp:
      return QStringLiteral("clampLine(first laid out %1 %2)")
          .arg(step.at < 0 ? "-" : "+")
          .arg(std::abs(step.at));
    case Step::kEdit:
      return QStringLiteral("replace %1 units at %2 with %3 units")
          .arg(step.count)
          .arg(step.at)
          .arg(step.inserted.size());
    case Step::kEditAtFirst:
      return QStringLiteral("replace %1 units at the first line laid out "
                            "%2 %3 with \"%4\"")
          .arg(step.count)
          .arg(step.at < 0 ? "-" : "+")
          .arg(std::abs(step.at))
          .arg(Shown(step.inserted, 0, kWhole));
  }
  return {};
}

// The first way the lines `layout` has laid out differ from a fresh layout
// of `text` (they must be a run of its lines), or an empty string.
QString CheckLaidOut(WrapLayout& layout, const std::vector<VisualLine>& fresh) {
  const auto [first, last] = layout.laidOut();
  if (first == last) return {};
  const qsizetype start = layout.line(first).start;
  const auto found =
      std::find_if(fresh.begin(), fresh.end(),
                   [&](const VisualLine& line) { return line.start == start; });
  if (found == fresh.end()) {
    return QStringLiteral("line %1 starts at %2, where no line starts")
        .arg(first)
        .arg(start);
  }
  for (qsizetype i = first; i < last; ++i) {
    const auto k = static_cast<std::size_t>(found - fresh.begin()) +
                   static_cast<std::size_t>(i - first);
    const VisualLine& got = layout.line(i);
    if (k >= fresh.size() || got.start != fresh[k].start ||
        got.end != fresh[k].end ||
        got.right_to_left != fresh[k].right_to_left) {
      return QStringLiteral("line %1 = [%2, %3)%5, want line %4 of a fresh "
                            "layout")
          .arg(i)
          .arg(got.start)
          .arg(got.end)
          .arg(k)
          .arg(QLatin1String(got.right_to_left ? " right to left" : ""));
    }
  }
  return {};
}

// Runs `steps` on `text` laid out at `width`; the first failure, or empty.
// After every step the lines laid out must be a run of a fresh layout's,
// a step that lays out on must keep the numbers of the lines it had, and at
// the end, laid out whole, every line must be the fresh layout's.
QString RunSteps(std::u16string text, qreal width,
                 const std::vector<Step>& steps, std::size_t* failed_at) {
  const QFont font;
  WrapLayout layout;
  layout.setFont(font, nullptr);
  layout.setWidth(width);
  layout.setText(&text);
  const auto fresh_lines = [&] {
    WrapLayout fresh;
    fresh.setFont(font, nullptr);
    fresh.setWidth(width);
    fresh.setText(&text);
    return AllLines(fresh);
  };
  std::vector<VisualLine> want = fresh_lines();
  for (std::size_t s = 0; s < steps.size(); ++s) {
    *failed_at = s;
    const Step& step = steps[s];
    const auto [first, last] = layout.laidOut();
    const quint64 numbering = layout.numbering();
    const bool holds = first < last;
    const VisualLine held = holds ? layout.line(first) : VisualLine{};
    const auto size = static_cast<qsizetype>(text.size());
    switch (step.kind) {
      case Step::kJump:
        (void)layout.jumpToward(std::min(step.at, size), step.count);
        break;
      case Step::kLineOf: {
        const qsizetype index = layout.lineOf(std::min(step.at, size));
        const VisualLine line = layout.line(index);
        const qsizetype p = std::min(step.at, size);
        // The last line starting at or before p.
        if (p < line.start ||
            (layout.hasLine(index + 1) && layout.line(index + 1).start <= p)) {
          return QStringLiteral("lineOf(%1) = %2, which is [%3, %4)")
              .arg(p)
              .arg(index)
              .arg(line.start)
              .arg(line.end);
        }
        break;
      }
      case Step::kHasLine:
        (void)layout.hasLine(first + step.at);
        break;
      case Step::kClamp: {
        const qsizetype index = layout.clampLine(first + step.at);
        if (!layout.hasLine(index)) {
          return QStringLiteral("clampLine gave %1, no line").arg(index);
        }
        break;
      }
      case Step::kEdit:
      case Step::kEditAtFirst: {
        const qsizetype at = std::clamp<qsizetype>(
            step.kind == Step::kEdit ? step.at : held.start + step.at, 0, size);
        text.replace(static_cast<std::size_t>(at),
                     static_cast<std::size_t>(std::min(step.count, size - at)),
                     step.inserted);
        layout.invalidateFrom(at);
        want = fresh_lines();
        break;
      }
    }
    if (QString wrong = CheckLaidOut(layout, want); !wrong.isEmpty()) {
      return wrong;
    }
    if (step.kind != Step::kEdit && step.kind != Step::kEditAtFirst &&
        step.kind != Step::kJump && holds &&
        layout.numbering() == numbering &&
        (!layout.hasLine(first) || layout.line(first).start != held.start ||
         layout.line(first).end != held.end)) {
      return QStringLiteral("line %1 was [%2, %3) and is no longer")
          .arg(first)
          .arg(held.start)
          .arg(held.end);
    }
  }
  *failed_at = steps.size();
  const qsizetype base = layout.firstLine();
  const qsizetype count = layout.lineCount();
  if (count != static_cast<qsizetype>(want.size())) {
    return QStringLiteral("%1 lines, want %2").arg(count).arg(want.size());
  }
  for (qsizetype i = 0; i < count; ++i) {
    const VisualLine& got = layout.line(base + i);
    const VisualLine& line = want[static_cast<std::size_t>(i)];
    if (got.start != line.start || got.end != line.end ||
        got.right_to_left != line.right_to_left) {
      return QStringLiteral("laid out whole, line %1 = [%2, %3)%6, want "
                            "[%4, %5)%7")
          .arg(i)
          .arg(got.start)
          .arg(got.end)
          .arg(line.start)
          .arg(line.end)
          .arg(QLatin1String(got.right_to_left ? " right to left" : ""),
               QLatin1String(line.right_to_left ? " right to left" : ""));
    }
  }
  return {};
}

// Texts past WrapLayout::kFar, so that jumps happen: lines of a few pieces.
std::u16string LongText(std::mt19937& random, qsizetype units) {
  std::u16string text;
  while (static_cast<qsizetype>(text.size()) < units) {
    text += RandomText(random, 1 + static_cast<int>(random() % 30));
    // Every kind of hard break ends the lines, so that a paragraph's start
    // is found after each.
    text += std::array<std::u16string_view, 6>{
        u"\r\n", u"\n", u"\r", u"\u0085", u"\u2028", u"\u2029"}[random() % 6];
  }
  return text;
}

std::vector<Step> RandomSteps(std::mt19937& random, qsizetype size, int count) {
  std::vector<Step> steps;
  const auto anywhere = [&] {
    return static_cast<qsizetype>(random() % static_cast<unsigned>(size + 1));
  };
  for (int i = 0; i < count; ++i) {
    Step step{Step::kJump, 0, 0, {}};
    switch (random() % 12) {
      case 0:
      case 1:
      case 2:
        step = {Step::kJump, anywhere(),
                std::array<qsizetype, 4>{0, 1, 5, 20}[random() % 4], {}};
        break;
      case 3:
      case 4:
        step = {Step::kLineOf, anywhere(), 0, {}};
        break;
      case 5:
        step = {Step::kHasLine, -static_cast<qsizetype>(random() % 8), 0, {}};
        break;
      case 6:
        step = {Step::kClamp, static_cast<qsizetype>(random() % 40) - 20, 0,
                {}};
        break;
      case 7:
      case 8:
        // Where the lines laid out start: the break before them may go,
        // or a CR get its LF.
        step = {Step::kEditAtFirst, static_cast<qsizetype>(random() % 5) - 3,
                static_cast<qsizetype>(random() % 3),
                std::array<std::u16string, 4>{u"", u"\n", u"x", u"\r\n"}
                    [random() % 4]};
        break;
      default:
        // Small edits, now and then a big paste.
        step = {Step::kEdit, anywhere(),
                random() % 2 == 0 ? 0 : static_cast<qsizetype>(random() % 4),
                random() % 8 == 0
                    ? LongText(random, WrapLayout::kFar + 1000)
                    : RandomText(random, static_cast<int>(random() % 3))};
        break;
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

}  // namespace

void WrapLayoutTest::jumpsEqualFresh_data() {
  QTest::addColumn<qreal>("width");
  QTest::addColumn<unsigned>("seed");
  const char* seed = std::getenv("QUORVANE_SEED");
  const unsigned base = seed != nullptr ? static_cast<unsigned>(std::atoi(seed))
                                        : 42;
  for (const qreal width : {0.0, 23.0, 60.0, 320.0}) {
    QTest::addRow("%g px", width) << width << base;
  }
}

// Jumps to far places, lines asked for before and after those laid out, and
// edits anywhere (before the lines laid out too), against fresh layouts. A
// failing session is cut down to the fewest steps that still fail.
void WrapLayoutTest::jumpsEqualFresh() {
  QFETCH(qreal, width);
  QFETCH(unsigned, seed);
  std::mt19937 random(seed + static_cast<unsigned>(width));
  const std::u16string text = LongText(random, 3 * WrapLayout::kFar);
  std::vector<Step> steps =
      RandomSteps(random, static_cast<qsizetype>(text.size()), 200);
  std::size_t failed_at = 0;
  QString failure = RunSteps(text, width, steps, &failed_at);
  if (failure.isEmpty()) return;
  // Shrink: keep the steps up to the failure, then drop each that can go.
  steps.resize(std::min(steps.size(), failed_at + 1));
  for (std::size_t i = 0; i < steps.size();) {
    std::vector<Step> fewer = steps;
    fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i));
    std::size_t at = 0;
    if (QString still = RunSteps(text, width, fewer, &at); !still.isEmpty()) {
      steps = std::move(fewer);
      failure = still;
    } else {
      ++i;
    }
  }
  QStringList described;
  for (const Step& step : steps) described << Describe(step);
  QFAIL(qPrintable(QStringLiteral("seed %1 (QUORVANE_SEED), a text of %2 "
                                  "units, after %3: %4")
                       .arg(seed)
                       .arg(text.size())
                       .arg(described.join(QStringLiteral("; ")))
                       .arg(failure)));
}

// An edit box's x positions, summed with the plain units' advances taken
// straight from the cache, against the unit-by-unit rule (unitAdvance) on
// seeded random lines (QUORVANE_SEED repeats a run) across several chunks
// of units: every x the same double. A failure names the seed and the
// shortest prefix that fails.
void WrapLayoutTest::singleLineSumsUnitByUnit() {
  static constexpr char16_t kUnits[] = {
      u'a',   u'W',   u' ',   u'\t', u'\r', u'\n', 0x01,   0x1F,
      0x7E,   0x7F,   0x80,   0x85,   0x9F,   0xA0,   0xE9,   0xFF,
      0x4E2D, 0x3000, 0x2027, 0x2028, 0x2029, 0x202A, 0xD83D, 0xDE00,
      0xD7FF, 0xE000, 0xFFFD, 0xFFFF};
  const char* seed_text = std::getenv("QUORVANE_SEED");
  const unsigned seed =
      seed_text != nullptr
          ? static_cast<unsigned>(std::strtoul(seed_text, nullptr, 10))
          : std::random_device()();
  std::mt19937 random(seed);
  QFont font;
  font.setPixelSize(13);
  WrapLayout layout;
  layout.setFont(font, nullptr);
  for (int round = 0; round < 30; ++round) {
    std::u16string text;
    const int size = std::uniform_int_distribution<int>(0, 3500)(random);
    const bool plain = random() % 2 == 0;  // long plain runs between the rest
    for (int i = 0; i < size; ++i) {
      text += plain && random() % 8 != 0 ? u'x'
                                         : kUnits[random() % std::size(kUnits)];
    }
    // Whether the first `n` units' x differ from the rule's anywhere.
    const auto fails = [&](std::size_t n) {
      TextBuffer buffer;
      buffer.setMultiLine(false);
      buffer.setText(Text(text.substr(0, n)));
      SingleLinePositions positions(buffer, layout);
      double x = 0;
      for (qsizetype i = 0; i <= buffer.size(); ++i) {
        if (positions.xOf(i) != x) return true;
        if (i < buffer.size()) x += positions.unitAdvance(i, x);
      }
      return false;
    };
    if (!fails(text.size())) continue;
    std::size_t n = text.size();
    for (std::size_t cut = n / 2; cut > 0;) {
      if (fails(n - cut)) {
        n -= cut;
      } else {
        cut /= 2;
      }
    }
    QFAIL(qPrintable(QStringLiteral("x differs from unit by unit: seed %1, "
                                    "first %2 units: %3")
                         .arg(seed)
                         .arg(n)
                         .arg(Shown(text, 0, static_cast<qsizetype>(n)))));
  }
}

QTEST_MAIN(WrapLayoutTest)
#include "wraplayout_test.moc"
