#include "quorvane/codepage.h"
#include "quorvane/utf8.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <stdexcept>

namespace quorvane {
namespace {

TEST(CodePageTest, AnsiCodePageForLocale) {
  // The ANSI code pages Windows gives these system locales.
  const struct {
    const char* locale;
    CodePage want;
  } cases[] = {
      {"zh_CN.UTF-8", 936}, {"zh_SG", 936},         {"zh", 936},
      {"zh_TW.Big5", 950},  {"zh_HK.UTF-8", 950},   {"zh_MO", 950},
      {"ja_JP.UTF-8", 932}, {"ko_KR.EUC-KR", 949},  {"th_TH", 874},
      {"ru_RU.UTF-8", 1251}, {"uk_UA", 1251},       {"sr_RS", 1251},
      {"sr_RS@latin", 1250}, {"pl_PL", 1250},       {"cs_CZ", 1250},
      {"hu_HU", 1250},      {"el_GR", 1253},        {"tr_TR", 1254},
      {"az_AZ", 1254},      {"az_AZ@cyrillic", 1251},
      {"uz_UZ", 1254},      {"uz_UZ.UTF-8@cyrillic", 1251},
      {"sr_RS.UTF-8@latin", 1250}, {"he_IL", 1255},        {"ar_EG", 1256},
      {"fa_IR", 1256},      {"ur_PK", 1256},        {"et_EE", 1257},
      {"lv_LV", 1257},      {"lt_LT", 1257},        {"vi_VN", 1258},
      {"en_US.UTF-8", 1252}, {"de_DE@euro", 1252},  {"C", 1252},
      {"C.UTF-8", 1252},    {"POSIX", 1252},        {"", 1252},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnsiCodePageForLocale(c.locale), c.want)
        << "AnsiCodePageForLocale(\"" << c.locale << "\")";
  }
}

TEST(CodePageTest, EnvironmentOrderIsLcAllThenLcCtypeThenLang) {
  const struct {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    CodePage want;
  } cases[] = {
      {"ja_JP.UTF-8", "ru_RU", "zh_CN", 932},
      {"", "ru_RU", "zh_CN", 1251},  // empty counts as unset
      {nullptr, nullptr, "zh_CN.GBK", 936},
      {nullptr, nullptr, nullptr, 1252},
  };
  auto set = [](const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  };
  for (const auto& c : cases) {
    set("LC_ALL", c.lc_all);
    set("LC_CTYPE", c.lc_ctype);
    set("LANG", c.lang);
    EXPECT_EQ(AnsiCodePageFromEnvironment(), c.want)
        << "LC_ALL=" << (c.lc_all ? c.lc_all : "(unset)")
        << " LANG=" << (c.lang ? c.lang : "(unset)");
  }
}

TEST(CodePageTest, TextToAnsiAndBack) {
  const struct {
    CodePage cp;
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {936, u"中文", "\xD6\xD0\xCE\xC4"},
      {936, u"à", "\xA8\xA4"},
      {950, u"中文", "\xA4\xA4\xA4\xE5"},
      {932, u"日本", "\x93\xFA\x96\x7B"},
      {949, u"한", "\xC7\xD1"},
      {1251, u"Жж", "\xC6\xE6"},
      {1252, u"é€", "\xE9\x80"},
      {1252, u"line\r\nbreak", "line\r\nbreak"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextToAnsi(c.text, c.cp), c.bytes) << "code page " << c.cp;
    EXPECT_EQ(AnsiToText(c.bytes, c.cp), c.text) << "code page " << c.cp;
  }
}

TEST(CodePageTest, CharacterTheCodePageLacksBecomesQuestionMark) {
  EXPECT_EQ(TextToAnsi(u"a中b", 1252), "a?b");
  EXPECT_EQ(TextToAnsi(u"ก", 936), "?");
  EXPECT_EQ(TextToAnsi(u"\xD800x", 936), "?x");  // lone surrogate
  // Default-ignorable characters too, not dropped (found by fuzzing).
  EXPECT_EQ(TextToAnsi(u"a\uFFF1b\u200B", 1252), "a?b?");
  EXPECT_EQ(TextToAnsi(u"\uFFF1", 950), "?");
}

TEST(CodePageTest, UndefinedBytesBecomeReplacementCharacter) {
  EXPECT_EQ(AnsiToText("\x81 ", 936), u"\xFFFD ");   // lead byte, bad trail
  EXPECT_EQ(AnsiToText("a\x85\x40", 932), u"a\xFFFD@");  // undefined pair
  EXPECT_EQ(AnsiToText("\xD6", 936), u"\xFFFD");     // lead byte at the end
}

TEST(CodePageTest, AnsiToTextStopsAtFirstZeroByte) {
  EXPECT_EQ(AnsiToText(std::string("ab\0cd", 5), 1252), u"ab");
  EXPECT_EQ(AnsiToText(std::string("\0x", 2), 936), u"");
}

// ASCII runs are copied and only the rest goes through ICU; the bytes must
// be what ICU gives for the whole text. Random mixes of ASCII and
// characters each code page has and lacks. (Bytes to text: a lead byte
// before a byte it makes no character with is read as Windows reads it,
// not as ICU does; CodePageIcuTest holds that to ICU character by
// character.)
TEST(CodePageTest, AsciiRunsConvertAsTheWholeTextWould) {
  const struct {
    CodePage cp;
    const char* icu_name;
  } pages[] = {{936, "windows-936-2000"}, {949, "windows-949-2000"},
               {950, "windows-950-2000"}, {874, "windows-874-2000"},
               {1251, "ibm-5347_P100-1998"}, {1252, "ibm-5348_P100-1997"}};
  const std::u16string pool = u"aZ09 \r\n~\x7F中文한國語Жéก€\xD800\xDC00😀";
  std::mt19937 rng(20261215);
  for (const auto& page : pages) {
    UErrorCode err = U_ZERO_ERROR;
    UConverter* icu = ucnv_open(page.icu_name, &err);
    ASSERT_TRUE(U_SUCCESS(err)) << page.icu_name;
    ucnv_setSubstChars(icu, "?", 1, &err);
    for (int round = 0; round < 300; ++round) {
      std::u16string text(rng() % 12 + 1, u'\0');
      for (char16_t& u : text) u = pool[rng() % pool.size()];
      std::string bytes_want(text.size() * 4 + 1, '\0');
      err = U_ZERO_ERROR;
      bytes_want.resize(ucnv_fromUChars(
          icu, bytes_want.data(), static_cast<int32_t>(bytes_want.size()),
          reinterpret_cast<const UChar*>(text.data()),
          static_cast<int32_t>(text.size()), &err));
      EXPECT_EQ(TextToAnsi(text, page.cp), bytes_want)
          << "TextToAnsi of " << text.size() << " units, code page " << page.cp;
    }
    ucnv_close(icu);
  }
}

TEST(CodePageTest, AsciiIsItselfInShiftJis) {
  // As Windows' 932; ICU's IBM table would swap 0x1A, 0x1C and 0x7F.
  EXPECT_EQ(AnsiToText("\x1A\x1C\x7F\\", 932), u"\x1A\x1C\x7F\\");
  EXPECT_EQ(TextToAnsi(u"\x1A\x1C\x7F\\", 932), "\x1A\x1C\x7F\\");
}

// Where ICU's table is not Windows' table, Windows wins: each row as
// Windows' table has it (932 as Microsoft's table and Python's cp932 have
// it; the bytes 1253, 1255 and 1257 leave undefined as Windows reads them,
// to private-use characters), both ways, and counted as kept.
TEST(CodePageTest, WindowsEntriesWhereIcuDiffers) {
  const struct {
    CodePage cp;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {932, "\x80\xA0\xFD\xFE\xFF", u"\u0080\uF8F0\uF8F1\uF8F2\uF8F3"},
      {932, "a\x80" "b\xA0" "c", u"a\u0080b\uF8F0c"},
      {1253, "\xAA\xD2\xFF", u"\uF8F9\uF8FA\uF8FB"},
      {1255, "\xCA\xD9\xDA\xDB\xDC\xDD\xDE\xDF\xFB\xFC\xFF",
       u"\u05BA\uF88D\uF88E\uF88F\uF890\uF891\uF892\uF893\uF894\uF895\uF896"},
      {1257, "\xA1\xA5", u"\uF8FC\uF8FD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnsiToText(c.bytes, c.cp), c.text)
        << "AnsiToText(" << testing::PrintToString(c.bytes) << ", " << c.cp
        << ")";
    EXPECT_EQ(TextToAnsi(c.text, c.cp), c.bytes)
        << "TextToAnsi(" << testing::PrintToString(c.bytes) << " read back, "
        << c.cp << ")";
    EXPECT_EQ(Utf8ToAnsi(Utf16ToUtf8(c.text), c.cp), c.bytes) << c.cp;
    std::string shown;
    AppendAnsiAsUtf8(c.bytes, c.cp, shown);
    EXPECT_EQ(shown, Utf16ToUtf8(c.text)) << c.cp;
    EXPECT_EQ(CountUnmappable(c.text, c.cp), 0u) << c.cp;
  }
  // IBM's U+00AA in 1253 is not Windows': it is a character 1253 lacks.
  EXPECT_EQ(TextToAnsi(u"\u00AA", 1253), "?");
  EXPECT_EQ(CountUnmappable(u"\u00AA", 1253), 1u);
}

// A lead byte and a byte that makes no character with it: the lead byte
// alone is U+FFFD and the byte is read again, ASCII as itself (ICU had
// taken "@" along in 949, and read 0x1A, 0x1C and 0x7F through IBM's swap
// in 932); the same in all four double-byte code pages.
TEST(CodePageTest, LeadByteBeforeAByteItMakesNoCharacterWith) {
  const struct {
    CodePage cp;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {932, "\x81\x7F", u"\xFFFD\x7F"},
      {932, "\x81\x1A", u"\xFFFD\x1A"},
      {932, "\x81\x1C", u"\xFFFD\x1C"},
      {932, "\x81\x20", u"\xFFFD "},
      {932, "\x85\x40", u"\xFFFD@"},          // a pair 932 leaves undefined
      {932, "\x81\xFD", u"\xFFFD\uF8F1"},     // 0xFD is no trail byte
      {932, "\x88\x80\x82\xA0", u"\xFFFD\u0080\u3042"},
      {936, "\xD6\x0A", u"\xFFFD\n"},
      {936, "\xD6\x7F\xD0", u"\xFFFD\x7F\xFFFD"},
      {936, "\xD6\xFF", u"\xFFFD\uF8F5"},
      {949, "\x81\x40", u"\xFFFD@"},
      {949, "\xC8\x41", u"\xFFFD" "A"},       // 0x41 trails only 0x81-0xC6
      {949, "\x81\x0A", u"\xFFFD\n"},
      {950, "\xA4\x0A", u"\xFFFD\n"},
      {950, "\xA4\x80", u"\xFFFD\u0080"},
      {950, "\xA4\x7F", u"\xFFFD\x7F"},
      {950, "\xA4", u"\xFFFD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnsiToText(c.bytes, c.cp), c.text)
        << "AnsiToText(" << testing::PrintToString(c.bytes) << ", " << c.cp
        << ")";
    std::string shown;
    AppendAnsiAsUtf8(c.bytes, c.cp, shown);
    EXPECT_EQ(shown, Utf16ToUtf8(c.text))
        << "AppendAnsiAsUtf8(" << testing::PrintToString(c.bytes) << ", "
        << c.cp << ")";
  }
}

// Bytes that arrive in pieces: converting up to AnsiWholePrefix and then
// the rest gives the whole's text, at every cut of random mixes of lead
// bytes, trail bytes and ASCII in the double-byte code pages.
TEST(CodePageTest, AnsiWholePrefixCutsWhereTheWholeWould) {
  std::mt19937 rng(1218);
  for (const CodePage cp : {932u, 936u, 949u, 950u}) {
    for (int round = 0; round < 300; ++round) {
      std::string bytes(rng() % 12 + 1, '\0');
      for (char& b : bytes) {
        switch (rng() % 3) {
          case 0: b = static_cast<char>(1 + rng() % 0x7F); break;
          case 1: b = static_cast<char>(0x81 + rng() % 0x1F); break;
          default: b = static_cast<char>(0x80 + rng() % 0x80); break;
        }
      }
      const std::u16string whole = AnsiToText(bytes, cp);
      for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        const std::size_t p =
            AnsiWholePrefix(std::string_view(bytes).substr(0, cut), cp);
        ASSERT_LE(cut - p, 1u);
        const std::u16string got = AnsiToText(bytes.substr(0, p), cp) +
                                   AnsiToText(bytes.substr(p), cp);
        if (got != whole) {
          ADD_FAILURE() << "AnsiWholePrefix(" << testing::PrintToString(
                               bytes.substr(0, cut))
                        << ", " << cp << ") = " << p
                        << ": the two parts read differently from the whole "
                        << testing::PrintToString(bytes);
          return;
        }
      }
    }
  }
}

TEST(CodePageTest, UnsupportedCodePageThrows) {
  // 65000 is UTF-7, which no system locale has and the user cannot choose.
  EXPECT_FALSE(IsSupportedCodePage(65000));
  EXPECT_THROW((void)TextToAnsi(u"a", 65000), std::invalid_argument);
  EXPECT_THROW((void)AnsiToText("a", 7), std::invalid_argument);
  EXPECT_THROW((void)CountUnmappable(u"a", 65000), std::invalid_argument);
}

// 65001 is UTF-8 (RFC 3629), as Windows' CP_UTF8 converts it.
TEST(CodePageTest, Utf8CodePage) {
  EXPECT_TRUE(IsSupportedCodePage(65001));
  const struct {
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {u"中文 café", "\xE4\xB8\xAD\xE6\x96\x87 caf\xC3\xA9"},
      {u"😀", "\xF0\x9F\x98\x80"},
      {u"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextToAnsi(c.text, 65001), c.bytes);
    EXPECT_EQ(AnsiToText(c.bytes, 65001), c.text);
    std::string shown = "kept";
    AppendAnsiAsUtf8(c.bytes, 65001, shown);
    EXPECT_EQ(shown, "kept" + c.bytes);
  }
  EXPECT_EQ(TextToAnsi(u"a\xD800" u"b", 65001), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(AnsiToText("a\xC3(\0b", 65001), u"a\xFFFD(");
  // Ill-formed bytes are shown as their text is: each subpart U+FFFD.
  std::string shown;
  AppendAnsiAsUtf8("a\xC3(\xED\xA0\x80\0b", 65001, shown);
  EXPECT_EQ(shown, "a\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(CodePageLabel(65001), "Code page 65001 (UTF-8)");
}

TEST(CodePageTest, CountUnmappable) {
  const struct {
    CodePage cp;
    std::u16string text;
    std::size_t want;
  } cases[] = {
      {1252, u"", 0},
      {1252, u"plain ASCII ?", 0},
      {1252, u"café €", 0},
      {1252, u"中文", 2},               // the issue's "??"
      {1252, u"中文 café", 2},
      {1252, u"😀", 1},                 // a pair is one character
      {1252, u"a\xD800" u"b\xDC00", 2},  // lone surrogates
      {1252, u"a\uFFF1b\u200B", 2},    // default-ignorables too
      {936, u"中文", 0},
      {936, u"ก日本", 1},
      {936, u"😀", 1},
      {932, u"日本ｶ", 0},
      {932, u"中文한", 1},
      {949, u"한국어", 0},
      {950, u"中文", 0},
      {1251, u"Жж é", 1},
      {874, u"กข", 0},
      {65001, u"中文 café 😀", 0},
      {65001, u"\xD800x\xDFFF", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CountUnmappable(c.text, c.cp), c.want)
        << "CountUnmappable(\"" << Utf16ToUtf8(c.text) << "\", " << c.cp
        << ")";
    if (c.cp == 65001) continue;
    // The want agrees with the '?' TextToAnsi writes beyond those typed.
    const ByteString bytes = TextToAnsi(c.text, c.cp);
    const auto typed = std::count(c.text.begin(), c.text.end(), u'?');
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '?') - typed,
              static_cast<long>(c.want))
        << "TextToAnsi(\"" << Utf16ToUtf8(c.text) << "\", " << c.cp << ")";
  }
}

// Every code page, every BMP character and a sample beyond it: the count
// is exactly the number of '?' TextToAnsi writes for them.
TEST(CodePageTest, CountUnmappableAgreesWithTextToAnsi) {
  std::u16string all;
  for (char32_t u = 0x80; u < 0x10000; ++u) {
    if (u != 0xFFFE && (u < 0xD800 || u > 0xDFFF)) all += static_cast<char16_t>(u);
  }
  all += u"😀𠀀\xD800\xDC00\xDBFF\xDFFF";  // pairs, incl. U+20000 (CJK Ext. B)
  for (const CodePage cp : {874u, 932u, 936u, 949u, 950u, 1250u, 1251u, 1252u,
                            1253u, 1254u, 1255u, 1256u, 1257u, 1258u}) {
    const ByteString bytes = TextToAnsi(all, cp);
    const auto replaced = std::count(bytes.begin(), bytes.end(), '?');
    EXPECT_EQ(CountUnmappable(all, cp), static_cast<std::size_t>(replaced))
        << "code page " << cp;
  }
}

TEST(CodePageTest, Label) {
  EXPECT_EQ(CodePageLabel(936), "Code page 936 (GBK)");
  EXPECT_EQ(CodePageLabel(1252), "Code page 1252 (Western)");
}

TEST(CodePageTest, UpToNul) {
  EXPECT_EQ(UpToNul(std::u16string(u"a\0b", 3)), u"a");
  EXPECT_EQ(UpToNul(u"abc"), u"abc");
}

}  // namespace
}  // namespace quorvane
