// What the pages that convert through the code page report as lost, and
// the note that tells the user.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base64page.h"
#include "codepagenote.h"
#include "countedtext.h"
#include "md5page.h"
#include "quorvane/utf8.h"
#include "urlpage.h"

namespace quorvane {
namespace {

// What each page that converts through the code page reports as lost.
TEST(PagesTest, Unmappable) {
  enum class Page { UrlAnsi, UrlUtf8, Md5, Base64 };
  const struct {
    Page page;
    std::u16string in;
    CodePage cp;
    std::size_t want;
  } cases[] = {
      {Page::Md5, u"中文", 1252, 2},   // "中文" and "日本" hashed alike
      {Page::Md5, u"日本", 1252, 2},
      {Page::Md5, u"中文", 936, 0},
      {Page::Md5, u"abc", 1252, 0},
      {Page::Md5, std::u16string(u"é\0中", 3), 1252, 0},  // digest ends at NUL
      {Page::Base64, u"中文 café", 1252, 2},
      {Page::Base64, std::u16string(u"é\0中", 3), 1252, 1},  // reads it all
      {Page::Base64, u"中文 café", 65001, 0},
      {Page::UrlAnsi, u"中文", 1252, 2},
      {Page::UrlAnsi, u"中文 😀", 936, 1},
      {Page::UrlAnsi, std::u16string(u"a\0中", 3), 1252, 0},
      {Page::UrlUtf8, u"中文 😀", 1252, 0},  // UTF-8 holds everything
  };
  for (const auto& c : cases) {
    std::size_t got = 0;
    switch (c.page) {
      case Page::UrlAnsi: got = UrlPageUnmappable(c.in, UrlCharset::Ansi, c.cp); break;
      case Page::UrlUtf8: got = UrlPageUnmappable(c.in, UrlCharset::Utf8, c.cp); break;
      case Page::Md5: got = Md5PageUnmappable(c.in, c.cp); break;
      case Page::Base64: got = Base64PageUnmappable(c.in, c.cp); break;
    }
    EXPECT_EQ(got, c.want) << "page " << static_cast<int>(c.page) << ", \""
                           << Utf16ToUtf8(c.in) << "\", code page " << c.cp;
  }
}

constexpr CodePage kCodePages[] = {874,  932,  936,  949,  950,  1250, 1251, 1252,
                                   1253, 1254, 1255, 1256, 1257, 1258, 65001};

// The count from the bytes against CountUnmappable, for every unit of the
// basic plane (lone surrogates too) and pairs across the other planes, in
// every code page: a character the code page lacks, and only such a
// character, becomes one '?' that was not a '?'.
TEST(PagesTest, LackedCharactersCountsEveryCharacterAsCountUnmappable) {
  for (const CodePage cp : kCodePages) {
    std::size_t wrong = 0;
    for (char32_t c = 0; c < 0x110000; c += c < 0x10000 ? 1 : 61) {
      const std::u16string one =
          c < 0x10000 ? std::u16string(1, static_cast<char16_t>(c))
                      : Utf8ToUtf16(Utf16ToUtf8(std::u16string{
                            static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
                            static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))}));
      const std::size_t got = LackedCharacters(
          one, false, CountQuestionMarks(TextToAnsi(one, cp)), cp);
      const std::size_t want = CountUnmappable(one, cp);
      if (got != want && ++wrong <= 5) {
        ADD_FAILURE() << "LackedCharacters(U+" << std::hex
                      << static_cast<unsigned>(c) << std::dec << ") = " << got
                      << ", want " << want << " (CountUnmappable), code page "
                      << cp;
      }
    }
    EXPECT_EQ(wrong, 0u) << "code page " << cp;
  }
}

TEST(PagesTest, CountQuestionMarksAsCounted) {
  std::mt19937 random(7);
  // Lengths about the 16-byte blocks and the 255-block batches.
  for (const std::size_t size : {0u, 1u, 15u, 16u, 17u, 4079u, 4080u, 4081u,
                                 9000u, 70000u}) {
    std::string bytes(size, 'a');
    for (char& c : bytes) {
      c = "?a\xBF\x3F\x7F"[random() % 5];
    }
    EXPECT_EQ(CountQuestionMarks(bytes),
              static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '?')))
        << size << " bytes";
  }
}

