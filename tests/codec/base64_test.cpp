#include "quorvane/base64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "quorvane/utf8.h"

namespace quorvane {
namespace {

// Bytes for failure messages: printable ASCII as is, the rest as \xNN.
std::string Show(std::string_view bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

std::string U8(std::u16string_view text) { return Utf16ToUtf8(text); }

// n bytes running through every value, so each byte value occurs.
std::string Bytes(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + 3);
  return s;
}

std::string WithoutLineBreaks(std::string s) {
  std::erase_if(s, [](char c) { return c == '\r' || c == '\n'; });
  return s;
}

struct Vector {
  std::string bytes;
  std::string chars;
};

TEST(Base64Test, Rfc4648Vectors) {
  // RFC 4648 section 10
  const std::vector<Vector> vectors = {
      {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},
      {"foo", "Zm9v"},    {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const Vector& v : vectors) {
    EXPECT_EQ(Base64Encode(v.bytes), v.chars)
        << "Base64Encode(\"" << v.bytes << "\")";
    EXPECT_EQ(Base64Decode(v.chars), v.bytes)
        << "Base64Decode(\"" << v.chars << "\")";
  }
}

TEST(Base64EncodeTest, BreaksLinesAfter76Characters) {
  struct Layout {
    std::size_t bytes;
    std::string want;  // 'x' for each character, with the line breaks
  };
  const auto x = [](std::size_t n) { return std::string(n, 'x'); };
  const std::vector<Layout> layouts = {
      {56, x(76) + "\r\n"},  // the last group, padded, completes the line
      {57, x(76) + "\r\n"},
      {58, x(76) + "\r\n" + x(4)},
      {113, x(76) + "\r\n" + x(76) + "\r\n"},
      {114, x(76) + "\r\n" + x(76) + "\r\n"},
      {115, x(76) + "\r\n" + x(76) + "\r\n" + x(4)},
  };
  for (const Layout& l : layouts) {
    std::string got = Base64Encode(Bytes(l.bytes));
    for (char& c : got) {
      if (c != '\r' && c != '\n') c = 'x';
    }
    EXPECT_EQ(got, l.want) << "layout of Base64Encode(" << l.bytes
                           << " bytes)";
  }
  // The characters are the unbroken encoding.
  const std::string bytes = Bytes(114);
  std::string joined;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    joined += Base64Encode(bytes.substr(i, 3));
  }
  EXPECT_EQ(WithoutLineBreaks(Base64Encode(bytes)), joined);
}

// Each route the processor has against the group-at-a-time one, on random
// bytes of every length up to three lines and a half (whole lines, a line
// cut anywhere, the padded last groups), each read from every offset in a
// buffer with bytes on both sides. Seeded; a failure names the length,
// offset and route.
TEST(Base64EncodeTest, EveryRouteMatchesTheGroups) {
  using enum internal::Base64EncodeRoute;
  ASSERT_TRUE(internal::CanBase64EncodeBy(kSsse3));
  std::mt19937 rng(76);
  std::string buffer(256, '\0');
  for (char& c : buffer) c = static_cast<char>(rng());
  for (const auto route : {kSsse3, kAvx2, kAvx512}) {
    if (!internal::CanBase64EncodeBy(route)) continue;
    int failures = 0;
    for (std::size_t n = 0; n <= 200 && failures < 3; ++n) {
      for (std::size_t at = 0; at + n <= buffer.size() && at < 48; ++at) {
        const std::string_view bytes = std::string_view(buffer).substr(at, n);
        const std::string want = internal::Base64EncodeBy(kGroups, bytes);
        if (internal::Base64EncodeBy(route, bytes) == want) continue;
        ADD_FAILURE() << "route " << static_cast<int>(route) << ", " << n
                      << " bytes at " << at << ": "
                      << Show(internal::Base64EncodeBy(route, bytes))
                      << ", want " << Show(want);
        ++failures;
        break;
      }
    }
  }
}

// The 64-character blocks against the group-at-a-time route: random text of
// alphabet runs, CR LF, pads, spaces and bytes from 0x80 on (most blocks
// clean, some not, groups cut anywhere), whole and fed in random pieces.
// Seeded; a failure names the seed and round and shows the shortest
// failing input.
TEST(Base64DecodeTest, BlocksMatchTheGroups) {
  using enum internal::Base64DecodeRoute;
  // Without AVX-512 the groups are the only route.
  if (!internal::CanBase64DecodeBy(kBlocks64)) return;
  std::mt19937 rng(64);
  const auto decode = [](internal::Base64DecodeRoute route,
                         std::string_view chars, unsigned cut_seed) {
    std::mt19937 cuts(cut_seed);
    Base64Decoder decoder(route);
    std::string out;
    while (!chars.empty()) {
      const std::size_t k = std::min<std::size_t>(chars.size(), cuts() % 300);
      decoder.Feed(chars.substr(0, k), out);
      chars.remove_prefix(k);
    }
    decoder.Finish(out);
    return out;
  };
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int round = 0; round < 3000; ++round) {
    std::string chars;
    const std::size_t size = rng() % 700;
    while (chars.size() < size) {
      const unsigned kind = rng() % 20;
      if (kind < 14) {
        for (unsigned k = rng() % 80; k > 0; --k) chars += kAlphabet[rng() % 64];
      } else if (kind < 17) {
        chars += "\r\n";
      } else if (kind == 17) {
        chars += '=';
      } else if (kind == 18) {
        chars += ' ';
      } else {
        chars += static_cast<char>(0x80 + rng() % 128);
      }
    }
    const unsigned cut_seed = rng();
    const auto fails = [&](std::string_view c) {
      return decode(kBlocks64, c, cut_seed) != decode(kGroups, c, cut_seed) ||
             decode(kBlocks64, c, cut_seed) != Base64Decode(c);
    };
    if (!fails(chars)) continue;
    std::string small = chars;
    for (bool shrunk = true; shrunk;) {
      shrunk = false;
      for (std::size_t i = 0; i < small.size(); ++i) {
        std::string fewer = small;
        fewer.erase(i, 1);
        if (fails(fewer)) {
          small = fewer;
          shrunk = true;
          break;
        }
      }
    }
    ADD_FAILURE() << "round " << round << ": " << Show(small) << " decodes to "
                  << Show(decode(kBlocks64, small, cut_seed)) << ", want "
                  << Show(decode(kGroups, small, cut_seed));
    break;
  }
}

TEST(Base64DecodeTest, ReadsItsOwnOutputHoweverWrapped) {
  for (std::size_t n : {0, 1, 2, 56, 57, 58, 114, 256, 1000}) {
    const std::string bytes = Bytes(n);
    const std::string encoded = Base64Encode(bytes);
    std::string noisy;  // blanks, line breaks and other strays throughout
    const std::string strays[] = {" ", "\t", "\r\n", "\n", "-", "_",
                                  "\x80", "\xFF", "!", std::string(1, '\0')};
    for (std::size_t i = 0; i < encoded.size(); ++i) {
      noisy += strays[i % std::size(strays)];
      noisy += encoded[i];
    }
    noisy += " \r\n";
    for (const std::string& in : {encoded, WithoutLineBreaks(encoded), noisy}) {
      EXPECT_EQ(Base64Decode(in), bytes)
          << "Base64Decode(\"" << Show(in) << "\")";
    }
  }
}

TEST(Base64DecodeTest, IsLenient) {
  struct Decoding {
    std::string in;
    std::string want;
  };
  const std::vector<Decoding> cases = {
      // Pads don't end the data: padded groups in a row all decode.
      {"Zg==Zg==", "ff"},
      {"Zm8=Zm8=Zg==", "fofof"},
      // "=" counts as 64 wherever it stands.
      {"====", "\x04"},
      {"=AAA", std::string("\0\0\0", 3)},
      {"B=AA", std::string("\x08\0\0", 3)},
      // Third character "=" and fourth not: the first byte only.
      {"Zg=A", "f"},
      {"Zg=AZm8=", "ffo"},
      // A short last group.
      {"Zg", "f"},
      {"Zm8", "fo"},
      {"Zm9vZ", "foo"},
      // Everything outside the alphabet is dropped.
      {"Zm-9_v", "foo"},
      {"Z m\r\n9\tv", "foo"},
      {"Zm\xC3\xA9" "9v", "foo"},
      {" \r\n\t ", ""},
  };
  for (const Decoding& c : cases) {
    EXPECT_EQ(Base64Decode(c.in), c.want)
        << "Base64Decode(\"" << Show(c.in) << "\") = \""
        << Show(Base64Decode(c.in)) << "\", want \"" << Show(c.want) << "\"";
  }
}

struct TextCase {
  std::u16string in;
  CodePage cp;
  std::u16string want;
};

TEST(Base64TextTest, WorksOnTheCodePageBytes) {
  const std::vector<TextCase> encode = {
      {u"", 1252, u""},
      {u"\u00e9", 1252, u"6Q=="},
      {u"a\r\nb", 1252, u"YQ0KYg=="},  // a memo's line break is CR LF
      {u"\u4e2d\u6587", 936, u"1tDOxA=="},
      // Thai has no place in GBK: the default character "?" stands in.
      {u"\u4e2d\u0e01", 936, u"1tA/"},
  };
  for (const TextCase& c : encode) {
    EXPECT_EQ(Base64EncodeText(c.in, c.cp), c.want)
        << "Base64EncodeText(\"" << U8(c.in) << "\", " << c.cp << ") = \""
        << U8(Base64EncodeText(c.in, c.cp)) << "\"";
  }
  const std::vector<TextCase> decode = {
      {u"", 1252, u""},
      {u"\r\n \r\n", 1252, u""},
      {u"6Q==", 1252, u"\u00e9"},
      {u"1tDO\r\nxA==", 936, u"\u4e2d\u6587"},
      {u"YQBi", 1252, u"a"},  // "a", zero byte, "b": cut at the zero byte
      // U+4E04 is 81 41 in GBK: its trail byte "A" is an alphabet byte.
      {u"QUJ\u4e04", 936, u"AB@"},
      {u"QUJ\u4e04", 1252, u"AB"},  // one "?" byte, dropped
  };
  for (const TextCase& c : decode) {
    EXPECT_EQ(Base64DecodeText(c.in, c.cp), c.want)
        << "Base64DecodeText(\"" << U8(c.in) << "\", " << c.cp << ") = \""
        << U8(Base64DecodeText(c.in, c.cp)) << "\"";
  }
}

TEST(Base64TextTest, DecodesLongTextAsItsWholeByteForm) {
  // Groups with strays between them: blanks, characters that give no
  // alphabet byte, and four U+4E35 (81 51 in GBK), whose trail bytes are
  // the group "QQQQ".
  const std::u16string junk[] = {u"", u" ", u"\U0001F600", u"\u4e2d\r\n",
                                 std::u16string(4, u'\u4e35')};
  std::u16string body;
  for (std::size_t i = 0; body.size() < 40000; ++i) {
    const std::string three = {static_cast<char>('a' + i % 26),
                               static_cast<char>('A' + i % 23),
                               static_cast<char>('0' + i % 10)};
    for (char c : Base64Encode(three)) body += static_cast<char16_t>(c);
    body += junk[i % std::size(junk)];
  }
  // Long text reaches the code page in pieces; shifting it moves the cuts
  // across groups and characters.
  for (std::size_t shift = 0; shift < 8; ++shift) {
    const std::u16string text = std::u16string(shift, u' ') + body;
    const Text whole = AnsiToText(Base64Decode(TextToAnsi(text, 936)), 936);
    ASSERT_GT(whole.size(), 20000u);
    EXPECT_EQ(Base64DecodeText(text, 936), whole) << "shifted by " << shift;
  }
}

TEST(Base64TextEncoderTest, PiecesGiveWhatTheWholeTextGives) {
  // Lines of 57 bytes, GBK's two-byte characters and a surrogate pair (one
  // '?' in GBK) falling on every cut.
  std::u16string text;
  for (int i = 0; i < 9; ++i) text += u"line of text 中文 😀 ";
  const std::string want = [&] {
    const Text whole = Base64EncodeText(text, 936);
    return std::string(whole.begin(), whole.end());
  }();
  for (std::size_t piece = 1; piece <= text.size(); piece += piece < 8 ? 1 : 29) {
    Base64TextEncoder encoder(936);
    std::string got;
    for (std::size_t at = 0; at < text.size(); at += piece) {
      encoder.Feed(std::u16string_view(text).substr(at, piece), got);
    }
    encoder.Finish(got);
    EXPECT_EQ(got, want) << "pieces of " << piece << " units";
  }
  Base64TextEncoder encoder(1252);
  std::string empty;
  encoder.Finish(empty);
  EXPECT_EQ(empty, "");
  EXPECT_THROW(Base64TextEncoder(65000), std::invalid_argument);
}

}  // namespace
}  // namespace quorvane
