#include "quorvane/urlcode.h"

#include <gtest/gtest.h>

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
