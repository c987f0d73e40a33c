// The code-page conversions against ICU called directly: every character,
// every byte and byte pair, in each supported code page. The conversions look
// characters up in tables built from ICU; these tests hold them to what ICU
// itself gives, with Windows' entries on top where ICU's table is not
// Windows': ASCII is itself, each stretch of other characters goes through
// ICU whole ('?' for a character the code page lacks), each byte is read as
// ICU reads it alone (U+FFFD for bytes the code page does not define), and a
// lead byte takes the byte after it along only when ICU reads the two as
// one character.
#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/uset.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "icu_oracle.h"
#include "quorvane/codepage.h"
#include "quorvane/utf8.h"

namespace quorvane {
namespace {

using namespace std::string_view_literals;

struct Page {
  CodePage cp;
  const char* icu_name;
  // Lead bytes of a double-byte code page, as Windows' tables have them.
  unsigned char lo1 = 1, hi1 = 0, lo2 = 1, hi2 = 0;
  bool IsLead(unsigned char b) const {
    return (b >= lo1 && b <= hi1) || (b >= lo2 && b <= hi2);
  }
  bool DoubleByte() const { return lo1 <= hi1; }
};

constexpr Page kPages[] = {
    {874, "windows-874-2000"},
    {932, "ibm-943_P15A-2003", 0x81, 0x9F, 0xE0, 0xFC},
    {936, "windows-936-2000", 0x81, 0xFE},
    {949, "windows-949-2000", 0x81, 0xFE},
    {950, "windows-950-2000", 0x81, 0xFE},
    {1250, "ibm-5346_P100-1998"},
    {1251, "ibm-5347_P100-1998"},
    {1252, "ibm-5348_P100-1997"},
    {1253, "ibm-5349_P100-1998"},
    {1254, "ibm-5350_P100-1998"},
    {1255, "ibm-9447_P100-2002"},
    {1256, "ibm-9448_X100-2005"},
    {1257, "ibm-9449_P100-2002"},
    {1258, "ibm-5354_P100-1998"},
};

void WriteQuestionMark(const void*, UConverterFromUnicodeArgs* args,
                       const UChar*, int32_t, UChar32,
                       UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;
  *err = U_ZERO_ERROR;
  ucnv_cbFromUWriteBytes(args, "?", 1, 0, err);
}

void WriteReplacement(const void*, UConverterToUnicodeArgs* args, const char*,
                      int32_t, UConverterCallbackReason reason,
                      UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;
  *err = U_ZERO_ERROR;
  static constexpr UChar kReplacement = 0xFFFD;
  ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, err);
}

struct WindowsEntry {
  CodePage cp;
  unsigned char byte;
  char16_t unit;
};

// Windows' round-trip entries where ICU's table is not Windows': 932 as
// Microsoft's table (and Python's cp932) has it; in 1253, 1255 and 1257 the
// bytes Microsoft's table leaves undefined, which Windows reads as
// private-use characters (1255's 0xCA as U+05BA).
constexpr WindowsEntry kWindowsEntries[] = {
    {932, 0x80, 0x0080},  {932, 0xA0, 0xF8F0},  {932, 0xFD, 0xF8F1},
    {932, 0xFE, 0xF8F2},  {932, 0xFF, 0xF8F3},  {1253, 0xAA, 0xF8F9},
    {1253, 0xD2, 0xF8FA}, {1253, 0xFF, 0xF8FB}, {1255, 0xCA, 0x05BA},
    {1255, 0xD9, 0xF88D}, {1255, 0xDA, 0xF88E}, {1255, 0xDB, 0xF88F},
    {1255, 0xDC, 0xF890}, {1255, 0xDD, 0xF891}, {1255, 0xDE, 0xF892},
    {1255, 0xDF, 0xF893}, {1255, 0xFB, 0xF894}, {1255, 0xFC, 0xF895},
    {1255, 0xFF, 0xF896}, {1257, 0xA1, 0xF8FC}, {1257, 0xA5, 0xF8FD},
};

// ICU's converter for one code page, with Windows' entries on top, giving
// what the conversions must give.
class Oracle {
 public:
  explicit Oracle(const Page& page) : page_(page) {
    UErrorCode err = U_ZERO_ERROR;
    c_ = ucnv_open(page.icu_name, &err);
    ucnv_setFromUCallBack(c_, WriteQuestionMark, nullptr, nullptr, nullptr,
                          &err);
    ucnv_setToUCallBack(c_, WriteReplacement, nullptr, nullptr, nullptr, &err);
    ok_ = U_SUCCESS(err);
  }
  ~Oracle() { ucnv_close(c_); }
  Oracle(const Oracle&) = delete;
  Oracle& operator=(const Oracle&) = delete;

