// The Url page's conversion as the window and quorvane-cli run it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "quorvane/urlcode.h"
#include "quorvane/utf8.h"
#include "urlpage.h"

#include "constants.h"
#include "piece_edge_texts.h"

namespace quorvane {
namespace {

TEST(UrlPageTest, ConvertUrlPage) {
  using enum UrlMode;
  using enum UrlCharset;
  const struct {
    std::u16string in;
    UrlMode mode;
    UrlCharset charset;
    std::u16string want;
  } cases[] = {
      {u"", Encode, Ansi, u""},
      {u"", Encode, Utf8, u""},
      {u"", Decode, Ansi, u""},
      {u"", Decode, Utf8, u""},
      {u"中文", Encode, Ansi, u"%D6%D0%CE%C4"},
      {u"中文", Encode, Utf8, u"%E4%B8%AD%E6%96%87"},
      {u"%D6%D0%CE%C4", Decode, Ansi, u"中文"},
      {u"%E4%B8%AD%E6%96%87", Decode, Utf8, u"中文"},
      {u"à", Encode, Utf8, u"%C3%A0"},
      {u"%C3%A9x", Decode, Utf8, u"éx"},
      {u"%F0%9F%98%80", Decode, Utf8, u"😀"},
      {u"%E0%83%A0", Decode, Utf8, u"\xFFFD\xFFFD\xFFFD"},
      {u"中%20文+", Decode, Utf8, u"中 文 "},  // typed text is its UTF-8
      {u"中%20文+", Decode, Ansi, u"中 文 "},
      {u"😀", Encode, Utf8, u"%F0%9F%98%80"},
      {u"😀", Encode, Ansi, u"%3F"},           // GBK lacks it
      {u"%81", Decode, Ansi, u"\xFFFD"},       // a lead byte alone
      {u"a%00b", Decode, Ansi, u"a"},          // the shown text ends at NUL
      {u"a%00b", Decode, Utf8, u"a"},
      {u"x\r\ny\t", Encode, Utf8, u"x%0D%0Ay%09"},
      {u"x%0D%0Ay", Decode, Utf8, u"x\r\ny"},
      {u"Hello, World!", Encode, Ansi, u"Hello%2C+World%21"},
      {u"100%", Decode, Utf8, u"100%"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConvertUrlPage(c.in, c.mode, c.charset, kGbk), c.want)
        << "ConvertUrlPage(\"" << Utf16ToUtf8(c.in) << "\", "
        << (c.mode == Encode ? "Encode" : "Decode") << ", "
        << (c.charset == Ansi ? "Ansi" : "Utf8") << ") = \""
        << Utf16ToUtf8(ConvertUrlPage(c.in, c.mode, c.charset, kGbk)) << "\"";
  }
}

// Long inputs are encoded a piece at a time; the result must be the
// encoding of the whole input's bytes, whatever falls on a piece's edge:
// surrogate pairs, a lone surrogate, double-byte characters, a late U+0000.
TEST(UrlPageTest, EncodeLongInputAsWhole) {
  // 8 units: the shifts put each of them on any power-of-two edge.
  const std::u16string pattern = u"中😀a é\xD800ｶ";
  for (const CodePage cp : {936, 932, 949, 1252}) {
    for (const UrlCharset charset : {UrlCharset::Ansi, UrlCharset::Utf8}) {
      for (std::size_t shift = 0; shift < pattern.size(); ++shift) {
        std::u16string in(shift + 1, u'x');
        while (in.size() < 70000) in += pattern;
        if (shift == 0) in[50001] = u'\0';
        const ByteString bytes = charset == UrlCharset::Ansi
                                     ? TextToAnsi(in, cp)
                                     : Utf16ToUtf8(in);
        const ByteString want =
            UrlCode::UrlEncode(std::string_view(bytes).substr(
                0, bytes.find('\0')));
        const Text got = ConvertUrlPage(in, UrlMode::Encode, charset, cp);
        ASSERT_EQ(Utf16ToUtf8(got), want)
            << "cp " << cp << (charset == UrlCharset::Ansi ? " ANSI" : " UTF-8")
            << ", shift " << shift;
      }
    }
  }
}

// The ANSI encoder sizes its text from the input's units and converts the
// input once: on seeded random texts (QUORVANE_SEED) thick with characters
// the code page lacks, surrogate halves and pairs, line breaks and
// double-byte characters whose second byte is a letter, a few units either
// side of the encoder's 16 K pieces, the page (text and count) must be the
// whole input's bytes encoded at once; a failure is shrunk to a short text.
TEST(UrlPageTest, AnsiEncodeSizedFromUnitsAsWholeBytes) {
  constexpr CodePage kPages[] = {874,  932,  936,  949,  950,  1250, 1251,
                                 1252, 1253, 1254, 1255, 1256, 1257, 1258};
  const std::u16string units[] = {
      u"a",      u"Z",      u" ",      u"?",      u"-",      u"\r\n",
      u"\n",     u"\r",     u"é",      u"ß",      u"€",      u"Ж",
      u"中",     u"文",     u"乐",     u"ｶ",      u"한",     u"ก",
      u"\xD83D", u"\xDE00", u"😀",     u"\xDBFF", u"\xDC00", u"\U00020000",
      u"\x0100", u"\x2603", u"\xFFFD", u"\x7F",   u"%",      u"+"};
  // "" when the page gives the whole bytes' encoding, else what differs.
  const auto differs = [](const std::u16string& in, CodePage cp) {
    const ByteString bytes = TextToAnsi(in, cp);
    const std::string_view cut =
        std::string_view(bytes).substr(0, bytes.find('\0'));
    const std::optional<std::size_t> size = AnsiUrlEncodedSize(in, cp);
    if (size && *size != UrlCode::UrlEncodedSize(cut)) {
      return "sized " + std::to_string(*size) + ", want " +
             std::to_string(UrlCode::UrlEncodedSize(cut));
    }
    const CountedText got =
        ConvertUrlPageCounted(in, UrlMode::Encode, UrlCharset::Ansi, cp);
    if (Utf16ToUtf8(got.text) != UrlCode::UrlEncode(cut)) {
      return std::string("its text differs");
    }
    const std::size_t lacked = UrlPageUnmappable(in, UrlCharset::Ansi, cp);
    if (got.unmappable != lacked) {
      return "counted " + std::to_string(got.unmappable) + ", want " +
             std::to_string(lacked);
    }
    return std::string();
  };
  // The route under test is the one the window takes in these.
  for (const CodePage cp : {1252, 936}) {
    ASSERT_TRUE(AnsiUrlEncodedSize(u"中é\xD800😀 a", cp).has_value()) << cp;
  }
  ExpectPiecesAsTheWhole(kPages, units, differs);
}

TEST(UrlPageTest, ModeItems) {
  EXPECT_EQ(UrlModeFromIndex(0), UrlMode::Encode);
  EXPECT_EQ(UrlModeFromIndex(1), UrlMode::Decode);
  EXPECT_EQ(UrlModeFromIndex(-1), std::nullopt);
  EXPECT_EQ(UrlModeFromIndex(2), std::nullopt);
  EXPECT_EQ(UrlCharsetFromIndex(0), UrlCharset::Ansi);
  EXPECT_EQ(UrlCharsetFromIndex(1), UrlCharset::Utf8);
  EXPECT_EQ(UrlCharsetFromIndex(-1), UrlCharset::Utf8);
}

}  // namespace
}  // namespace quorvane
