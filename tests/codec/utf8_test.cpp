#include "quorvane/utf8.h"

#include <gtest/gtest.h>

#include <vector>

#include "icu_oracle.h"

namespace quorvane {
namespace {

constexpr char16_t R = 0xFFFD;

TEST(Utf8Test, DecodeReplacesEachMaximalSubpart) {
  const struct {
    std::string bytes;
    std::u16string want;
  } cases[] = {
      // Well-formed, one to four bytes.
      {"a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", u"aé中😀"},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      // Truncated sequences end in one replacement each, and never take the
      // byte that follows.
      {"\xE4\xB8x", {R, u'x'}},
      {"\xC3\xA9x", u"éx"},
      {"\xE0\x83\xA0", {R, R, R}},  // overlong
      {"\xF5\x80", {R, R}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.bytes), c.want)
        << "Utf8ToUtf16 of " << testing::PrintToString(c.bytes);
  }
  // Unicode's own examples.
  for (const auto& c : oracle::MaximalSubpartVectors()) {
    EXPECT_EQ(Utf8ToUtf16(c.bytes), c.want)
        << "Utf8ToUtf16 of " << oracle::Hex(c.bytes);
  }
}

TEST(Utf8Test, EncodeJoinsPairsAndReplacesLoneSurrogates) {
  const struct {
    std::u16string text;
    std::string want;
  } cases[] = {
      {u"", ""},
      {u"aé中", "a\xC3\xA9\xE4\xB8\xAD"},
      {u"😀", "\xF0\x9F\x98\x80"},
      {u"\xD83Dx", "\xEF\xBF\xBDx"},
      {u"x\xDE00", "x\xEF\xBF\xBD"},
      {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf16ToUtf8(c.text), c.want)
        << "Utf16ToUtf8 of " << testing::PrintToString(c.text);
  }
}

TEST(Utf8Test, EveryScalarValueRoundTrips) {
  std::u16string all;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (c < 0x10000) {
      all.push_back(static_cast<char16_t>(c));
    } else {
      all.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      all.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  }
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(all)), all);
}

TEST(Utf8Test, TextPiecesNeverSplitAPair) {
  const struct {
    std::u16string text;
    std::size_t units;
    std::vector<std::u16string> want;
  } cases[] = {
      {u"", 2, {}},
      {u"abcde", 2, {u"ab", u"cd", u"e"}},
      {u"a😀bc", 2, {u"a😀", u"bc"}},      // the pair takes the extra unit
      {u"😀😀", 1, {u"😀", u"😀"}},
      {u"a\xD800", 2, {u"a\xD800"}},     // a lone high half at the end
      {u"a\xDC00" u"b", 1, {u"a", u"\xDC00", u"b"}},  // a lone low half
      // A lone high half at the edge, a pair after it: the pair stays whole.
      {u"a\xD800\xD800\xDC00", 2, {u"a\xD800", u"\xD800\xDC00"}},
  };
  for (const auto& c : cases) {
    std::vector<std::u16string> got;
    ForEachTextPiece(c.text, c.units, [&got](std::u16string_view piece) {
      got.emplace_back(piece);
      return true;
    });
    EXPECT_EQ(got, c.want) << "ForEachTextPiece(\"" << Utf16ToUtf8(c.text)
                           << "\", " << c.units << ")";
  }
  int calls = 0;
  ForEachTextPiece(u"abcdef", 2, [&calls](std::u16string_view) {
    return ++calls < 2;
  });
  EXPECT_EQ(calls, 2) << "f returning false stops the walk";
}

// Unicode Table 3-7's edges: IsWellFormedUtf8 says yes exactly when the
// round trip through UTF-16 gives the bytes back, which the streaming
// commands rely on to pass well-formed input through untouched.
TEST(Utf8Test, IsWellFormedUtf8) {
  const struct {
    std::string_view bytes;
    bool want;
  } cases[] = {
      {"", true},
      {"plain ASCII, eight and more bytes", true},
      {"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", true},
      {"\xEF\xBF\xBD\xF4\x8F\xBF\xBF", true},  // U+FFFD, U+10FFFF
      {"\xC0\x80", false},                       // overlong
      {"\xC1\xBF", false},
      {"\xE0\x9F\xBF", false},                   // overlong three-byte
      {"\xED\xA0\x80", false},                   // a surrogate
      {"\xF0\x8F\xBF\xBF", false},               // overlong four-byte
      {"\xF4\x90\x80\x80", false},               // past U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xE4\xB8", false},                       // cut at the end
      {"abcdefgh\xE4\xB8", false},
      {"\x80", false},
      {"\xFF", false},
      {"\xE4\x41\xAD", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsWellFormedUtf8(c.bytes), c.want)
        << "IsWellFormedUtf8(" << testing::PrintToString(std::string(c.bytes))
        << ")";
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(c.bytes)) == c.bytes, c.want)
        << "round trip of " << testing::PrintToString(std::string(c.bytes));
  }
}

}  // namespace
}  // namespace quorvane