  bool ok() const { return ok_; }

  // Text to bytes: ASCII units themselves, a character of Windows' entries
  // its byte, each run of the rest through ICU, where a byte of Windows'
  // entries ICU gives another character becomes '?'.
  std::string Bytes(std::u16string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
      if (text[i] < 0x80) {
        out += static_cast<char>(text[i++]);
        continue;
      }
      if (const WindowsEntry* e = EntryForUnit(text[i])) {
        out += static_cast<char>(e->byte);
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < text.size() && text[j] >= 0x80 && !EntryForUnit(text[j])) ++j;
      std::string piece(4 * (j - i) + 4, '\0');
      UErrorCode err = U_ZERO_ERROR;
      piece.resize(static_cast<std::size_t>(ucnv_fromUChars(
          c_, piece.data(), static_cast<int32_t>(piece.size()),
          reinterpret_cast<const UChar*>(text.data() + i),
          static_cast<int32_t>(j - i), &err)));
      EXPECT_TRUE(U_SUCCESS(err)) << u_errorName(err);
      if (!page_.DoubleByte()) {
        for (char& b : piece) {
          if (EntryForByte(static_cast<unsigned char>(b))) b = '?';
        }
      }
      out += piece;
      i = j;
    }
    return out;
  }

  // Bytes to text as Windows reads them: ASCII bytes themselves; a lead
  // byte and the byte after it one character where ICU reads the two as one
  // it defines, else the lead byte alone U+FFFD (at the end too) and the
  // next byte read afresh; any other byte its Windows entry, or as ICU
  // reads it alone.
  std::u16string Text(std::string_view bytes) {
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
      if (p[i] < 0x80) {
        out += static_cast<char16_t>(p[i++]);
      } else if (page_.IsLead(p[i])) {
        const std::u16string pair =
            i + 1 < n ? Icu(bytes.substr(i, 2)) : std::u16string(u"\xFFFD");
        const bool defined = pair.size() == 1 && pair[0] != 0xFFFD;
        out += defined ? pair : u"\xFFFD";
        i += defined ? 2 : 1;
      } else if (const WindowsEntry* e = EntryForByte(p[i])) {
        out += e->unit;
        ++i;
      } else {
        out += Icu(bytes.substr(i++, 1));
      }
    }
    return out;
  }

  // The characters beyond the BMP ICU's table for the code page names.
  std::vector<char32_t> Astral() {
    std::vector<char32_t> found;
    USet* set = uset_openEmpty();
    UErrorCode err = U_ZERO_ERROR;
    ucnv_getUnicodeSet(c_, set, UCNV_ROUNDTRIP_AND_FALLBACK_SET, &err);
    for (int32_t r = 0; U_SUCCESS(err) && r < uset_getItemCount(set); ++r) {
      UChar32 first = 0, last = 0;
      UErrorCode item_err = U_ZERO_ERROR;
      if (uset_getItem(set, r, &first, &last, nullptr, 0, &item_err) != 0) {
        continue;
      }
      for (UChar32 s = std::max<UChar32>(first, 0x10000); s <= last; ++s) {
        found.push_back(static_cast<char32_t>(s));
      }
    }
    uset_close(set);
    return found;
  }

 private:
  std::u16string Icu(std::string_view bytes) {
    std::u16string out(2 * bytes.size() + 2, u'\0');
    UErrorCode err = U_ZERO_ERROR;
    out.resize(static_cast<std::size_t>(ucnv_toUChars(
        c_, reinterpret_cast<UChar*>(out.data()),
        static_cast<int32_t>(out.size()), bytes.data(),
        static_cast<int32_t>(bytes.size()), &err)));
    EXPECT_TRUE(U_SUCCESS(err)) << u_errorName(err);
    return out;
  }
  const WindowsEntry* EntryForUnit(char16_t u) const {
    for (const WindowsEntry& e : kWindowsEntries) {
      if (e.cp == page_.cp && e.unit == u) return &e;
    }
    return nullptr;
  }
  const WindowsEntry* EntryForByte(unsigned char b) const {
    for (const WindowsEntry& e : kWindowsEntries) {
      if (e.cp == page_.cp && e.byte == b) return &e;
    }
    return nullptr;
  }

  const Page& page_;
  UConverter* c_ = nullptr;
  bool ok_ = false;
};

