#include "quorvane/base64.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <utility>

#ifdef __x86_64__
#include <immintrin.h>
#endif

#include "quorvane/check.h"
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

constexpr std::size_t kLineBytes = kGroupsPerLine * 3;

#ifdef __x86_64__
// Whole lines, 12 bytes to 16 characters per step with SSSE3 (the
// multiply-and-shuffle method of Mula and Lemire): 48 of a line's 57 bytes
// this way, the last three groups one at a time. Every load of 16 bytes
// stays within the line. Same output as EncodeGroup; about three times as
// fast, which is what it takes to stay ahead of coreutils' base64.
__attribute__((target("ssse3"))) void EncodeLinesSsse3(const std::uint8_t*& s,
                                                       const std::uint8_t* end,
                                                       char*& out) {
  const __m128i shuffle =
      _mm_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1);
  const __m128i offsets = _mm_setr_epi8(
      'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
      '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
  for (; end - s >= static_cast<std::ptrdiff_t>(kLineBytes); s += kLineBytes) {
    for (int k = 0; k < 4; ++k, out += 16) {
      __m128i in =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 12 * k));
      in = _mm_shuffle_epi8(in, shuffle);
      // Each 32-bit lane holds one group; move its four 6-bit values into
      // the lane's four bytes.
      const __m128i high =
          _mm_mulhi_epu16(_mm_and_si128(in, _mm_set1_epi32(0x0FC0FC00)),
                          _mm_set1_epi32(0x04000040));
      const __m128i low =
          _mm_mullo_epi16(_mm_and_si128(in, _mm_set1_epi32(0x003F03F0)),
                          _mm_set1_epi32(0x01000010));
      const __m128i values = _mm_or_si128(high, low);
      // Value to character: an offset picked by range (A-Z, a-z, 0-9, +, /).
      __m128i range = _mm_subs_epu8(values, _mm_set1_epi8(51));
      const __m128i upper = _mm_cmpgt_epi8(_mm_set1_epi8(26), values);
      range = _mm_or_si128(range, _mm_and_si128(upper, _mm_set1_epi8(13)));
      const __m128i chars =
          _mm_add_epi8(values, _mm_shuffle_epi8(offsets, range));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), chars);
    }
    for (std::size_t g = 16; g < kGroupsPerLine; ++g, out += 4) {
      EncodeGroup(s + 3 * g, out);
    }
    *out++ = '\r';
    *out++ = '\n';
  }
}

#define QUORVANE_AVX2 __attribute__((target("avx2")))

// Eight groups' characters from the 24 bytes at s: the SSSE3 steps in each
// 128-bit lane, twelve bytes to a lane. Each lane is loaded on its own, so
// the load stays within the 28 bytes from s.
QUORVANE_AVX2 inline __m256i EncodeGroups8(const std::uint8_t* s) {
  const __m256i shuffle =
      _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10, 1, 0,
                       2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
  const __m256i offsets = _mm256_setr_epi8(
      'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
      '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0,
      'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
      '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
  __m256i in = _mm256_inserti128_si256(
      _mm256_castsi128_si256(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(s))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 12)), 1);
  in = _mm256_shuffle_epi8(in, shuffle);
  const __m256i high =
      _mm256_mulhi_epu16(_mm256_and_si256(in, _mm256_set1_epi32(0x0FC0FC00)),
                         _mm256_set1_epi32(0x04000040));
  const __m256i low =
      _mm256_mullo_epi16(_mm256_and_si256(in, _mm256_set1_epi32(0x003F03F0)),
                         _mm256_set1_epi32(0x01000010));
  const __m256i values = _mm256_or_si256(high, low);
  __m256i range = _mm256_subs_epu8(values, _mm256_set1_epi8(51));
  const __m256i upper = _mm256_cmpgt_epi8(_mm256_set1_epi8(26), values);
  range = _mm256_or_si256(range, _mm256_and_si256(upper, _mm256_set1_epi8(13)));
  return _mm256_add_epi8(values, _mm256_shuffle_epi8(offsets, range));
}

