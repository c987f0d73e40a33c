// Well-formed UTF-8, sixteen bytes at a time: each byte is classed by its
// own high nibble and the nibbles of the byte before it (three table
// lookups), which finds every error of Table 3-7 between two bytes; what a
// lead byte needs of the second and third byte after it is checked by
// where the leads of three- and four-byte sequences stand. This is the
// published "lookup" validation of Keiser and Lemire.
#include "utf8_validate.h"

#include <array>
#include <cstring>

#ifdef __SSE2__
#include <immintrin.h>
#endif

namespace quorvane::internal {

#ifdef __SSE2__
namespace {

// Error bits: a pair of bytes (the one before, this one) is wrong where the
// three lookups all set the same bit.
constexpr std::uint8_t kTooShort = 1 << 0;      // lead, then ASCII or a lead
constexpr std::uint8_t kTooLong = 1 << 1;       // ASCII, then a continuation
constexpr std::uint8_t kOverlong3 = 1 << 2;     // E0 80..9F
constexpr std::uint8_t kTooLarge = 1 << 3;      // F4 90..BF, F5..FF
constexpr std::uint8_t kSurrogate = 1 << 4;     // ED A0..BF
constexpr std::uint8_t kOverlong2 = 1 << 5;     // C0, C1
constexpr std::uint8_t kTooLarge1000 = 1 << 6;  // F5..FF 80..8F
constexpr std::uint8_t kOverlong4 = 1 << 6;     // F0 80..8F
constexpr std::uint8_t kTwoConts = 1 << 7;      // continuation, continuation
// Errors the low nibble of the byte before cannot tell apart.
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

using Nibbles = std::array<std::uint8_t, 16>;

// The errors a pair may hold, by the high nibble of the byte before.
constexpr Nibbles kByte1High = {
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,  // ASCII
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTwoConts,
    kTwoConts,
    kTwoConts,
    kTwoConts,                                           // continuation
    kTooShort | kOverlong2,                              // C0..CF
    kTooShort,                                           // D0..DF
    kTooShort | kOverlong3 | kSurrogate,                 // E0..EF
    kTooShort | kTooLarge | kTooLarge1000 | kOverlong4,  // F0..FF
};
// By the low nibble of the byte before.
constexpr Nibbles kByte1Low = {
    kCarry | kOverlong3 | kOverlong2 | kOverlong4,    // _0
    kCarry | kOverlong2,                              // _1
    kCarry,                                           // _2
    kCarry,                                           // _3
    kCarry | kTooLarge,                               // _4
    kCarry | kTooLarge | kTooLarge1000,               // _5
    kCarry | kTooLarge | kTooLarge1000,               // _6
    kCarry | kTooLarge | kTooLarge1000,               // _7
    kCarry | kTooLarge | kTooLarge1000,               // _8
    kCarry | kTooLarge | kTooLarge1000,               // _9
    kCarry | kTooLarge | kTooLarge1000,               // _A
    kCarry | kTooLarge | kTooLarge1000,               // _B
    kCarry | kTooLarge | kTooLarge1000,               // _C
    kCarry | kTooLarge | kTooLarge1000 | kSurrogate,  // _D
    kCarry | kTooLarge | kTooLarge1000,               // _E
    kCarry | kTooLarge | kTooLarge1000,               // _F
};
// By the high nibble of the byte itself.
constexpr Nibbles kByte2High = {
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,  // ASCII
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 |
        kOverlong4,                                              // 80..8F
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,  // 90..9F
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,  // A0..AF
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,  // B0..BF
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,  // leads
};
// A block's last three bytes above these start a sequence it cuts short.
constexpr Nibbles kIncompleteAbove = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,     0xFF,     0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0 - 1, 0xE0 - 1, 0xC0 - 1,
};

__m128i Load(const Nibbles& table) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data()));
}

struct Checker {
  __m128i byte1_high = Load(kByte1High);
  __m128i byte1_low = Load(kByte1Low);
  __m128i byte2_high = Load(kByte2High);
  __m128i incomplete_above = Load(kIncompleteAbove);
  __m128i low_nibble = _mm_set1_epi8(0x0F);
  __m128i error = _mm_setzero_si128();
  __m128i previous = _mm_setzero_si128();
  // Where the previous block's last bytes start a sequence it cut short.
  __m128i incomplete = _mm_setzero_si128();

  __attribute__((target("ssse3"))) __m128i HighNibble(__m128i v) const {
    return _mm_and_si128(_mm_srli_epi16(v, 4), low_nibble);
  }

  __attribute__((target("ssse3"))) void Block(__m128i input) {
    if (_mm_movemask_epi8(input) == 0) {
      // ASCII: only a sequence cut short before it can be wrong.
      error = _mm_or_si128(error, incomplete);
      previous = input;
      incomplete = _mm_setzero_si128();
      return;
    }
    const __m128i prev1 = _mm_alignr_epi8(input, previous, 15);
    const __m128i special = _mm_and_si128(
        _mm_and_si128(
            _mm_shuffle_epi8(byte1_high, HighNibble(prev1)),
            _mm_shuffle_epi8(byte1_low, _mm_and_si128(prev1, low_nibble))),
        _mm_shuffle_epi8(byte2_high, HighNibble(input)));
    // A byte two after a three- or four-byte lead, or three after a
    // four-byte one, must be a continuation: then, and only then, the pair
    // check above set bit 7 (two continuations) for it.
    const __m128i prev2 = _mm_alignr_epi8(input, previous, 14);
    const __m128i prev3 = _mm_alignr_epi8(input, previous, 13);
    const __m128i third = _mm_subs_epu8(prev2, _mm_set1_epi8(0xE0 - 0x80));
    const __m128i fourth = _mm_subs_epu8(prev3, _mm_set1_epi8(0xF0 - 0x80));
    const __m128i must_continue = _mm_and_si128(
        _mm_or_si128(third, fourth), _mm_set1_epi8(static_cast<char>(0x80)));
    error = _mm_or_si128(error, _mm_xor_si128(must_continue, special));
    incomplete = _mm_subs_epu8(input, incomplete_above);
    previous = input;
  }

  __attribute__((target("ssse3"))) bool Ok() const {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(error, _mm_setzero_si128())) ==
           0xFFFF;
  }
};

}  // namespace

__attribute__((target("ssse3"))) bool IsWellFormedUtf8Ssse3(
    const unsigned char* s, std::size_t n) {
  Checker check;
  std::size_t i = 0;
  for (; n - i >= 16; i += 16) {
    check.Block(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
    // Stop early on a bad sequence, now and then, not at every block.
    if ((i & 0xFFF) == 0 && !check.Ok()) return false;
  }
  // The rest padded with ASCII, then ASCII once more: a sequence cut short
  // at the end is an error as it is before ASCII.
  alignas(16) unsigned char last[16] = {};
  std::memcpy(last, s + i, n - i);
  check.Block(_mm_load_si128(reinterpret_cast<const __m128i*>(last)));
  check.Block(_mm_setzero_si128());
  return check.Ok();
}

#endif

}  // namespace quorvane::internal