using oracle::Hex;

// Stops a page's checks after a few differences rather than flooding.
class Mismatches {
 public:
  explicit Mismatches(CodePage cp) : cp_(cp) {}
  bool Full() const { return count_ >= 8; }
  void Bytes(std::u16string_view text, std::string_view got,
             std::string_view want) {
    ++count_;
    ADD_FAILURE() << "TextToAnsi(units " << Hex(text) << ", " << cp_
                  << ") = " << Hex(got) << ", want " << Hex(want);
  }
  void Text(std::string_view bytes, std::u16string_view got,
            std::u16string_view want) {
    ++count_;
    ADD_FAILURE() << "AnsiToText(bytes " << Hex(bytes) << ", " << cp_
                  << ") = " << Hex(got) << ", want " << Hex(want);
  }

 private:
  CodePage cp_;
  int count_ = 0;
};

// Every BMP unit alone (lone surrogates included), and after and before
// ASCII; surrogate pairs for every character ICU's table names beyond the
// BMP and a sample of others, whole, split and reversed.
TEST(CodePageIcuTest, EveryCharacterToBytes) {
  for (const Page& page : kPages) {
    Oracle icu(page);
    ASSERT_TRUE(icu.ok()) << page.icu_name;
    Mismatches bad(page.cp);
    std::vector<std::u16string> cases;
    for (char32_t u = 0; u < 0x10000; ++u) {
      const auto unit = static_cast<char16_t>(u);
      cases.push_back(std::u16string(1, unit));
      if (u % 7 == 0) cases.push_back(u"a" + std::u16string(1, unit) + u"b");
    }
    std::vector<char32_t> astral = icu.Astral();
    for (char32_t s : {0x10000, 0x1F600, 0x20000, 0x2A6D6, 0x2F800, 0xE0001,
                       0xF0000, 0x10FFFF}) {
      astral.push_back(s);
    }
    for (char32_t s : astral) {
      const char16_t hi = static_cast<char16_t>(0xD7C0 + (s >> 10));
      const char16_t lo = static_cast<char16_t>(0xDC00 + (s & 0x3FF));
      for (std::u16string text : {std::u16string{hi, lo},
                                  std::u16string{hi, lo, u'\u00E9', hi, lo},
                                  std::u16string{lo, hi}, std::u16string{hi},
                                  std::u16string{hi, u'x', lo},
                                  std::u16string{u'\u00E9', hi, hi, lo}}) {
        cases.push_back(text);
      }
    }
    for (const std::u16string& text : cases) {
      const std::string want = icu.Bytes(text);
      const std::string got = TextToAnsi(text, page.cp);
      if (got != want) bad.Bytes(text, got, want);
      if (bad.Full()) break;
    }
  }
}