// Whole lines with AVX2: a line's first 48 bytes make 64 characters in two
// steps of EncodeGroups8, its last three groups go one at a time. For a
// processor with AVX2 but not AVX-512.
QUORVANE_AVX2 void EncodeLinesAvx2(const std::uint8_t*& s,
                                   const std::uint8_t* end, char*& out) {
  for (; end - s >= static_cast<std::ptrdiff_t>(kLineBytes); s += kLineBytes) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), EncodeGroups8(s));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32),
                        EncodeGroups8(s + 24));
    out += 64;
    for (std::size_t g = 16; g < kGroupsPerLine; ++g, out += 4) {
      EncodeGroup(s + 3 * g, out);
    }
    *out++ = '\r';
    *out++ = '\n';
  }
}

// Whole lines, a line at a time with AVX-512 VBMI (the shuffle, multishift
// and alphabet look-up of Mula and Lemire): the line's first 48 bytes make
// 64 characters in one register, its last 9 bytes 12 characters in another,
// where the CR LF is put in before it is stored. The loads and stores are
// masked to the line, so nothing past it is read or written.
#define QUORVANE_AVX512_VBMI \
  __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// Sixteen groups' characters: each lane's bytes picked, the 6-bit values
// shifted out, each looked up in the alphabet.
QUORVANE_AVX512_VBMI inline __m512i EncodeGroups16(__m512i in, __m512i shuffle,
                                                   __m512i shifts,
                                                   __m512i alphabet) {
  // (Masked with every lane: GCC 12 warns of the unmasked forms' undefined
  // source.)
  constexpr __mmask64 kAll = ~__mmask64{0};
  return _mm512_maskz_permutexvar_epi8(
      kAll,
      _mm512_maskz_multishift_epi64_epi8(
          kAll, shifts, _mm512_maskz_permutexvar_epi8(kAll, shuffle, in)),
      alphabet);
}

QUORVANE_AVX512_VBMI void EncodeLinesAvx512(const std::uint8_t*& s,
                                            const std::uint8_t* end,
                                            char*& out) {
  // Each 32-bit lane takes one group's bytes as 1, 0, 2, 1.
  const __m512i shuffle = _mm512_setr_epi32(
      0x01020001, 0x04050304, 0x07080607, 0x0a0b090a, 0x0d0e0c0d, 0x10110f10,
      0x13141213, 0x16171516, 0x191a1819, 0x1c1d1b1c, 0x1f201e1f, 0x22232122,
      0x25262425, 0x28292728, 0x2b2c2a2b, 0x2e2f2d2e);
  // The bit offsets of the four 6-bit values within each lane.
  const __m512i shifts = _mm512_set1_epi64(0x3036242a1016040a);
  const __m512i alphabet = _mm512_loadu_si512(kAlphabet);
  const __m512i crlf = _mm512_set1_epi16(0x0A0D);
  constexpr std::size_t kLineChars = kGroupsPerLine * 4 + 2;
  for (; end - s >= static_cast<std::ptrdiff_t>(kLineBytes);
       s += kLineBytes, out += kLineChars) {
    const __m512i head = EncodeGroups16(
        _mm512_maskz_loadu_epi8(0xFFFFFFFFFFFF, s), shuffle, shifts, alphabet);
    const __m512i tail = _mm512_mask_mov_epi8(
        EncodeGroups16(_mm512_maskz_loadu_epi8(0x1FF, s + 48), shuffle, shifts,
                       alphabet),
        0x3000, crlf);
    _mm512_storeu_si512(out, head);
    _mm512_mask_storeu_epi8(out + 64, 0x3FFF, tail);
  }
}

bool CanEncodeByAvx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi");
}

bool CanDecodeByBlocks64() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi") &&
         __builtin_cpu_supports("avx512vbmi2") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

// The value a byte from 0 to 127 takes in a block: kValue's, so "=" is
// kPad (which ends the fast way) and every other byte outside the alphabet
// kSkip (skipped, as a group at a time skips it).
constexpr std::array<std::uint8_t, 128> kBlockValue = [] {
  std::array<std::uint8_t, 128> t{};
  for (std::size_t b = 0; b < 128; ++b) t[b] = kValue[b];
  return t;
}();

