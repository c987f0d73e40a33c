// WrapLayout kept up to date edit by edit against one laid out afresh: after
// every random insertion, removal or replacement (many of them at a line's
// start, where a break two lines back may hinge on the edited character),
// the lines must equal those of a new layout of the same text, at widths
// from a few characters to a wide window.
#include "wraplayout.h"

#include <QFont>
#include <QtTest>
#include <random>
#include <string>
#include <vector>

using namespace quorvane;

namespace {

// Pieces the edits are made of: words, every kind of blank, CJK and its
// punctuation, brackets, combining marks, pairs and lone surrogates, and
// every hard break.
constexpr const char16_t* kPieces[] = {
    u"a",      u"b",      u"word",   u"xyzzy",  u" ",      u"  ",
    u"\t",     u"中",     u"文字",   u"。",     u"（",     u"）",
    u"(",      u")",      u",",      u".",      u"\u0301", u"e\u0301",
    u"\U0001F600",      u"\U00020000",      u"\xD83D", u"\xDE00",
    u"\r",     u"\n",     u"\r\n",   u"\u2028", u"\u2029", u"\u0085",
    u"\u00A0", u"\u200B",
    u"\u3000", u"-",      u"\u200D",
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
                        want[i].end == got[i].end;
      if (!same) {
        const auto describe = [](const std::vector<VisualLine>& lines,
                                 std::size_t k) {
          return k < lines.size() ? QStringLiteral("[%1, %2)")
                                        .arg(lines[k].start)
                                        .arg(lines[k].end)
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

QTEST_MAIN(WrapLayoutTest)
#include "wraplayout_test.moc"