// Every byte and, in the double-byte code pages, every pair starting with a
// byte from 0x80 on: alone (so at the end of the input), followed by an
// ASCII byte, and followed by a byte that takes a trail byte along.
TEST(CodePageIcuTest, EveryByteAndPairToText) {
  for (const Page& page : kPages) {
    Oracle icu(page);
    ASSERT_TRUE(icu.ok()) << page.icu_name;
    Mismatches bad(page.cp);
    auto check = [&](std::string_view bytes) {
      for (std::string_view tail : {"", "A", "\x40", "\xA4\xA4", "\x7F"}) {
        const std::string input = std::string(bytes) + std::string(tail);
        // AnsiToText reads up to a zero byte, as a C string would.
        const std::u16string want = icu.Text(input.substr(0, input.find('\0')));
        const std::u16string got = AnsiToText(input, page.cp);
        if (got != want) bad.Text(input, got, want);
      }
    };
    for (unsigned b = 0; b < 0x100 && !bad.Full(); ++b) {
      check(std::string(1, static_cast<char>(b)));
      check("a" + std::string(1, static_cast<char>(b)));
    }
    if (!page.DoubleByte()) continue;
    for (unsigned lead = 0x80; lead < 0x100 && !bad.Full(); ++lead) {
      for (unsigned next = 0; next < 0x100; ++next) {
        check(std::string{static_cast<char>(lead), static_cast<char>(next)});
      }
    }
  }
}

// Random mixes of ASCII, characters each code page has and lacks, lead,
// trail and undefined bytes, and surrogates, through the string functions.
TEST(CodePageIcuTest, MixedStrings) {
  const std::u16string pool =
      u"aZ09 \r\n~\x7F\x1A\x1C\u00E9\u00FC\u20AC\u2192\u2713\u00A9\u0416"
      u"\u0E01\u05D0\u0627\u03A9\u0130\u0151\u1EA0\u4E2D\u6587\u65E5\uD55C"
      u"\uFF76\uFFE5\uFFFD\uFFFF\u200B\uE000\xD800\xDC00\xDBFF\xDFFF";
  std::mt19937 rng(20261215);
  for (const Page& page : kPages) {
    Oracle icu(page);
    ASSERT_TRUE(icu.ok()) << page.icu_name;
    for (int round = 0; round < 400; ++round) {
      std::u16string text(rng() % 40 + 1, u'\0');
      for (char16_t& u : text) u = pool[rng() % pool.size()];
      const std::string want = icu.Bytes(text);
      EXPECT_EQ(TextToAnsi(text, page.cp), want)
          << "TextToAnsi(units " << Hex(text) << ", " << page.cp << ")";

      std::string bytes(rng() % 40 + 1, '\0');
      for (char& b : bytes) {
        switch (rng() % 4) {
          case 0: b = static_cast<char>(0x20 + rng() % 0x60); break;
          case 1: b = static_cast<char>(0x81 + rng() % 0x1F); break;
          case 2: b = static_cast<char>(0xA1 + rng() % 0x5E); break;
          default: b = static_cast<char>(0x01 + rng() % 0xFF); break;
        }
      }
      EXPECT_EQ(AnsiToText(bytes, page.cp), icu.Text(bytes))
          << "AnsiToText(bytes " << Hex(bytes) << ", " << page.cp << ")";
    }
  }
}