// Where each of a block's output bytes is in its groups' 32-bit lanes:
// each lane's bytes 2, 1, 0, sixteen lanes to 48 bytes.
constexpr std::array<std::uint8_t, 64> kGroupBytes = [] {
  std::array<std::uint8_t, 64> t{};
  for (std::size_t j = 0; j < 16; ++j) {
    for (std::size_t k = 0; k < 3; ++k) {
      t[3 * j + k] = static_cast<std::uint8_t>(4 * j + 2 - k);
    }
  }
  return t;
}();

// The bytes of a 64-byte block at s that holds no "=", written at p: the
// values looked up (one two-table permute), those of the alphabet gathered
// (compress; every other byte is skipped), each four made three bytes
// (two multiply-adds and a permute) and the whole groups stored, masked
// to them. Returns the characters read, up to and with the last one of
// the last whole group (the skipped bytes past it too), or 0 for a block
// with a "=" or without a whole group, where nothing is written.
__attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi2,popcnt")))
std::size_t
DecodeBlock64(const std::uint8_t* s, char*& p) {
  constexpr __mmask64 kAll = ~__mmask64{0};
  const __m512i v = _mm512_loadu_si512(s);
  const __m512i values =
      _mm512_permutex2var_epi8(_mm512_loadu_si512(kBlockValue.data()), v,
                               _mm512_loadu_si512(kBlockValue.data() + 64));
  // Bytes from 0x80 on are looked up by their low seven bits: set aside.
  const std::uint64_t high = _mm512_movepi8_mask(v);
  const std::uint64_t bad =
      _mm512_cmpeq_epi8_mask(values, _mm512_set1_epi8(kPad)) & ~high;
  const std::uint64_t data =
      _mm512_cmplt_epu8_mask(values, _mm512_set1_epi8(64)) & ~high;
  const auto count = static_cast<unsigned>(__builtin_popcountll(data));
  const unsigned whole = count & ~3U;
  if (bad != 0 || whole == 0) return 0;
  const __m512i packed = _mm512_maskz_compress_epi8(data, values);
  // a*64 + b and c*64 + d, then (ab << 12) + cd: the group's 24 bits.
  const __m512i pairs =
      _mm512_maddubs_epi16(packed, _mm512_set1_epi32(0x01400140));
  const __m512i groups =
      _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00011000));
  const __m512i order = _mm512_loadu_si512(kGroupBytes.data());
  const unsigned bytes = whole / 4 * 3;
  _mm512_mask_storeu_epi8(p, (std::uint64_t{1} << bytes) - 1,
                          _mm512_maskz_permutexvar_epi8(kAll, order, groups));
  p += bytes;
  if (whole == count) return 64;
  // Up to the whole groups' last character.
  return static_cast<std::size_t>(__builtin_ctzll(
             _pdep_u64(std::uint64_t{1} << (whole - 1), data))) +
         1;
}
#endif

using internal::Base64EncodeRoute;

// Writes the encoding of `in` to `out`, which holds EncodedSize(in.size())
// units, and returns where it ended; CharT is char for bytes or char16_t
// for text. Whole lines of bytes go by `route`.
template <typename CharT>
CharT* EncodeInto(std::string_view in, CharT* out,
                  Base64EncodeRoute route = Base64EncodeRoute::kGroups) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(in.data());
  const auto* const end = s + in.size();
#ifdef __x86_64__
  if constexpr (std::is_same_v<CharT, char>) {
    if (route == Base64EncodeRoute::kAvx512) EncodeLinesAvx512(s, end, out);
    if (route == Base64EncodeRoute::kAvx2) EncodeLinesAvx2(s, end, out);
    if (route == Base64EncodeRoute::kSsse3) EncodeLinesSsse3(s, end, out);
  }
