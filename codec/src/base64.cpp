#include "quorvane/base64.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "quorvane/utf8.h"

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

// Two output characters for every 12 bits, so a group takes two lookups.
template <typename CharT>
constexpr std::array<std::array<CharT, 2>, 4096> kPairs = [] {
  std::array<std::array<CharT, 2>, 4096> t{};
  for (std::size_t v = 0; v < 4096; ++v) {
    t[v] = {static_cast<CharT>(kAlphabet[v >> 6]),
            static_cast<CharT>(kAlphabet[v & 63])};
  }
  return t;
}();

// Writes three bytes at `s` as four characters at `out`.
template <typename CharT>
void EncodeGroup(const std::uint8_t* s, CharT* out) {
  const std::uint32_t v = s[0] << 16 | s[1] << 8 | s[2];
  std::memcpy(out, kPairs<CharT>[v >> 12].data(), 2 * sizeof(CharT));
  std::memcpy(out + 2, kPairs<CharT>[v & 0xFFF].data(), 2 * sizeof(CharT));
}

// Writes the encoding of `in` to `out`, which holds EncodedSize(in.size())
// units; CharT is char for bytes or char16_t for text.
template <typename CharT>
void EncodeInto(std::string_view in, CharT* out) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(in.data());
  const auto* const end = s + in.size();
  constexpr std::size_t kLineBytes = kGroupsPerLine * 3;
  for (; end - s >= static_cast<std::ptrdiff_t>(kLineBytes);
       s += kLineBytes) {
    for (std::size_t g = 0; g < kGroupsPerLine; ++g, out += 4) {
      EncodeGroup(s + 3 * g, out);
    }
    *out++ = '\r';
    *out++ = '\n';
  }
  // Fewer than 19 groups are left: a line break only if a padded last
  // group completes the line.
  std::size_t groups = 0;
  for (; end - s >= 3; s += 3, out += 4, ++groups) EncodeGroup(s, out);
  if (s == end) return;
  const std::uint8_t rest[3] = {s[0], end - s == 2 ? s[1] : std::uint8_t{0},
                                0};
  EncodeGroup(rest, out);
  if (end - s == 1) out[2] = '=';
  out[3] = '=';
  if (groups + 1 == kGroupsPerLine) {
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

// Lenient decoding that takes its input in pieces: a group may straddle two.
class Decoder {
 public:
  // Sized for `expected` input bytes in all; more only costs a regrowth.
  explicit Decoder(std::size_t expected) : out_(expected / 4 * 3 + 2, '\0') {}

  void Feed(std::string_view piece) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(piece.data());
    const std::size_t n = piece.size();
    // Whole groups yield at most 3 bytes per 4 values; Finish adds 2.
    const std::size_t room = used_ + (k_ + n) / 4 * 3 + 2;
    if (room > out_.size()) out_.resize(std::max(room, 2 * out_.size()));
    char* p = out_.data() + used_;
    std::size_t i = 0;
    while (i < n) {
      // Fast path: four data characters in a row make a whole group.
      if (k_ == 0 && i + 4 <= n) {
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
      g_.x[k_++] = v;
      if (k_ < 4) continue;
      k_ = 0;
      *p++ = g_.First();
      // A pad in third place leaves only the first byte, whatever follows.
      if (g_.x[2] == kPad) continue;
      *p++ = g_.Second();
      if (g_.x[3] != kPad) *p++ = g_.Third();
    }
    used_ = static_cast<std::size_t>(p - out_.data());
  }

  // The bytes, after those of a short last group: two values give one
  // byte, three give two, one gives none.
  std::string Finish() && {
    if (k_ >= 2) out_[used_++] = g_.First();
    if (k_ == 3) out_[used_++] = g_.Second();
    out_.resize(used_);
    return std::move(out_);
  }

 private:
  std::string out_;
  std::size_t used_ = 0;
  Group g_{};
  std::size_t k_ = 0;  // values gathered for the current group
};

// Text goes to the code page in pieces this long, so its byte form never
// exists whole.
constexpr std::size_t kPieceUnits = 32 * 1024;

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out(EncodedSize(bytes.size()), '\0');
  EncodeInto(bytes, out.data());
  return out;
}

std::string Base64Decode(std::string_view chars) {
  Decoder decoder(chars.size());
  decoder.Feed(chars);
  return std::move(decoder).Finish();
}

Text Base64EncodeText(std::u16string_view text, CodePage cp) {
  const ByteString bytes = TextToAnsi(text, cp);
  Text out(EncodedSize(bytes.size()), u'\0');
  EncodeInto(bytes, out.data());
  return out;
}

Base64TextEncoder::Base64TextEncoder(CodePage cp) : cp_(cp) {
  if (!IsSupportedCodePage(cp)) {
    throw std::invalid_argument("unsupported code page " + std::to_string(cp));
  }
}

void Base64TextEncoder::Feed(std::u16string_view text, std::string& out) {
  if (text.empty()) return;
  std::u16string joined;
  if (held_) {
    joined.reserve(text.size() + 1);
    joined.push_back(held_);
    joined.append(text);
    text = joined;
    held_ = 0;
  }
  if (IsHighSurrogate(text.back())) {
    held_ = text.back();
    text.remove_suffix(1);
  }
  pending_ += TextToAnsi(text, cp_);
  constexpr std::size_t kLineBytes = kGroupsPerLine * 3;
  const std::size_t whole = pending_.size() / kLineBytes * kLineBytes;
  const std::size_t at = out.size();
  out.resize(at + EncodedSize(whole));
  EncodeInto(std::string_view(pending_).substr(0, whole), out.data() + at);
  pending_.erase(0, whole);
}

void Base64TextEncoder::Finish(std::string& out) {
  if (held_) pending_ += TextToAnsi(std::u16string_view(&held_, 1), cp_);
  held_ = 0;
  const std::size_t at = out.size();
  out.resize(at + EncodedSize(pending_.size()));
  EncodeInto(pending_, out.data() + at);
  pending_.clear();
}

Text Base64DecodeText(std::u16string_view text, CodePage cp) {
  // Only ASCII bytes are kept, and no unit gives more than one of them.
  Decoder decoder(text.size());
  ForEachTextPiece(text, kPieceUnits, [&](std::u16string_view piece) {
    decoder.Feed(TextToAnsi(piece, cp));
    return true;
  });
  return AnsiToText(std::move(decoder).Finish(), cp);
}

}  // namespace quorvane