// UTF-8 straight to a code page's bytes, as the streams read their input:
// ICU's bytes for the text Utf8ToUtf16 (itself held to ICU) reads. Every
// BMP code point and a sample beyond in one run (surrogates too, which read as U+FFFD) at a few
// offsets from a block boundary, every BMP character between ASCII, and
// random mixes with ill-formed sequences and characters the page lacks.
TEST(CodePageIcuTest, Utf8ToAnsi) {
  std::string run;
  std::string spaced;
  // Every BMP code point and every 97th beyond.
  for (char32_t c = 0; c < 0x110000; c += c < 0x10000 ? 1 : 97) {
    const char16_t pair[2] = {static_cast<char16_t>(0xD7C0 + (c >> 10)),
                              static_cast<char16_t>(0xDC00 + (c & 0x3FF))};
    const char16_t unit = static_cast<char16_t>(c);
    // Surrogates as three bytes each, by the bit pattern.
    const std::string bytes =
        c >= 0xD800 && c <= 0xDFFF
            ? std::string{static_cast<char>(0xED),
                          static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                          static_cast<char>(0x80 | (c & 0x3F))}
            : Utf16ToUtf8(c < 0x10000 ? std::u16string_view(&unit, 1)
                                      : std::u16string_view(pair, 2));
    run += bytes;
    if (c < 0x10000) (spaced += bytes) += 'a';
  }
  const std::string pieces[] = {
      "a", "text ", "\r\n", "\xC3\xA9", "\xE2\x82\xAC", "\xE4\xB8\xAD",
      "\xF0\x9F\x98\x80", "\xEF\xBF\xBD", "\xE2\x80\x8B", "\xC5\x91",
      "\xD0\x96", "\xE0\xB8\x81", "\xD7\x90", "\xE4\xB8", "\xF0\x9F\x98",
      "\xC0\xAF", "\xED\xA0\x80", "\x80", "\xFF", "\xF4\x90\x80\x80",
  };
  std::mt19937 rng(1215);
  for (const Page& page : kPages) {
    Oracle icu(page);
    ASSERT_TRUE(icu.ok()) << page.icu_name;
    // `prefix` is ASCII and reads as itself.
    auto check = [&](std::string_view prefix, std::string_view utf8,
                     std::string_view want, std::string_view what) {
      const std::string got = Utf8ToAnsi(std::string(prefix) += utf8, page.cp);
      if (got.substr(0, prefix.size()) == prefix &&
          std::string_view(got).substr(prefix.size()) == want) {
        return true;
      }
      std::size_t k = 0;
      while (k < got.size() && k < prefix.size() + want.size() &&
             got[k] == (std::string(prefix) += want)[k]) {
        ++k;
      }
      ADD_FAILURE() << "Utf8ToAnsi(" << what << ", " << page.cp
                    << ") differs at byte " << k << ": got "
                    << Hex(std::string_view(got).substr(k, 4));
      return false;
    };
    const std::string want_run = icu.Bytes(Utf8ToUtf16(run));
    for (std::size_t offset : {0, 5, 15}) {
      check(std::string(offset, '.'), run, want_run,
            "all code points after " + std::to_string(offset));
    }
    check("", spaced, icu.Bytes(Utf8ToUtf16(spaced)),
          "every BMP character before an 'a'");
    for (int round = 0; round < 2000; ++round) {
      std::string utf8;
      for (int j = rng() % 40; j > 0; --j) utf8 += pieces[rng() % 20];
      if (!check("", utf8, icu.Bytes(Utf8ToUtf16(utf8)), Hex(utf8))) break;
    }
  }
}

// Random UTF-8 of 0-400 bytes from runs that put every kind of byte at
// every place in a 64-byte block: ASCII runs of 0-70 bytes, two- and
// three-byte characters in runs, and now and then a four-byte one, a
// surrogate's bytes, an overlong form (C0 AF, C1 BF, E0 80 AF, E0 9F BF),
// a stray or cut sequence or U+0000; among the three-byte ones U+0800 (the
// least), U+D7FF and U+E000 (the surrogates' neighbours).
std::string RandomUtf8(std::mt19937& rng) {
  static constexpr std::string_view kTwo[] = {
      "\xC3\xA9", "\xC5\x93", "\xC2\x80", "\xDF\xBF", "\xD0\x96", "\xC2\xA0"};
  static constexpr std::string_view kThree[] = {
      "\xE4\xB8\xAD", "\xE2\x82\xAC", "\xE3\x81\x82", "\xEF\xBF\xBD",
      "\xE3\x80\x8C", "\xEF\xA3\xB0", "\xE9\xBE\xA5", "\xE0\xA0\x80",
      "\xED\x9F\xBF", "\xEE\x80\x80"};
  static constexpr std::string_view kOdd[] = {"\xF0\x9F\x98\x80",
                                              "\xED\xA0\x80",
                                              "\xC0\xAF",
                                              "\xE0\x80\xAF",
                                              "\xE0\x9F\xBF",
                                              "\xC1\xBF",
                                              "\x80",
                                              "\xFF",
                                              "\xE4\xB8",
                                              "\xC3",
                                              "\xF4\x90\x80\x80",
                                              std::string_view("\0", 1)};
  std::string utf8;
  const std::size_t size = rng() % 401;
  while (utf8.size() < size) {
    const unsigned kind = rng() % 16;
    const unsigned count = 1 + rng() % 6;
    for (unsigned k = 0; k < count; ++k) {
      if (kind < 5) {
        utf8 += kTwo[rng() % std::size(kTwo)];
      } else if (kind < 10) {
        utf8 += kThree[rng() % std::size(kThree)];
      } else if (kind == 10) {
        utf8 += kOdd[rng() % std::size(kOdd)];
        break;
      } else {
        utf8.append(rng() % 71, static_cast<char>('a' + rng() % 26));
        break;
      }
    }
  }
  return utf8;
}