#endif
  for (; end - s >= static_cast<std::ptrdiff_t>(kLineBytes); s += kLineBytes) {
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
  if (s == end) return out;
  const std::uint8_t rest[3] = {s[0], end - s == 2 ? s[1] : std::uint8_t{0}, 0};
  EncodeGroup(rest, out);
  if (end - s == 1) out[2] = '=';
  out[3] = '=';
  if (groups + 1 == kGroupsPerLine) {
    out[4] = '\r';
    out[5] = '\n';
    return out + 6;
  }
  return out + 4;
}

// The fastest route this processor runs.
Base64EncodeRoute BestRoute() {
  using enum Base64EncodeRoute;
  static const Base64EncodeRoute best =
      internal::CanBase64EncodeBy(kAvx512)  ? kAvx512
      : internal::CanBase64EncodeBy(kAvx2)  ? kAvx2
      : internal::CanBase64EncodeBy(kSsse3) ? kSsse3
                                            : kGroups;
  return best;
}

// The bytes a group of values can yield. "=" takes part with the value 64,
// which overlaps the neighbouring value's bits, hence + rather than |.
char First(const unsigned* x) {
  return static_cast<char>(4 * x[0] + x[1] / 16);
}
char Second(const unsigned* x) {
  return static_cast<char>(16 * x[1] + x[2] / 4);
}
char Third(const unsigned* x) { return static_cast<char>(64 * x[2] + x[3]); }

// Text goes to the code page in pieces this long, so its byte form never
// exists whole.
constexpr std::size_t kPieceUnits = 32 * 1024;

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  return internal::Base64EncodeBy(BestRoute(), bytes);
}

bool internal::CanBase64EncodeBy(Base64EncodeRoute route) {
#ifdef __x86_64__
  switch (route) {
    case Base64EncodeRoute::kGroups:
      return true;
    case Base64EncodeRoute::kSsse3:
      __builtin_cpu_init();
      return __builtin_cpu_supports("ssse3");
    case Base64EncodeRoute::kAvx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2");
    case Base64EncodeRoute::kAvx512:
      return CanEncodeByAvx512();
  }
  return false;
#else
  return route == Base64EncodeRoute::kGroups;
#endif
}

std::string internal::Base64EncodeBy(Base64EncodeRoute route,
                                     std::string_view bytes) {
  QUORVANE_DCHECK(CanBase64EncodeBy(route));
  std::string out(EncodedSize(bytes.size()), '\0');
  EncodeInto(bytes, out.data(), route);
  return out;
}

std::string Base64Decode(std::string_view chars) {
  std::string out;
  out.reserve(chars.size() / 4 * 3 + 2);
  Base64Decoder decoder;
  decoder.Feed(chars, out);
  decoder.Finish(out);
  return out;
}

std::size_t Base64Encoder::FeedSize(std::size_t n) const {
  return EncodedSize((pending_.size() + n) / kLineBytes * kLineBytes);
}

char* Base64Encoder::FeedInto(std::string_view bytes, char* out) {
  if (!pending_.empty()) {
    const std::size_t take =
        std::min(bytes.size(), kLineBytes - pending_.size());
    pending_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (pending_.size() < kLineBytes) return out;
    out = EncodeInto(pending_, out, BestRoute());
    pending_.clear();
  }
  const std::size_t whole = bytes.size() / kLineBytes * kLineBytes;
  out = EncodeInto(bytes.substr(0, whole), out, BestRoute());
  pending_.assign(bytes.substr(whole));
  return out;
}

void Base64Encoder::Feed(std::string_view bytes, std::string& out) {
  const std::size_t at = out.size();
  out.resize(at + FeedSize(bytes.size()));
  [[maybe_unused]] const char* end = FeedInto(bytes, out.data() + at);
  QUORVANE_DCHECK(end == out.data() + out.size());
}

void Base64Encoder::Feed(std::string_view bytes, OutBytes& out) {
  const std::size_t size = FeedSize(bytes.size());
  char* const room = out.Room(size);
  const char* end = FeedInto(bytes, room);
  // What was written is what was sized: the room is not zeroed, so a byte
  // short would send out whatever the storage held.
  QUORVANE_DCHECK(end == room + size);
  out.Wrote(static_cast<std::size_t>(end - room));
}

