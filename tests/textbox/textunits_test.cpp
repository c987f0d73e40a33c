// The rules of text units every part of the text box reads by: line breaks,
// where the unit after one starts, paragraphs and cursor stops.
#include "textunits.h"

#include <gtest/gtest.h>

#include <string>

#include "show_text.h"

namespace quorvane {
namespace {

// Every break, alone and before a letter: a lone CR takes one unit whatever
// follows it, CR LF two.
TEST(TextUnitsTest, ParagraphsEndAfterTheirBreak) {
  const struct {
    std::u16string_view text;
    qsizetype at;
    Span want;
  } cases[] = {
      {u"a\rb", 0, {0, 2}},     {u"a\rb", 2, {2, 3}},
      {u"a\r\nb", 0, {0, 3}},   {u"a\r\nb", 3, {3, 4}},
      {u"a\r\nb", 2, {0, 3}},  // inside the pair: the one it ends
      {u"a\nb", 1, {0, 2}},     {u"a\u0085b", 0, {0, 2}},
      {u"a\u2028b", 0, {0, 2}}, {u"a\u2029b", 2, {2, 3}},
      {u"\r\r", 0, {0, 1}},     {u"\r\r", 1, {1, 2}},
      {u"\r\r", 2, {2, 2}},     {u"\n\r\n", 1, {1, 3}},
      {u"ab\rcd", 0, {0, 3}},   {u"ab\rcd", 4, {3, 5}},
      {u"", 0, {0, 0}},         {u"ab", 9, {0, 2}},
      {u"a\r", 0, {0, 2}},      {u"a\r", 2, {2, 2}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParagraphAt(c.text, c.at), c.want)
        << "ParagraphAt(\"" << Show(c.text) << "\", " << c.at << ") = {"
        << ParagraphAt(c.text, c.at).start << ", "
        << ParagraphAt(c.text, c.at).end << "}, want {" << c.want.start << ", "
        << c.want.end << "}";
  }
}

// A paragraph (what screen readers are told) runs over U+2028, which only
// breaks the line, and ends at every other break as a line does.
TEST(TextUnitsTest, ParagraphsRunOverLineSeparators) {
  const auto paragraph = [](char16_t c) { return IsParagraphBreak(c); };
  const struct {
    std::u16string_view text;
    qsizetype at;
    Span want;
  } cases[] = {
      {u"a\u2028b\rc", 0, {0, 4}},  {u"a\u2028b\rc", 3, {0, 4}},
      {u"a\u2028b", 2, {0, 3}},     {u"a\u0085b", 0, {0, 2}},
      {u"a\r\nb\u2029", 4, {3, 5}}, {u"a\r\nb", 2, {0, 3}},
  };
  for (const auto& c : cases) {
    const Span got = SpanBetweenBreaks(c.text, c.at, paragraph);
    EXPECT_EQ(got, c.want) << "SpanBetweenBreaks(\"" << Show(c.text) << "\", "
                           << c.at << ", IsParagraphBreak) = {" << got.start
                           << ", " << got.end << "}, want {" << c.want.start
                           << ", " << c.want.end << "}";
  }
}

TEST(TextUnitsTest, LineBreaksAndWhatFollows) {
  for (const char16_t c : {u'\r', u'\n', u'\u0085', u'\u2028', u'\u2029'}) {
    EXPECT_TRUE(IsLineBreak(c)) << Show(std::u16string(1, c));
    const std::u16string text = std::u16string(1, c) + u"x";
    EXPECT_EQ(AfterLineBreak(text, 0), 1) << Show(text);
  }
  for (const char16_t c : {u'\t', u'\v', u'\f', u' ', u'\u000B', u'\u200B'}) {
    EXPECT_FALSE(IsLineBreak(c)) << Show(std::u16string(1, c));
  }
  EXPECT_EQ(AfterLineBreak(u"\r\n", 0), 2);
  EXPECT_EQ(AfterLineBreak(u"\r", 0), 1);
  EXPECT_EQ(AfterLineBreak(u"\n\n", 0), 1);
}

// Cursor stops: a code point with the marks that join it; a line break
// whole (CR LF one stop in a memo, two on one line), and never joined by
// the mark after it.
TEST(TextUnitsTest, ClustersAndBreaks) {
  const struct {
    std::u16string_view text;
    bool multi_line;
    qsizetype from, next, previous;
  } cases[] = {
      {u"e\u0301x", true, 0, 2, 0},     {u"e\u0301x", true, 2, 3, 0},
      {u"a\U0001F600b", true, 1, 3, 0}, {u"a\U0001F600b", true, 3, 4, 1},
      {u"a\r\nb", true, 1, 3, 0},       {u"a\r\nb", true, 3, 4, 1},
      {u"a\r\nb", false, 1, 2, 0},      {u"a\r\nb", false, 3, 4, 2},
      {u"a\n\u0301b", true, 1, 2, 0},   {u"a\n\u0301b", true, 3, 4, 2},
      {u"a\r\n\u0301", true, 1, 3, 0},  {u"a\r\n\u0301", true, 4, 4, 3},
      {u"\u2029\u20DD", true, 0, 1, 0}, {u"\u2029\u20DD", true, 2, 2, 1},
      {u"\u0301\u0301", true, 0, 2, 0},  // marks with no base stay whole
      {u"ab", true, 5, 2, 1},
  };
  for (const auto& c : cases) {
    const qsizetype from =
        std::min<qsizetype>(c.from, static_cast<qsizetype>(c.text.size()));
    EXPECT_EQ(NextClusterStart(c.text, c.from, c.multi_line), c.next)
        << "NextClusterStart(\"" << Show(c.text) << "\", " << c.from << ")";
    EXPECT_EQ(PreviousClusterStart(c.text, from, c.multi_line), c.previous)
        << "PreviousClusterStart(\"" << Show(c.text) << "\", " << from << ")";
  }
}

TEST(TextUnitsTest, CodePoints) {
  int length = 0;
  EXPECT_EQ(CodePointAt(u"\U0001F600", 0, &length), U'\U0001F600');
  EXPECT_EQ(length, 2);
  // A lone surrogate is itself.
  const std::u16string lone = {0xD83D, u'x'};
  EXPECT_EQ(CodePointAt(lone, 0, &length), char32_t{0xD83D});
  EXPECT_EQ(length, 1);
  EXPECT_EQ(PreviousCodePoint(u"a\U0001F600", 3), 1);
  EXPECT_EQ(PreviousCodePoint(u"a\U0001F600", 3, 2), 2);
  EXPECT_EQ(PreviousCodePoint(u"ab", 0), 0);
  EXPECT_EQ(BeforeNul(std::u16string_view(u"a\0b", 3)), u"a");
  EXPECT_EQ(BeforeNul(u"abc"), u"abc");
}

// An input method's replacement range counts a CR LF as one unit, as the
// stock memo counts its paragraph break; outside the text is -1.
TEST(TextUnitsTest, UnitsFromCountsACrLfOnce) {
  const struct {
    std::u16string_view text;
    qsizetype from, count, want;
  } cases[] = {
      {u"ab\r\ncd", 2, 1, 4},  {u"ab\r\ncd", 4, -1, 2},
      {u"ab\r\ncd", 1, 2, 4},  {u"ab\r\ncd", 5, -3, 1},
      {u"a\rb", 1, 1, 2},      {u"a\nb", 2, -1, 1},
      {u"ab", 1, 1, 2},         {u"ab", 1, 2, -1},
      {u"ab", 1, -2, -1},       {u"ab", 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UnitsFrom(c.text, c.from, c.count), c.want)
        << "UnitsFrom(" << Show(c.text) << ", " << c.from << ", " << c.count
        << ")";
  }
}

}  // namespace
}  // namespace quorvane
