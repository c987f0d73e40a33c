// Percent forms ("%" and two hex digits, or the byte itself) of 32 bytes at
// once with AVX-512, for the url encoder and the escaper's ASCII.
#ifndef QUORVANE_CODEC_PERCENT_FORMS_H
#define QUORVANE_CODEC_PERCENT_FORMS_H

#include <array>
#include <cstddef>
#include <cstdint>

#ifdef __SSE2__
#include <immintrin.h>
#endif

namespace quorvane::internal {

#ifdef __SSE2__
#define QUORVANE_AVX512_VL \
  __attribute__((          \
      target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,popcnt")))

// Each of 64 bytes read as a hex digit (either case): its value, and a
// mask of the bytes that are one.
struct HexDigits64 {
  __m512i value;
  __mmask64 ok;
};

__attribute__((target("avx512f,avx512bw"))) inline HexDigits64 HexDigitsOf64(
    __m512i v) {
  const __m512i digit = _mm512_sub_epi8(v, _mm512_set1_epi8('0'));
  const __mmask64 is_digit = _mm512_cmple_epu8_mask(digit, _mm512_set1_epi8(9));
  const __m512i letter = _mm512_sub_epi8(
      _mm512_or_si512(v, _mm512_set1_epi8(0x20)), _mm512_set1_epi8('a'));
  const __mmask64 is_letter =
      _mm512_cmple_epu8_mask(letter, _mm512_set1_epi8(5));
  const __m512i value =
      _mm512_mask_add_epi8(_mm512_maskz_mov_epi8(is_digit, digit), is_letter,
                           letter, _mm512_set1_epi8(10));
  return {value, is_digit | is_letter};
}

// True where PercentFormBlocks32 can run.
[[nodiscard]] inline bool CanWritePercentFormBlocks() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512vbmi") &&
         __builtin_cpu_supports("avx512vbmi2") &&
         __builtin_cpu_supports("popcnt");
}

// For PercentFormBlocks32: each output place of 32 bytes' forms, three
// places a byte, read from three slots of 32 (slot k holds byte k of each
// byte's form; slots 0 and 1 in one vector, 2 in another): where the
// place's byte comes from, which input byte it belongs to, and which byte
// of the form.
struct PercentPlaces {
  std::array<std::uint8_t, 128> from;
  std::array<std::uint8_t, 128> byte_of;
  std::array<std::uint8_t, 128> place_in_form;
};

constexpr PercentPlaces MakePercentPlaces() {
  PercentPlaces t{};
  for (unsigned place = 0; place < 96; ++place) {
    const unsigned j = place / 3;
    const unsigned k = place % 3;
    t.from[place] = static_cast<std::uint8_t>(k * 32 + j);
    t.byte_of[place] = static_cast<std::uint8_t>(j);
    t.place_in_form[place] = static_cast<std::uint8_t>(k);
  }
  for (unsigned place = 96; place < 128; ++place) t.place_in_form[place] = 3;
  return t;
}

inline constexpr PercentPlaces kPercentPlaces = MakePercentPlaces();

QUORVANE_AVX512_VL inline __m512i LoadTable(const std::uint8_t* p) {
  return _mm512_loadu_si512(p);
}

// `low` and `high` as one vector. (The masked inserts: GCC 12 warns that
// the plain ones' filler is unset.)
QUORVANE_AVX512_VL inline __m512i Join(__m256i low, __m256i high) {
  return _mm512_maskz_inserti64x4(
      0xFF, _mm512_maskz_inserti64x4(0xFF, _mm512_setzero_si512(), low, 0),
      high, 1);
}

// Writes the form of each byte of s[0, n), and-ed with `byte_mask` (0xFF,
// or 0x7F to read each byte as its low seven bits), at `out`, 32 bytes at
// a time: the byte itself (a space as `space_as`) where lengths[byte] is 1
// (for ASCII; a byte from 0x80 on always takes three), else "%" and its
// two hex digits from `hex` (16 characters). Each byte's form is made in three
// slots at once, laid out three places a byte, and the places each form
// uses gathered by a compress. A block's stores reach 64 bytes past what
// it wrote; it stops while `stop` bytes are left, for the caller to finish
// a byte at a time. Returns the bytes written; `done` is the input taken.
// Needs CanWritePercentFormBlocks().
QUORVANE_AVX512_VL inline std::size_t PercentFormBlocks32(
    const unsigned char* s, std::size_t n, std::size_t stop,
    unsigned char byte_mask, const std::uint8_t* lengths, const char* hex,
    char space_as, char* out, std::size_t& done) {
  const __m512i lengths_low = LoadTable(lengths);
  const __m512i lengths_high = LoadTable(lengths + 64);
  const __m512i from_low = LoadTable(kPercentPlaces.from.data());
  const __m512i from_high = LoadTable(kPercentPlaces.from.data() + 64);
  const __m512i byte_low = LoadTable(kPercentPlaces.byte_of.data());
  const __m512i byte_high = LoadTable(kPercentPlaces.byte_of.data() + 64);
  const __m512i k_low = LoadTable(kPercentPlaces.place_in_form.data());
  const __m512i k_high = LoadTable(kPercentPlaces.place_in_form.data() + 64);
  const __m256i digits = _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(hex)));
  const __m256i low4 = _mm256_set1_epi8(0x0F);
  char* p = out;
  std::size_t i = 0;
  while (n - i >= stop && n - i >= 32) {
    const __m256i v = _mm256_and_si256(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)),
        _mm256_set1_epi8(static_cast<char>(byte_mask)));
    const __mmask32 high = _mm256_movepi8_mask(v);
    // Form lengths by the low seven bits, then 3 for every byte from 0x80.
    const __m256i length = _mm256_mask_mov_epi8(
        _mm512_maskz_extracti64x4_epi64(
            0xF,
            _mm512_permutex2var_epi8(lengths_low, Join(v, v), lengths_high), 0),
        high, _mm256_set1_epi8(3));
    const __mmask32 kept = _mm256_cmpeq_epi8_mask(length, _mm256_set1_epi8(1));
    const __mmask32 space = _mm256_cmpeq_epi8_mask(v, _mm256_set1_epi8(' '));
    const __m256i first = _mm256_mask_mov_epi8(
        _mm256_set1_epi8('%'), kept,
        _mm256_mask_mov_epi8(v, space, _mm256_set1_epi8(space_as)));
    const __m256i digits_high = _mm256_shuffle_epi8(
        digits, _mm256_and_si256(_mm256_srli_epi16(v, 4), low4));
    const __m256i digits_low =
        _mm256_shuffle_epi8(digits, _mm256_and_si256(v, low4));
    const __m512i slots = Join(first, digits_high);
    const __m512i last = Join(digits_low, digits_low);
    const __m512i lengths32 = Join(length, length);
    const __mmask64 keep_low = _mm512_cmplt_epu8_mask(
        k_low,
        _mm512_maskz_permutexvar_epi8(~std::uint64_t{0}, byte_low, lengths32));
    const __mmask64 keep_high = _mm512_cmplt_epu8_mask(
        k_high,
        _mm512_maskz_permutexvar_epi8(~std::uint64_t{0}, byte_high, lengths32));
    _mm512_storeu_si512(
        p, _mm512_maskz_compress_epi8(
               keep_low, _mm512_permutex2var_epi8(slots, from_low, last)));
    p += __builtin_popcountll(keep_low);
    _mm512_storeu_si512(
        p, _mm512_maskz_compress_epi8(
               keep_high, _mm512_permutex2var_epi8(slots, from_high, last)));
    p += __builtin_popcountll(keep_high);
    i += 32;
  }
  done = i;
  return static_cast<std::size_t>(p - out);
}

#undef QUORVANE_AVX512_VL
#endif

}  // namespace quorvane::internal

#endif
