#include "quorvane/urlcode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "shrink_tokens.h"

namespace quorvane {
namespace {

using testing::PrintToString;

TEST(UrlCodeTest, Encode) {
  const struct {
    std::string in, want;
  } cases[] = {
      {"", ""},
      {"Hello, World!", "Hello%2C+World%21"},
      {"a-b_c.d~e", "a%2Db%5Fc%2Ed%7Ee"},  // only letters and digits kept
      {"100%", "100%25"},
      {"x\r\ny", "x%0D%0Ay"},  // line breaks survive a round trip
      {"\t\v\f ", "%09%0B%0C+"},
      {std::string("a\0b", 3), "a%00b"},
      {"\xD6\xD0\xCE\xC4", "%D6%D0%CE%C4"},
      {"+%", "%2B%25"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UrlCode::UrlEncode(c.in), c.want)
        << "UrlEncode(" << PrintToString(c.in) << ")";
  }
}

TEST(UrlCodeTest, Decode) {
  const struct {
    std::string in, want;
  } cases[] = {
      {"", ""},
      {"a+b%2Bc", "a b+c"},
      {"%4a%4A", "JJ"},
      {"a%00b", std::string("a\0b", 3)},
      {"%0D%0A", "\r\n"},
      {"\r\n\xD6\xD0", "\r\n\xD6\xD0"},  // copied as they are
      // WHATWG URL Standard, percent-decode: a '%' without two hex digits
      // after it stays, and decoding goes on with the next byte.
      {"100%", "100%"},
      {"%", "%"},
      {"%4", "%4"},
      {"%zz", "%zz"},
      {"%25%s%1G", "%%s%1G"},
      {"%%41", "%A"},
      {"%+41", "% 41"},
      {"%2541", "%41"},  // one pass
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UrlCode::UrlDecode(c.in), c.want)
        << "UrlDecode(" << PrintToString(c.in) << ")";
  }
}

TEST(UrlCodeTest, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string encoded = UrlCode::UrlEncode(all);
  EXPECT_EQ(UrlCode::UrlDecode(encoded), all);
  for (char c : encoded) {
    EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '%' ||
                c == '+')
        << "UrlEncode wrote " << PrintToString(c);
  }
}

TEST(UrlCodeTest, DecodeNeverReadsPastItsInput) {
  // The '%' is the last byte of a view into a longer buffer whose next
  // bytes would decode.
  const std::string buffer = "ab%41";
  EXPECT_EQ(UrlCode::UrlDecode(std::string_view(buffer).substr(0, 3)), "ab%");
  EXPECT_EQ(UrlCode::UrlDecode(std::string_view(buffer).substr(0, 4)), "ab%4");
}

// `encoded` decoded by `route` into a buffer of exactly its size, so that a
// write past the room UrlDecodeInto is promised shows in the sanitizer
// build.
std::string DecodeBy(internal::UrlDecodeRoute route, std::string_view encoded) {
  std::vector<char> out(encoded.size());
  const std::size_t n = internal::UrlDecodeIntoBy(route, encoded, out.data());
  return {out.data(), std::min(n, out.size())};
}

// The block decoders (sixteen and sixty-four bytes at a time) against the
// byte-at-a-time one they stand in for: seeded random inputs of forms, bad
// forms, '+' and long plain runs, each decoded from every start, so that
// forms fall at every place of a block and across blocks. A failing input
// is shrunk token by token. Each route the processor has is run, and at
// least one block route must be there on x86-64.
TEST(UrlCodeTest, BlockDecodersMatchTheByteDecoder) {
  using internal::UrlDecodeRoute;
  const std::string_view tokens[] = {
      "%41", "%e9", "%E4%B8%AD", "%00", "%2541", "%7f", "%FF", "+", "a", "Z",
      "0123456789abcdefghijklmnopqrstuvwxyz", "%", "%4", "%zz", "%%", "%+4",
      "%G1", "%1G", "\xFF", "\xC3\xA9", " ", std::string_view("\0", 1),
  };
  const struct {
    UrlDecodeRoute route;
    const char* name;
  } routes[] = {{UrlDecodeRoute::kSsse3, "kSsse3"},
                {UrlDecodeRoute::kAvx512, "kAvx512"}};
  int run = 0;
  for (const auto& r : routes) {
    if (!internal::CanUrlDecodeBy(r.route)) continue;
    ++run;
    // How decoding `input` by the route differs; empty when it does not.
    const auto difference = [&](std::string_view input) -> std::string {
      for (std::size_t from = 0; from <= input.size(); ++from) {
        const std::string_view in = input.substr(from);
        const std::string got = DecodeBy(r.route, in);
        const std::string want = DecodeBy(UrlDecodeRoute::kBytes, in);
        if (got != want) {
          return std::string("UrlDecodeIntoBy(") + r.name + ", " +
                 PrintToString(std::string(in)) + ") = " + PrintToString(got) +
                 ", want " + PrintToString(want);
        }
      }
      return {};
    };
    const std::string d = FirstShrunkDifference(
        5, 300, 60,
        [&](std::mt19937& random) {
          return std::string_view(tokens[random() % std::size(tokens)]);
        },
        difference);
    EXPECT_TRUE(d.empty()) << d;
  }
#ifdef __x86_64__
  EXPECT_GT(run, 0) << "no block decoder ran";
#endif
}

