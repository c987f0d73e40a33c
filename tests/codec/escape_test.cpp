#include "quorvane/escape.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "quorvane/utf8.h"
#include "shrink_tokens.h"

namespace quorvane {
namespace {

using namespace std::string_view_literals;
using testing::PrintToString;

std::string U8(std::u16string_view text) { return Utf16ToUtf8(text); }

struct Case {
  std::u16string in;
  std::u16string want;
};

TEST(EscapeTextTest, EscapesWhatIsNotKept) {
  const std::vector<Case> cases = {
      // The page's own examples; copied letters keep their case.
      {u"", u""},
      {u"ABC xyz", u"ABC xyz"},
      {u"x;y", u"x%3by"},
      {u"\u00e9", u"\\u00e9"},
      {u"\u4e2d", u"\\u4e2d"},
      {u"\U0001F600", u"\\ud83d\\ude00"},
      {u"\r\n", u"%0d%0a"},
      {u"\t", u"%09"},
      {u"{k: [1, 2]}", u"{k: [1, 2]}"},
      {u"\\u0041", u"\\u0041"},
      // Range ends: percent form up to 0x7F, backslash-u form from 0x80.
      {std::u16string(1, u'\0'), u"%00"},
      {u"\u007f\u0080", u"%7f\\u0080"},
      {u"\uFFFF", u"\\uffff"},
      {u"100%", u"100%25"},
      // Hex letters are written lower case, copied ones are not touched.
      {u"Z\u00AB\u00CD", u"Z\\u00ab\\u00cd"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeText(c.in, kEscapeKeptSet), c.want)
        << "EscapeText(\"" << U8(c.in) << "\") = \""
        << U8(EscapeText(c.in, kEscapeKeptSet)) << "\", want \"" << U8(c.want)
        << "\"";
  }
}

TEST(EscapeTextTest, CopiesExactlyLettersDigitsAndTheKeptSet) {
  // The kept set written out on its own, so a slip in either copy shows.
  const std::u16string kept = u"*+-./@_\\:[] ='\",{}?<>";
  ASSERT_EQ(kEscapeKeptSet.size(), 21u);
  for (char16_t c = 0; c < 0x80; ++c) {
    const bool copied = (c >= u'0' && c <= u'9') ||
                        (c >= u'A' && c <= u'Z') ||
                        (c >= u'a' && c <= u'z') ||
                        kept.find(c) != std::u16string::npos;
    constexpr char kHex[] = "0123456789abcdef";
    const std::u16string want =
        copied ? std::u16string(1, c)
               : std::u16string{u'%', static_cast<char16_t>(kHex[c >> 4]),
                                static_cast<char16_t>(kHex[c & 15])};
    EXPECT_EQ(EscapeText(std::u16string(1, c), kEscapeKeptSet), want)
        << "EscapeText(U+" << std::hex << int(c) << ")";
  }
}

TEST(EscapeTextTest, UsesTheGivenKeptSet) {
  EXPECT_EQ(EscapeText(u"a b-c", u""), u"a%20b%2dc");
  EXPECT_EQ(EscapeText(u"a b-c", u"--- "), u"a b-c");
}

// Escaping UTF-8 straight to bytes gives the UTF-8 of escaping the text
// Utf8ToUtf16 reads: every value below 0x140000 in UTF-8's bit pattern
// (surrogates and values past U+10FFFF, which are ill-formed, included) in
// one run, and each BMP one before a unit that is escaped; sequences cut short at
// the end; random mixes; a kept set with a unit from 0x80 on; appending.
TEST(EscapeTextTest, AppendEscapedUtf8IsEscapeTextOfTheDecodedText) {
  const auto pattern = [](char32_t c) {
    std::string s;
    if (c < 0x80) return std::string(1, static_cast<char>(c));
    if (c < 0x800) {
      s = {static_cast<char>(0xC0 | (c >> 6))};
    } else if (c < 0x10000) {
      s = {static_cast<char>(0xE0 | (c >> 12)),
           static_cast<char>(0x80 | ((c >> 6) & 0x3F))};
    } else {
      s = {static_cast<char>(0xF0 | (c >> 18)),
           static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
           static_cast<char>(0x80 | ((c >> 6) & 0x3F))};
    }
    return s + static_cast<char>(0x80 | (c & 0x3F));
  };
  std::string run;
  std::string spaced;
  for (char32_t c = 0; c < 0x140000; ++c) {
    run += pattern(c);
    if (c < 0x10000) (spaced += pattern(c)) += ';';
  }
  std::vector<std::string> inputs = {run, spaced, "",
                                     "a\xE4\xB8", "\xF0\x9F\x98", "\xC3",
                                     "\x80", "x\xED\xA0\x80", "\xF4\x90"};
  const std::string pieces[] = {"a", "Az09*+-./@_\\:[] ='\",{}?<>", ";%\r\n",
                                "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
                                "\xE4\xB8", "\xC0\xAF", "\xFF", "\x80",
                                std::string(1, '\0')};
  std::mt19937 rng(3);
  for (int k = 0; k < 2000; ++k) {
    std::string s;
    for (int j = rng() % 30; j > 0; --j) s += pieces[rng() % std::size(pieces)];
    inputs.push_back(s);
  }
  for (const std::u16string_view kept : {kEscapeKeptSet, u"*\u00e9"sv}) {
    int failures = 0;
    for (const std::string& in : inputs) {
      const std::string want =
          "kept" + U8(EscapeText(Utf8ToUtf16(in), kept));
      std::string got = "kept";
      AppendEscapedUtf8(in, kept, got);
      if (got == want || ++failures > 4) continue;
      std::size_t at = 0;
      while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
      ADD_FAILURE() << "AppendEscapedUtf8(" << testing::PrintToString(in.substr(0, 40))
                    << ", \"" << U8(kept) << "\") differs at byte " << at
                    << ": got " << got.substr(at, 12) << ", want "
                    << want.substr(at, 12);
    }
  }
}

// AppendEscapedUtf8 by each route the processor has (a character at a
// time; sixteen bytes of forms at once with AVX-512) against the UTF-8 of
// EscapeText of the decoded text, the route it stands in for: seeded random
// inputs of ASCII, two-, three- and four-byte sequences and bytes that are
// not UTF-8, escaped from every start, with the page's kept set and another.
// A failing input is shrunk token by token.
TEST(EscapeTextTest, EveryRouteMatchesEscapeText) {
  using internal::EscapeRoute;
  const std::vector<std::string_view> tokens = {
      "a", "Zq", "the quick brown fox ", "100%; ", "\r\n", "*+-./@_\\:[]",
      "\xC3\xA9", "\xC2\x80", "\xDF\xBF", "\xE4\xB8\xAD", "\xE0\xA0\x80",
      "\xEF\xBF\xBF", "\xED\x9F\xBF", "\xEE\x80\x80", "\xF0\x9F\x98\x80",
      std::string_view("\0", 1), "\x7F", "\x80", "\xC3", "\xE4\xB8",
      "\xE0\x80\x80", "\xED\xA0\x80", "\xC0\xAF", "\xFF", "\xF4\x90",
  };
  std::vector<std::pair<EscapeRoute, const char*>> routes;
  for (auto [route, name] : {std::pair{EscapeRoute::kBytes, "kBytes"},
                             std::pair{EscapeRoute::kBlocks16, "kBlocks16"}}) {
    if (internal::CanEscapeBy(route)) routes.emplace_back(route, name);
  }
  ASSERT_TRUE(internal::CanEscapeBy(EscapeRoute::kBytes));
  const auto difference = [&](std::string_view input) -> std::string {
    for (std::size_t from = 0; from <= input.size(); ++from) {
      const std::string_view in = input.substr(from);
      for (const std::u16string_view kept : {kEscapeKeptSet, u"%;"sv}) {
        const std::string want = U8(EscapeText(Utf8ToUtf16(in), kept));
        for (const auto& [route, name] : routes) {
          std::string got = "kept";
          internal::AppendEscapedUtf8By(route, in, kept, got);
          if (got != "kept" + want) {
            return std::string("AppendEscapedUtf8By(") + name + ", " +
                   PrintToString(std::string(in)) + ", \"" + U8(kept) +
                   "\") = " + PrintToString(got.substr(4)) + ", want " +
                   PrintToString(want);
          }
        }
      }
    }
    return {};
  };
  const std::string d = FirstShrunkDifference(
      13, 200, 40,
      [&](std::mt19937& random) {
        // Mostly text as it comes; now and then something that is not UTF-8.
        const std::size_t common = 15;
        return std::string_view(
            tokens[random() % 8 == 0 ? random() % tokens.size()
                                     : random() % common]);
      },
      difference);
  EXPECT_TRUE(d.empty()) << d;
  std::printf("routes run: %zu of 2\n", routes.size());
}

// EscapeAsciiInto (32 bytes at a time where the processor has AVX-512,
// then a byte at a time) against EscapeText of the same units: seeded random
// ASCII, escaped from every start into exactly the 3n + 1 bytes it is
// promised, with the page's kept set and another; a byte from 0x80 on reads
// as its low seven bits, as the byte loop reads it. A failing input is
// shrunk token by token.
TEST(EscapeTextTest, EscapeAsciiIntoIsEscapeText) {
  const std::vector<std::string_view> tokens = {
      "a", "Zq", "the quick brown fox ", "100%; ", "\r\n", "*+-./@_\\:[]",
      "='\",{}?<>", std::string_view("\0", 1), "\x7F", "~`!#$^&()|",
      "\xC1", "\xA0",
  };
  const auto difference = [&](std::string_view input) -> std::string {
    for (std::size_t from = 0; from <= input.size(); ++from) {
      const std::string_view in = input.substr(from);
      std::u16string units;
      for (unsigned char c : in) units += static_cast<char16_t>(c & 0x7F);
      for (const std::u16string_view kept : {kEscapeKeptSet, u"%;"sv}) {
        std::vector<char> out(3 * in.size() + 1);
        const std::size_t n = EscapeAsciiInto(in, kept, out.data());
        const std::string got(out.data(), std::min(n, out.size()));
        const std::string want = U8(EscapeText(units, kept));
        if (got != want) {
          return "EscapeAsciiInto(" + PrintToString(std::string(in)) +
                 ", \"" + U8(kept) + "\") = " + PrintToString(got) +
                 ", want " + PrintToString(want);
        }
      }
    }
    return {};
  };
  const std::string d = FirstShrunkDifference(
      17, 200, 40,
      [&](std::mt19937& random) {
        return std::string_view(tokens[random() % tokens.size()]);
      },
      difference);
  EXPECT_TRUE(d.empty()) << d;
}

TEST(UnEscapeTextTest, DecodesTheThreeForms) {
  const std::vector<Case> cases = {
      // The page's own examples.
      {u"", u""},
      {u"%41", u"A"},
      {u"%e9", u"\u00e9"},
      {u"%E9", u"\u00e9"},
      {u"%u4e2d", u"\u4e2d"},
      {u"%u4E2D", u"\u4e2d"},
      {u"\\u4e2d", u"\u4e2d"},
      {u"%0D%0A", u"\r\n"},
      {u"%uD83D%uDE00", u"\U0001F600"},
      {u"\\u0041", u"A"},
      {u"%2541", u"%41"},  // one pass: a decoded "%" is not read again
      {std::u16string(u"a%00b"), std::u16string(u"a\0b", 3)},
      // A value 0x80-0xFF names the code unit, not a code-page byte.
      {u"%e4%b8%ad", u"\u00e4\u00b8\u00ad"},
      // Too few units behind "%" or "\", or no lower-case "u": copied.
      {u"%", u"%"},
      {u"a%", u"a%"},
      {u"%4", u"%4"},
      {u"%u", u"%u"},
      {u"%u4e2", u"%u4e2"},
      {u"\\u4e2", u"\\u4e2"},
      {u"\\x41", u"\\x41"},
      {u"\\U4e2d", u"\\U4e2d"},
      {u"a\\", u"a\\"},
      {u"\\", u"\\"},
      {u"\\\\u0041", u"\\A"},
  };
  for (const Case& c : cases) {
    try {
      const Text got = UnEscapeText(c.in);
      EXPECT_EQ(got, c.want) << "UnEscapeText(\"" << U8(c.in) << "\") = \""
                             << U8(got) << "\", want \"" << U8(c.want) << "\"";
    } catch (const ConvertError& e) {
      ADD_FAILURE() << "UnEscapeText(\"" << U8(c.in) << "\") threw \""
                    << e.what() << "\", want \"" << U8(c.want) << "\"";
    }
  }
}

TEST(UnEscapeTextTest, FailsOnDigitsThatAreNotHex) {
  struct Failure {
    std::u16string in;
    std::string message;
  };
  const std::vector<Failure> cases = {
      // The page's own examples.
      {u"%U4e2d", "''0xU4'' is not a valid integer value"},
      {u"%zz", "''0xzz'' is not a valid integer value"},
      {u"%u12zz", "''0x12zz'' is not a valid integer value"},
      {u"100% sure", "''0x s'' is not a valid integer value"},
      {u"C:\\users", "''0xsers'' is not a valid integer value"},
      {u"%%41", "''0x%4'' is not a valid integer value"},
      // No sign, blank or second prefix after the "0x".
      {u"%u+123", "''0x+123'' is not a valid integer value"},
      {u"\\u12 4", "''0x12 4'' is not a valid integer value"},
      {u"%u0x12", "''0x0x12'' is not a valid integer value"},
      // Units outside ASCII appear in UTF-8; a failure late in the text
      // still fails the whole call.
      {u"%41%\u4e2dz", "''0x\u4e2dz'' is not a valid integer value"},
      {u"\\u00\u00e9\u00e9", "''0x00\u00e9\u00e9'' is not a valid integer value"},
  };
  for (const Failure& c : cases) {
    try {
      const Text got = UnEscapeText(c.in);
      ADD_FAILURE() << "UnEscapeText(\"" << U8(c.in) << "\") = \"" << U8(got)
                    << "\", want failure \"" << c.message << "\"";
    } catch (const ConvertError& e) {
      EXPECT_EQ(std::string(e.what()), c.message)
          << "UnEscapeText(\"" << U8(c.in) << "\")";
    }
  }
}

TEST(UnEscapeTextTest, UndoesEscapeText) {
  // Every unit up to 0x2FF, upper-case letters, and a surrogate pair.
  std::u16string text = u"JSON {\"Key\": [1, 2]} \U0001F600";
  for (char16_t c = 0; c < 0x300; ++c) text += c;
  EXPECT_EQ(UnEscapeText(EscapeText(text, kEscapeKeptSet)), text);
  // Only a typed backslash-u form is not given back as typed.
  EXPECT_EQ(UnEscapeText(EscapeText(u"\\u0041", kEscapeKeptSet)), u"A");
}

// UnEscapeUtf8Piece by each route the processor has (sixteen bytes at a
// time; every form of sixty-four at once with AVX-512) against the units'
// route it stands in for: the UTF-8 of UpToNul(UnEscapeText) of the decoded
// text. Seeded random well-formed inputs of forms of every length and kind,
// plain runs, U+0000 and rare forms that fail, read from every start, whole
// and as a first piece then the rest. A route may hand back (nothing) only
// where the units fail or copy a form cut by the end, and all routes must
// agree there. A failing input is shrunk token by token.
TEST(UnEscapeUtf8PieceTest, EveryRouteMatchesTheUnits) {
  using internal::UnEscapeRoute;
  const std::vector<std::string_view> tokens = {
      "\\u4e2d", "%u00E9", "\\u0800", "\\u07ff", "%u0080", "\\uFFFF",
      "\\u0041", "%u0001", "%20", "%41", "%e9", "%FF", "%7f", "%0a", "%80",
      "%uD83D", "%uDE00", "\\uDBFF", "\\udc00", "%00", "\\u0000",
      std::string_view("\0", 1), "a", "Zq ", "the quick brown fox jumps ",
      "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\\41", "u",
      "4", "\\x",
  };
  const std::vector<std::string_view> rare = {
      "\\", "%", "%u", "%u12", "%zz", "\\u12g4", "%\xC3\xA9", "%2",
      "%u1\xE4\xB8\xAD", "\\u00",
  };
  std::vector<std::pair<UnEscapeRoute, const char*>> routes;
  for (auto [route, name] :
       {std::pair{UnEscapeRoute::kBlocks16, "kBlocks16"},
        std::pair{UnEscapeRoute::kBlocks64, "kBlocks64"}}) {
    if (internal::CanUnEscapeBy(route)) routes.emplace_back(route, name);
  }
  ASSERT_TRUE(internal::CanUnEscapeBy(UnEscapeRoute::kBlocks16));
  // The units' answer, or nothing where they fail.
  const auto units = [](std::string_view in) -> std::optional<std::string> {
    try {
      return U8(UpToNul(UnEscapeText(Utf8ToUtf16(in))));
    } catch (const ConvertError&) {
      return std::nullopt;
    }
  };
  // How the routes differ on `input` from some start; empty when not.
  const auto difference = [&](std::string_view input) -> std::string {
    for (std::size_t from = 0; from <= input.size(); ++from) {
      const std::string_view in = input.substr(from);
      if ((in.empty() ? 0 : static_cast<unsigned char>(in[0]) & 0xC0) == 0x80) {
        continue;  // not a character's start
      }
      const std::optional<std::string> want = units(in);
      std::optional<bool> handed_back;
      for (const auto& [route, name] : routes) {
        const std::string call = std::string("UnEscapeUtf8PieceBy(") + name +
                                 ", " + PrintToString(std::string(in)) + ")";
        UnEscapeUtf8State state;
        std::string whole;
        const auto taken =
            internal::UnEscapeUtf8PieceBy(route, in, true, state, whole);
        if (handed_back && *handed_back != !taken) {
          return call + " hands back where another route does not";
        }
        handed_back = !taken;
        if (!taken) continue;
        if (!want || *taken != in.size() || whole != *want) {
          return call + " = " + PrintToString(whole) + ", want " +
                 (want ? PrintToString(*want) : std::string("a failure"));
        }
        // As a first piece, then the rest.
        UnEscapeUtf8State split;
        std::string joined;
        const auto first =
            internal::UnEscapeUtf8PieceBy(route, in, false, split, joined);
        const auto rest = first ? internal::UnEscapeUtf8PieceBy(
                                      route, in.substr(*first), true, split,
                                      joined)
                                : std::nullopt;
        if (!rest || joined != *want) {
          return call + " in two pieces = " + PrintToString(joined) +
                 ", want " + PrintToString(*want);
        }
      }
    }
    return {};
  };
  const std::string d = FirstShrunkDifference(
      11, 300, 50,
      [&](std::mt19937& random) {
        return std::string_view(random() % 25 == 0
                                    ? rare[random() % rare.size()]
                                    : tokens[random() % tokens.size()]);
      },
      difference);
  EXPECT_TRUE(d.empty()) << d;
  std::printf("routes run: %zu of 2\n", routes.size());
}

}  // namespace
}  // namespace quorvane