// UTF-8 <-> UTF-16 against ICU's own conversions with U+FFFD substitution
// (u_strFromUTF8WithSub, u_strToUTF8WithSub), which replace each maximal
// ill-formed subpart by one U+FFFD as ours do: every code point, every
// sequence of one to three bytes from 0x80 on, random four-byte ones and
// random mixed text, alone and at every offset from a 16- and 32-byte
// boundary, since the fast paths work on blocks and have edges there.
#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "icu_oracle.h"
#include "quorvane/utf8.h"

namespace quorvane {
namespace {

using oracle::Hex;

// ICU's decoding of `bytes`, failing the test if ICU cannot.
oracle::IcuUtf8Decoded IcuDecode(std::string_view bytes) {
  oracle::IcuUtf8Decoded d = oracle::IcuDecodeUtf8(bytes);
  EXPECT_TRUE(d.ok) << "ICU cannot decode " << Hex(bytes);
  return d;
}

std::string IcuEncode(std::u16string_view text) {
  const std::optional<std::string> encoded = oracle::IcuEncodeUtf8(text);
  EXPECT_TRUE(encoded.has_value()) << "ICU cannot encode " << Hex(text);
  return encoded.value_or("");
}

// The bit pattern of Unicode Table 3-6 for any value below 0x200000,
// surrogates included (those bytes are ill-formed, which is the point).
std::string Encode(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// Decodes `bytes` with ours and ICU; true when they agree, else adds a
// failure naming the bytes. IsWellFormedUtf8 must say yes exactly when ICU
// substituted nothing. Called millions of times, so ICU's buffer is reused.
bool DecodesAsIcu(std::string_view bytes) {
  static std::u16string want(64, u'\0');
  if (want.size() <= bytes.size()) want.resize(bytes.size() + 1);
  int32_t length = 0;
  int32_t substitutions = 0;
  UErrorCode err = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(want.data()),
                       static_cast<int32_t>(want.size()), &length,
                       bytes.data(), static_cast<int32_t>(bytes.size()),
                       0xFFFD, &substitutions, &err);
  if (U_FAILURE(err)) {
    ADD_FAILURE() << "ICU cannot decode " << Hex(bytes);
    return false;
  }
  const std::u16string_view wanted(want.data(),
                                   static_cast<std::size_t>(length));
  const std::u16string got = Utf8ToUtf16(bytes);
  if (got != wanted) {
    ADD_FAILURE() << "Utf8ToUtf16(" << Hex(bytes) << ") = " << Hex(got)
                  << ", want " << Hex(wanted);
    return false;
  }
  if (IsWellFormedUtf8(bytes) != (substitutions == 0)) {
    ADD_FAILURE() << "IsWellFormedUtf8(" << Hex(bytes)
                  << ") = " << (substitutions != 0);
    return false;
  }
  return true;
}

// For long inputs: `bytes` after `offset` ASCII dots against ICU's decoding
// `want` of `bytes` (dots decode to themselves). `padded` is `bytes` after
// 32 dots. On a mismatch, names the first unit that differs rather than
// megabytes.
void ExpectLongDecodesAsIcu(std::string_view padded, std::u16string_view want,
                            std::size_t offset, std::string_view what) {
  const std::u16string got = Utf8ToUtf16(padded.substr(32 - offset));
  std::size_t k = 0;
  while (k < got.size() && k < offset && got[k] == u'.') ++k;
  if (k == offset && std::u16string_view(got).substr(offset) == want) return;
  if (k == offset) {
    while (k < got.size() && k - offset < want.size() &&
           got[k] == want[k - offset]) {
      ++k;
    }
  }
  ADD_FAILURE() << what << " after " << offset
                << " bytes: Utf8ToUtf16 differs from ICU at unit " << k
                << ": got " << Hex(std::u16string_view(got).substr(k, 4));
}

void ExpectLongEncodesAsIcu(std::u16string_view text, std::string_view what) {
  const std::string want = IcuEncode(text);
  const std::string got = Utf16ToUtf8(text);
  if (got == want) return;
  std::size_t k = 0;
  while (k < got.size() && k < want.size() && got[k] == want[k]) ++k;
  ADD_FAILURE() << what << ": Utf16ToUtf8 differs from ICU at byte " << k
                << " of " << want.size() << ": got "
                << Hex(std::string_view(got).substr(k, 6)) << ", want "
                << Hex(std::string_view(want).substr(k, 6));
}

// The oracle first: ICU on the maximal-subpart examples of Unicode's
// "U+FFFD Substitution of Maximal Subparts" (Table 3-8 and around it).
TEST(Utf8IcuTest, IcuReplacesEachMaximalSubpart) {
  for (const auto& c : oracle::MaximalSubpartVectors()) {
    EXPECT_EQ(IcuDecode(c.bytes).text, c.want)
        << "ICU's decoding of " << Hex(c.bytes);
  }
}

// Every value below 0x140000 in Table 3-6's pattern (surrogates and all,
// and those past U+10FFFF whose lead byte is F4):
// alone, then between ASCII with the sequence at each offset from a block
// boundary in turn, then every one of them in one run at each of 32 offsets,
// alone and each followed by an ASCII byte.
TEST(Utf8IcuTest, EveryCodePointDecodesAsIcu) {
  std::string run(32, '.');
  std::string spaced(32, '.');
  std::string between;
  int failures = 0;
  for (char32_t c = 0; c < 0x140000 && failures < 10; ++c) {
    const std::string bytes = Encode(c);
    failures += !DecodesAsIcu(bytes);
    between.assign(c % 32, 'a');
    between += bytes;
    between.append(24, 'z');
    failures += !DecodesAsIcu(between);
    if (c >= 0x110000) continue;
    run += bytes;
    spaced += bytes;
    spaced += ' ';
  }
  const std::u16string want_run = IcuDecode(std::string_view(run).substr(32)).text;
  for (std::size_t offset = 0; offset < 32; ++offset) {
    ExpectLongDecodesAsIcu(run, want_run, offset, "all code points");
  }
  const std::u16string want_spaced =
      IcuDecode(std::string_view(spaced).substr(32)).text;
  for (std::size_t offset = 0; offset < 32; offset += 5) {
    ExpectLongDecodesAsIcu(spaced, want_spaced, offset,
                           "all code points spaced");
  }
}

// Every sequence of one, two and three bytes from 0x80 on (well-formed,
// overlong, surrogate, too large, cut short, stray continuation bytes):
// alone, where one cut short ends the input, and between text, ASCII
// before it and a well-formed character after it, at each block offset.
TEST(Utf8IcuTest, EveryShortHighByteSequenceDecodesAsIcu) {
  int failures = 0;
  std::string s;
  std::string between;
  for (unsigned a = 0x80; a < 0x100 && failures < 10; ++a) {
    for (unsigned b = 0x7F; b < 0x100 && failures < 10; ++b) {
      for (unsigned c = 0x7F; c < 0x100 && failures < 10; ++c) {
        // 0x7F stands for "no byte here", giving the shorter sequences.
        s.clear();
        s += static_cast<char>(a);
        if (b != 0x7F) {
          s += static_cast<char>(b);
          if (c != 0x7F) s += static_cast<char>(c);
        } else if (c != 0x7F) {
          continue;
        }
        failures += !DecodesAsIcu(s);
        between.assign((a ^ b ^ c) % 32, 'x');
        between += s;
        between += "\xC3\xA9\xE4\xB8\xAD";  // é中
        between.append(16, 'y');
        failures += !DecodesAsIcu(between);
      }
    }
  }
}

// Random four-byte sequences from 0x80 on, weighted toward the lead bytes
// of four-byte forms, alone and amid text.
TEST(Utf8IcuTest, RandomFourByteSequencesDecodeAsIcu) {
  std::mt19937 rng(4);
  std::uniform_int_distribution<unsigned> high(0x80, 0xFF);
  std::uniform_int_distribution<unsigned> lead(0xEE, 0xF7);
  int failures = 0;
  for (int k = 0; k < 200000 && failures < 10; ++k) {
    std::string s(4, '\0');
    s[0] = static_cast<char>(k % 2 ? lead(rng) : high(rng));
    for (int j = 1; j < 4; ++j) s[j] = static_cast<char>(high(rng));
    failures += !DecodesAsIcu(s);
    failures += !DecodesAsIcu(std::string(k % 32, 'q') + s + "\xE2\x82\xAC" +
                              std::string(20, 'r'));
  }
}

// Random mixed text: runs of ASCII, well-formed characters of every length,
// bytes from 0x80 on at random and sequences cut short, in strings long
// enough to cross several blocks. Then the same bytes read as UTF-16 units,
// with lone surrogates, through the encoder.
TEST(Utf8IcuTest, RandomMixedTextConvertsAsIcu) {
  std::mt19937 rng(8);
  const std::string pieces[] = {
      "a", "hello world ", "\r\n", "\xC3\xA9", "\xC3\xBC\xC3\x9F",
      "\xE4\xB8\xAD\xE6\x96\x87", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
      "\xF4\x8F\xBF\xBF", "\xEF\xBF\xBF", "\xDF\xBF", "\xC2\x80",
      "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEE\x80\x80", "\xF0\x90\x80\x80",
      // Ill-formed: cut short, overlong, surrogates, too large, stray.
      "\xE4\xB8", "\xF0\x9F\x98", "\xC3", "\xC0\xAF", "\xE0\x9F\xBF",
      "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF5", "\xFF", "\x80", "\xBF\xBF",
      std::string(1, '\0'),
  };
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> high(0x80, 0xFF);
  std::uniform_int_distribution<int> count(0, 60);
  int failures = 0;
  for (int k = 0; k < 20000 && failures < 10; ++k) {
    std::string s;
    for (int j = count(rng); j > 0; --j) {
      if (rng() % 8 == 0) {
        s += static_cast<char>(high(rng));
      } else {
        s += pieces[pick(rng)];
      }
    }
    failures += !DecodesAsIcu(s);
    // The same bytes as units, pairs and lone halves included.
    std::u16string units;
    for (std::size_t j = 0; j + 1 < s.size(); j += 2) {
      units += static_cast<char16_t>(static_cast<unsigned char>(s[j]) << 8 |
                                     static_cast<unsigned char>(s[j + 1]));
      if (rng() % 4 == 0) units += u"ab";
      if (rng() % 16 == 0) units += static_cast<char16_t>(0xD800 + rng() % 0x800);
    }
    const std::string want = IcuEncode(units);
    const std::string got = Utf16ToUtf8(units);
    if (got != want) {
      ++failures;
      ADD_FAILURE() << "Utf16ToUtf8(" << Hex(units) << ") = " << Hex(got)
                    << ", want " << Hex(want);
    }
  }
}

// Every unit alone and in a run at each block offset, every surrogate pair,
// and lone halves in every place around pairs and ASCII.
TEST(Utf8IcuTest, EveryUnitAndPairEncodesAsIcu) {
  std::u16string run;
  int failures = 0;
  for (char32_t u = 0; u < 0x10000 && failures < 10; ++u) {
    const char16_t unit = static_cast<char16_t>(u);
    const std::u16string_view alone(&unit, 1);
    const std::string want = IcuEncode(alone);
    if (Utf16ToUtf8(alone) != want) {
      ++failures;
      ADD_FAILURE() << "Utf16ToUtf8(" << Hex(alone)
                    << ") = " << Hex(Utf16ToUtf8(alone)) << ", want "
                    << Hex(want);
    }
    std::u16string between(u % 16, u'a');
    between += unit;
    between.append(10, u'z');
    if (Utf16ToUtf8(between) != IcuEncode(between)) {
      ++failures;
      ADD_FAILURE() << "Utf16ToUtf8(" << Hex(between) << ") = "
                    << Hex(Utf16ToUtf8(between)) << ", want "
                    << Hex(IcuEncode(between));
    }
    run += unit;
    run += u'-';
  }
  for (char32_t c = 0x10000; c < 0x110000; ++c) {
    run += static_cast<char16_t>(0xD7C0 + (c >> 10));
    run += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
  // A run of lone halves and halves in the wrong order.
  run += u"\xDC00\xD800\xDBFF\xDBFF\xDFFF\xDC00x\xD800";
  for (std::size_t offset = 0; offset < 16; ++offset) {
    ExpectLongEncodesAsIcu(std::u16string(offset, u'.') + run,
                           "all units after " + std::to_string(offset));
  }
}

// The appending forms append what the plain ones return.
TEST(Utf8IcuTest, AppendingFormsAppend) {
  const std::string bytes = "x\xE4\xB8\xAD\xF0\x9F\x98\x80\xE4\xB8";
  std::u16string text = u"kept ";
  AppendUtf8AsUtf16(bytes, text);
  EXPECT_EQ(text, u"kept " + Utf8ToUtf16(bytes));
  std::string out = "kept ";
  AppendUtf16AsUtf8(u"a\xD800" u"b中😀", out);
  EXPECT_EQ(out, "kept " + Utf16ToUtf8(u"a\xD800" u"b中😀"));
}

}  // namespace
}  // namespace quorvane