// The block encoder against the byte-at-a-time one: seeded random inputs
// of letters, spaces, signs, bytes from 0x80 on and long runs, encoded from
// every start into a buffer of exactly the encoded length plus two (the
// least UrlEncodeInto is promised, so a store past it shows in the
// sanitizer build). A failing input is shrunk token by token.
TEST(UrlCodeTest, BlockEncoderMatchesTheByteEncoder) {
  using internal::UrlEncodeRoute;
  const std::string_view tokens[] = {
      "a", "Z", "9", " ", "+", "%", "-._~", ",;/?:@&=", "\r\n",
      "The quick brown fox jumps over the lazy dog ", "\xC3\xA9",
      "\xE4\xB8\xAD", "\x80", "\xFF", std::string_view("\0", 1), "\x7F",
  };
  const auto encode = [](UrlEncodeRoute route, std::string_view in) {
    std::vector<char> out(UrlCode::UrlEncodedSize(in) + 2);
    const std::size_t n = internal::UrlEncodeIntoBy(route, in, out.data());
    return std::string(out.data(), std::min(n, out.size()));
  };
  ASSERT_TRUE(internal::CanUrlEncodeBy(UrlEncodeRoute::kBytes));
  if (!internal::CanUrlEncodeBy(UrlEncodeRoute::kBlocks32)) {
    std::printf("no AVX-512 here: the byte encoder alone runs\n");
    return;
  }
  const auto difference = [&](std::string_view input) -> std::string {
    for (std::size_t from = 0; from <= input.size(); ++from) {
      const std::string_view in = input.substr(from);
      const std::string got = encode(UrlEncodeRoute::kBlocks32, in);
      const std::string want = encode(UrlEncodeRoute::kBytes, in);
      if (got != want) {
        return "UrlEncodeIntoBy(kBlocks32, " + PrintToString(std::string(in)) +
               ") = " + PrintToString(got) + ", want " + PrintToString(want);
      }
    }
    return {};
  };
  const std::string d = FirstShrunkDifference(
      9, 200, 50,
      [&](std::mt19937& random) {
        return std::string_view(tokens[random() % std::size(tokens)]);
      },
      difference);
  EXPECT_TRUE(d.empty()) << d;
}

TEST(UrlCodeTest, Utf8) {
  const struct {
    std::u16string text;
    std::string encoded;
  } pairs[] = {
      {u"中文", "%E4%B8%AD%E6%96%87"},
      {u"à", "%C3%A0"},
      {u"😀 x", "%F0%9F%98%80+x"},
  };
  for (const auto& p : pairs) {
    EXPECT_EQ(UrlCode::UrlEncodeUtf8(p.text), p.encoded);
    EXPECT_EQ(UrlCode::UrlDecodeUtf8(p.encoded), p.text);
  }
  EXPECT_EQ(UrlCode::UrlDecodeUtf8("%C3%A9x"), u"éx");
  EXPECT_EQ(UrlCode::UrlDecodeUtf8("%E0%83%A0"), u"\xFFFD\xFFFD\xFFFD");
  EXPECT_EQ(UrlCode::UrlEncodeUtf8(u"\xD800"), "%EF%BF%BD");
}

TEST(UrlCodeTest, AnsiAndUtf8GoThroughTheCodePage) {
  EXPECT_EQ(UrlCode::AnsiToUtf8("\xD6\xD0\xCE\xC4", 936),
            "\xE4\xB8\xAD\xE6\x96\x87");
  EXPECT_EQ(UrlCode::Utf8ToAnsi("\xE4\xB8\xAD\xE6\x96\x87", 936),
            "\xD6\xD0\xCE\xC4");
  EXPECT_EQ(UrlCode::Utf8ToAnsi("\xE0\xB8\x81", 936), "?");  // GBK lacks it
}

TEST(UrlCodeTest, HexDigits) {
  EXPECT_EQ(UrlCode::HexDigitValue('0'), 0);
  EXPECT_EQ(UrlCode::HexDigitValue('f'), 15);
  EXPECT_EQ(UrlCode::HexDigitValue('F'), 15);
  EXPECT_EQ(UrlCode::HexDigitValue('g'), -1);
  EXPECT_EQ(UrlCode::HexDigitValue('\0'), -1);
  EXPECT_EQ(UrlCode::HexPairToByte('d', '6'), 0xD6);
  EXPECT_EQ(UrlCode::HexPairToByte('6', 'x'), std::nullopt);
}

}  // namespace
}  // namespace quorvane