// The shortest input left failing by taking out bytes one at a time.
std::string ShrinkBytes(std::string s,
                        const std::function<bool(std::string_view)>& fails) {
  for (bool shorter = true; shorter;) {
    shorter = false;
    for (std::size_t i = 0; i < s.size() && !shorter; ++i) {
      std::string less = s;
      less.erase(i, 1);
      if (fails(less)) {
        s = std::move(less);
        shorter = true;
      }
    }
  }
  return s;
}

// Utf8ToAnsi's routes (a character at a time; 64-byte blocks that are all
// two-, all three-byte or mixed forms, or not plain, and forms across a
// block's end, by SSE2 and by AVX-512), each as Utf8ToAnsiInto into a
// buffer used before, against the route they replace,
// TextToAnsi(Utf8ToUtf16(...)), and against ICU itself, on random text in
// every code page. Seeded (the seed is named on failure, QUORVANE_SEED
// repeats it); a failure shows the shortest input that still fails.
TEST(CodePageIcuTest, Utf8ToAnsiBlocksAsTheUtf16Route) {
  using enum internal::Utf8ToAnsiRoute;
  const char* env = std::getenv("QUORVANE_SEED");
  const unsigned seed =
      env ? static_cast<unsigned>(std::strtoul(env, nullptr, 10)) : 2512;
  // This machine must run at least the first two; CI's may lack AVX-512.
  ASSERT_TRUE(internal::CanUtf8ToAnsiBy(kSse2));
  for (const auto route : {kChars, kSse2, kAvx2, kAvx512}) {
    if (!internal::CanUtf8ToAnsiBy(route)) continue;
    const int r = static_cast<int>(route);
    std::mt19937 rng(seed);
    for (const Page& page : kPages) {
      Oracle icu(page);
      ASSERT_TRUE(icu.ok()) << page.icu_name;
      // Utf8ToAnsiIntoBy writes into a buffer that held longer bytes before.
      std::string buffer;
      const auto by_route = [&](std::string_view utf8) {
        buffer.resize(std::max(buffer.size(), utf8.size() + 64), 'x');
        return std::string(internal::Utf8ToAnsiIntoBy(
            route, utf8, page.cp, buffer));
      };
      const auto fails = [&](std::string_view utf8) {
        const std::string got = by_route(utf8);
        const std::u16string text = Utf8ToUtf16(utf8);
        return got != TextToAnsi(text, page.cp) || got != icu.Bytes(text) ||
               Utf8ToAnsi(utf8, page.cp) != got;
      };
      for (int round = 0; round < 1500; ++round) {
        const std::string utf8 = RandomUtf8(rng);
        if (!fails(utf8)) continue;
        const std::string small = ShrinkBytes(utf8, fails);
        const std::u16string text = Utf8ToUtf16(small);
        ADD_FAILURE() << "seed " << seed << ": " << Hex(small) << " in "
                      << page.cp << " by route " << r << " is "
                      << Hex(by_route(small)) << ", by Utf8ToAnsi "
                      << Hex(Utf8ToAnsi(small, page.cp)) << ", want "
                      << Hex(icu.Bytes(text)) << " (UTF-16 route "
                      << Hex(TextToAnsi(text, page.cp)) << ")";
        break;
      }
    }
  }
}

