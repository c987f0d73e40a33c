#include "quorvane/base64.h"

#include <array>
#include <cstdint>

namespace quorvane {
namespace {

constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kGroupsPerLine = 19;  // 76 characters
constexpr std::uint8_t kPad = 64;           // the value "=" takes
constexpr std::uint8_t kSkip = 0xFF;        // a byte outside the alphabet

// Byte -> its value in the alphabet, kPad for "=", kSkip for anything else.
constexpr std::array<std::uint8_t, 256> kValue = [] {
  std::array<std::uint8_t, 256> t{};
  for (auto& v : t) v = kSkip;
  for (std::uint8_t i = 0; i < 64; ++i) {
    t[static_cast<unsigned char>(kAlphabet[i])] = i;
  }
  t['='] = kPad;
  return t;
}();

constexpr std::size_t EncodedSize(std::size_t bytes) {
  const std::size_t groups = (bytes + 2) / 3;
  return groups * 4 + groups / kGroupsPerLine * 2;
}

// Writes the encoding of `in` to `out`, which holds EncodedSize(in.size())
// units; CharT is char for bytes or char16_t for text.
template <typename CharT>
void EncodeInto(std::string_view in, CharT* out) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(in.data());
  const std::size_t n = in.size();
  std::size_t i = 0;
  std::size_t groups_on_line = 0;
  for (; i + 3 <= n; i += 3) {
    const std::uint32_t v = s[i] << 16 | s[i + 1] << 8 | s[i + 2];
    out[0] = kAlphabet[v >> 18];
    out[1] = kAlphabet[(v >> 12) & 63];
    out[2] = kAlphabet[(v >> 6) & 63];
    out[3] = kAlphabet[v & 63];
    out += 4;
    if (++groups_on_line == kGroupsPerLine) {
      out[0] = '\r';
      out[1] = '\n';
      out += 2;
      groups_on_line = 0;
    }
  }
  if (i == n) return;
  const std::uint32_t v = s[i] << 16 | (i + 1 < n ? s[i + 1] << 8 : 0);
  out[0] = kAlphabet[v >> 18];
  out[1] = kAlphabet[(v >> 12) & 63];
  out[2] = i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=';
  out[3] = '=';
  if (++groups_on_line == kGroupsPerLine) {
    out[4] = '\r';
    out[5] = '\n';
  }
}

// The bytes a group of values can yield. "=" takes part with the value 64,
// which overlaps the neighbouring value's bits, hence + rather than |.
struct Group {
  unsigned x[4];
  char First() const { return static_cast<char>(4 * x[0] + x[1] / 16); }
  char Second() const { return static_cast<char>(16 * x[1] + x[2] / 4); }
  char Third() const { return static_cast<char>(64 * x[2] + x[3]); }
};

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out(EncodedSize(bytes.size()), '\0');
  EncodeInto(bytes, out.data());
  return out;
}

std::string Base64Decode(std::string_view chars) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(chars.data());
  const std::size_t n = chars.size();
  std::string out(n / 4 * 3 + 2, '\0');
  char* p = out.data();
  Group g{};
  int k = 0;  // values gathered for the current group
  std::size_t i = 0;
  while (i < n) {
    // Fast path: four data characters in a row make a whole group.
    if (k == 0 && i + 4 <= n) {
      const std::uint8_t a = kValue[s[i]], b = kValue[s[i + 1]],
                         c = kValue[s[i + 2]], d = kValue[s[i + 3]];
      if ((a | b | c | d) < 64) {
        const std::uint32_t v = a << 18 | b << 12 | c << 6 | d;
        p[0] = static_cast<char>(v >> 16);
        p[1] = static_cast<char>(v >> 8);
        p[2] = static_cast<char>(v);
        p += 3;
        i += 4;
        continue;
      }
    }
    const std::uint8_t v = kValue[s[i++]];
    if (v == kSkip) continue;
    g.x[k++] = v;
    if (k < 4) continue;
    k = 0;
    *p++ = g.First();
    // A pad in third place leaves only the first byte, whatever follows.
    if (g.x[2] == kPad) continue;
    *p++ = g.Second();
    if (g.x[3] != kPad) *p++ = g.Third();
  }
  // A short last group: two values give one byte, three give two.
  if (k >= 2) {
    g.x[k] = 0;
    *p++ = g.First();
    if (k == 3) *p++ = g.Second();
  }
  out.resize(static_cast<std::size_t>(p - out.data()));
  return out;
}

Text Base64EncodeText(std::u16string_view text, CodePage cp) {
  const ByteString bytes = TextToAnsi(text, cp);
  Text out(EncodedSize(bytes.size()), u'\0');
  EncodeInto(bytes, out.data());
  return out;
}

Text Base64DecodeText(std::u16string_view text, CodePage cp) {
  return AnsiToText(Base64Decode(TextToAnsi(text, cp)), cp);
}

}  // namespace quorvane