// Pieces of the random texts: ASCII, '?', Latin, CJK, pairs, lone
// surrogates, U+0000, URL and base64 forms.
constexpr std::u16string_view kPieces[] = {
    u"a",      u"?",      u"??",     u"é",      u"€",     u"中文",
    u"\U0001F600",       u"\xD800", u"\xDC00", u"%3F",    u"%E9",
    u"%zz",    u"+",      u"QUJD",   u"\r\n",   u"\u00A0", u"\uFF1F",
    u"\u30FB", u"%00",    u" ",      {u"\0", 1}, u"abcdefgh?"};

std::u16string Join(const std::vector<std::u16string>& pieces) {
  std::u16string text;
  for (const std::u16string& piece : pieces) text += piece;
  return text;
}

// The counted page functions against the page function and its separate
// count, on seeded random texts (QUORVANE_SEED) in every code page; a
// failing text is cut down to the fewest pieces that still fail.
TEST(PagesTest, CountedPagesAsTheirTwoWalks) {
  const char* seed_text = std::getenv("QUORVANE_SEED");
  const unsigned seed =
      seed_text != nullptr ? static_cast<unsigned>(std::atoi(seed_text)) : 42;
  std::mt19937 random(seed);
  // "" when the page agrees with its two walks on `text`, else what differs.
  const auto differs = [](const std::u16string& text, CodePage cp) {
    std::string why;
    const auto check = [&](const char* page, const CountedText& got,
                           const Text& text_want, std::size_t count_want) {
      if (why.empty() && (got.text != text_want || got.unmappable != count_want)) {
        why = std::string(page) + " counted " + std::to_string(got.unmappable) +
              ", want " + std::to_string(count_want) +
              (got.text != text_want ? ", and its text differs" : "");
      }
    };
    for (const UrlMode mode : {UrlMode::Encode, UrlMode::Decode}) {
      for (const UrlCharset charset : {UrlCharset::Ansi, UrlCharset::Utf8}) {
        check(mode == UrlMode::Encode ? "url-encode" : "url-decode",
              ConvertUrlPageCounted(text, mode, charset, cp),
              ConvertUrlPage(text, mode, charset, cp),
              UrlPageUnmappable(text, charset, cp));
      }
    }
    check("md5", ConvertMd5PageCounted(text, cp), ConvertMd5Page(text, cp),
          Md5PageUnmappable(text, cp));
    for (const Base64Mode mode : {Base64Mode::Encode, Base64Mode::Decode}) {
      check(mode == Base64Mode::Encode ? "base64-encode" : "base64-decode",
            ConvertBase64PageCounted(text, mode, cp),
            ConvertBase64Page(text, mode, cp), Base64PageUnmappable(text, cp));
    }
    return why;
  };
  for (int round = 0; round < 300; ++round) {
    const CodePage cp = kCodePages[random() % std::size(kCodePages)];
    // Now and then long enough for whole blocks of the counts.
    std::vector<std::u16string> pieces(random() % (round % 4 == 0 ? 400 : 40));
    for (std::u16string& piece : pieces) {
      piece = std::u16string(kPieces[random() % std::size(kPieces)]);
    }
    std::string why = differs(Join(pieces), cp);
    if (why.empty()) continue;
    for (std::size_t i = 0; i < pieces.size();) {
      std::vector<std::u16string> fewer = pieces;
      fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i));
      if (std::string still = differs(Join(fewer), cp); !still.empty()) {
        pieces = std::move(fewer);
        why = still;
      } else {
        ++i;
      }
    }
    FAIL() << "seed " << seed << " (QUORVANE_SEED), code page " << cp << ", \""
           << Utf16ToUtf8(Join(pieces)) << "\": " << why;
  }
}

TEST(PagesTest, UnmappableNote) {
  const struct {
    std::size_t count;
    CodePage cp;
    std::u16string want;
  } cases[] = {
      {0, 1252, u""},  // nothing at all when every character fits
      {1, 1252, u"1 character is not in code page 1252 and became ?"},
      {2, 1252, u"2 characters are not in code page 1252 and became ?"},
      {1234567, 936, u"1234567 characters are not in code page 936 and became ?"},
      {1, 65001, u"1 character is not in code page 65001 and became U+FFFD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UnmappableNote(c.count, c.cp), c.want)
        << "UnmappableNote(" << c.count << ", " << c.cp << ") = \""
        << Utf16ToUtf8(UnmappableNote(c.count, c.cp)) << "\"";
  }
  EXPECT_EQ(CodePageTag(1252), u" (code page 1252)");
  EXPECT_EQ(CodePageTag(65001), u" (code page 65001)");
}

}  // namespace
}  // namespace quorvane
