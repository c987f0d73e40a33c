// What the pages that convert through the code page report as lost, and
// the note that tells the user.
#include <gtest/gtest.h>

#include "base64page.h"
#include "codepagenote.h"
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