// A code page's bytes straight to UTF-8, as the streams show decoded bytes:
// the UTF-8 (Utf16ToUtf8, itself held to ICU) of ICU's text for the bytes
// before the first zero. Every byte in one run at each offset from a block
// boundary and each byte between ASCII, random bytes, a zero byte, and
// appending to what `out` holds; in the double-byte pages every pair, whole
// and cut as the streams cut it.
TEST(CodePageIcuTest, AppendAnsiAsUtf8) {
  std::string run;
  std::string spaced;
  for (unsigned b = 1; b < 0x100; ++b) {
    run += static_cast<char>(b);
    (spaced += static_cast<char>(b)) += 'a';
  }
  run += run;  // every byte after every offset within the run, too
  std::mt19937 rng(15);
  for (const Page& page : kPages) {
    Oracle icu(page);
    ASSERT_TRUE(icu.ok()) << page.icu_name;
    int failures = 0;
    auto check = [&](std::string_view bytes, std::string_view what) {
      const std::string want =
          "kept" + Utf16ToUtf8(icu.Text(bytes.substr(0, bytes.find('\0'))));
      std::string got = "kept";
      AppendAnsiAsUtf8(bytes, page.cp, got);
      if (got == want || ++failures > 4) return;
      std::size_t k = 0;
      while (k < got.size() && k < want.size() && got[k] == want[k]) ++k;
      ADD_FAILURE() << "AppendAnsiAsUtf8(" << what << ", " << page.cp
                    << ") differs at byte " << k << ": got "
                    << Hex(std::string_view(got).substr(k, 6)) << ", want "
                    << Hex(std::string_view(want).substr(k, 6));
    };
    for (std::size_t offset = 0; offset < 32; ++offset) {
      check(std::string(offset, '.') + run,
            "every byte after " + std::to_string(offset));
    }
    check(spaced, "every byte before an 'a'");
    check("\xC3\xA9\0\xC3\xA9"sv, "bytes with a zero");
    if (page.DoubleByte()) {
      // Every byte from 0x80 on followed by every byte, ASCII now and then
      // moving the pairs along: after a few offsets, and in pieces of 1 to
      // 7 bytes, each joined to what AnsiWholePrefix held back of the last.
      std::string pairs;
      for (unsigned first = 0x80; first < 0x100; ++first) {
        for (unsigned next = 1; next < 0x100; ++next) {
          pairs += static_cast<char>(first);
          pairs += static_cast<char>(next);
          if (next % 7 == 0) pairs += 'a';
        }
      }
      for (std::size_t offset : {0, 1, 15}) {
        check(std::string(offset, '.') + pairs,
              "every pair after " + std::to_string(offset));
      }
      const std::string whole = Utf16ToUtf8(icu.Text(pairs));
      for (std::size_t piece = 1; piece <= 7; ++piece) {
        std::string got;
        std::string held;
        for (std::size_t at = 0; at < pairs.size(); at += piece) {
          held += pairs.substr(at, piece);
          const std::size_t k = AnsiWholePrefix(held, page.cp);
          AppendAnsiAsUtf8(std::string_view(held).substr(0, k), page.cp, got);
          held.erase(0, k);
        }
        AppendAnsiAsUtf8(held, page.cp, got);
        if (got != whole) {
          std::size_t k = 0;
          while (k < got.size() && k < whole.size() && got[k] == whole[k]) ++k;
          ADD_FAILURE() << "AppendAnsiAsUtf8(every pair in pieces of " << piece
                        << ", " << page.cp << ") differs at byte " << k
                        << ": got " << Hex(std::string_view(got).substr(k, 6))
                        << ", want "
                        << Hex(std::string_view(whole).substr(k, 6));
        }
      }
    }
    for (int round = 0; round < 1000; ++round) {
      std::string bytes(rng() % 60, '\0');
      for (char& b : bytes) {
        b = static_cast<char>(rng() % 3 ? 0x80 + rng() % 0x80 : 1 + rng() % 0x7F);
      }
      check(bytes, Hex(bytes));
    }
  }
}

}  // namespace
}  // namespace quorvane