void Base64Encoder::Finish(std::string& out) {
  const std::size_t at = out.size();
  out.resize(at + EncodedSize(pending_.size()));
  EncodeInto(pending_, out.data() + at);
  pending_.clear();
}

void Base64Encoder::Finish(OutBytes& out) {
  const std::size_t size = EncodedSize(pending_.size());
  char* const room = out.Room(size);
  const char* end = EncodeInto(pending_, room);
  QUORVANE_DCHECK(end == room + size);
  out.Wrote(static_cast<std::size_t>(end - room));
  pending_.clear();
}

bool internal::CanBase64DecodeBy(Base64DecodeRoute route) {
#ifdef __x86_64__
  return route == Base64DecodeRoute::kGroups || CanDecodeByBlocks64();
#else
  return route == Base64DecodeRoute::kGroups;
#endif
}

Base64Decoder::Base64Decoder() {
  static const bool blocks =
      internal::CanBase64DecodeBy(internal::Base64DecodeRoute::kBlocks64);
  blocks_ = blocks;
}

Base64Decoder::Base64Decoder(internal::Base64DecodeRoute route)
    : blocks_(route == internal::Base64DecodeRoute::kBlocks64) {
  QUORVANE_DCHECK(internal::CanBase64DecodeBy(route));
}

void Base64Decoder::Feed(std::string_view chars, std::string& out) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(chars.data());
  const std::size_t n = chars.size();
  // Whole groups yield at most 3 bytes per 4 values.
  const std::size_t at = out.size();
  out.resize(at + (k_ + n) / 4 * 3);
  char* p = out.data() + at;
  unsigned* const x = values_;
  std::size_t i = 0;
  std::size_t blocks_from = 0;  // where to try a block again
  while (i < n) {
#ifdef __x86_64__
    // Between groups, a block without "=" goes at once; after a block with
    // one, its characters go a group at a time.
    if (blocks_ && k_ == 0 && i >= blocks_from && n - i >= 64) {
      const std::size_t used = DecodeBlock64(s + i, p);
      if (used != 0) {
        i += used;
        continue;
      }
      blocks_from = i + 64;
    }
#endif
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
    x[k_++] = v;
    if (k_ < 4) continue;
    k_ = 0;
    *p++ = First(x);
    // A pad in third place leaves only the first byte, whatever follows.
    if (x[2] == kPad) continue;
    *p++ = Second(x);
    if (x[3] != kPad) *p++ = Third(x);
  }
  out.resize(static_cast<std::size_t>(p - out.data()));
}

void Base64Decoder::Finish(std::string& out) {
  // A short last group: two values give one byte, three give two, one none.
  if (k_ >= 2) out.push_back(First(values_));
  if (k_ == 3) out.push_back(Second(values_));
  k_ = 0;
}

Text Base64EncodeToText(std::string_view bytes) {
  Text out(EncodedSize(bytes.size()), u'\0');
  EncodeInto(bytes, out.data());
  return out;
}

Text Base64EncodeText(std::u16string_view text, CodePage cp) {
  return Base64EncodeToText(TextToAnsi(text, cp));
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
  bytes_.Feed(TextToAnsi(text, cp_), out);
}

void Base64TextEncoder::Finish(std::string& out) {
  if (held_) bytes_.Feed(TextToAnsi(std::u16string_view(&held_, 1), cp_), out);
  held_ = 0;
  bytes_.Finish(out);
}

Text Base64DecodeText(std::u16string_view text, CodePage cp) {
  // Only ASCII bytes are kept, and no unit gives more than one of them.
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3 + 2);
  Base64Decoder decoder;
  ForEachTextPiece(text, kPieceUnits, [&](std::u16string_view piece) {
    decoder.Feed(TextToAnsi(piece, cp), bytes);
    return true;
  });
  decoder.Finish(bytes);
  return AnsiToText(bytes, cp);
}

}  // namespace quorvane
