#include "countedtext.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>

namespace quorvane {
namespace {

// The '?' among `text`, stopping at its first U+0000 when `before_nul`.
std::size_t CountQuestionUnits(std::u16string_view text, bool before_nul) {
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  std::size_t count = 0;
#if defined(__SSE2__)
  const __m128i marks = _mm_set1_epi16(u'?');
  const __m128i zero = _mm_setzero_si128();
  while (end - p >= 8) {
    // Each lane counts up to 65535 blocks before it is summed.
    __m128i lanes = _mm_setzero_si128();
    const char16_t* const stop =
        p + std::min<std::ptrdiff_t>((end - p) / 8 * 8, 8 * 0xFFFF);
    for (; p < stop; p += 8) {
      const __m128i units =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      if (before_nul && _mm_movemask_epi8(_mm_cmpeq_epi16(units, zero)) != 0) {
        break;  // the rest one at a time, up to the U+0000
      }
      lanes = _mm_sub_epi16(lanes, _mm_cmpeq_epi16(units, marks));
    }
    // Unsigned 16-bit lanes summed in pairs as 32-bit ones.
    const __m128i low = _mm_and_si128(lanes, _mm_set1_epi32(0xFFFF));
    const __m128i high = _mm_srli_epi32(lanes, 16);
    __m128i sums = _mm_add_epi32(low, high);
    sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0x4E));
    sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0xB1));
    count += static_cast<std::uint32_t>(_mm_cvtsi128_si32(sums));
    if (p < stop) break;
  }
#endif
  for (; p < end; ++p) {
    if (before_nul && *p == u'\0') break;
    count += *p == u'?';
  }
  return count;
}

}  // namespace

std::size_t CountQuestionMarks(std::string_view bytes) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  std::size_t count = 0;
#if defined(__SSE2__)
  const __m128i marks = _mm_set1_epi8('?');
  while (end - p >= 16) {
    // Each byte lane counts up to 255 blocks before they are summed.
    __m128i lanes = _mm_setzero_si128();
    const char* const stop =
        p + std::min<std::ptrdiff_t>((end - p) / 16 * 16, 16 * 255);
    for (; p < stop; p += 16) {
      const __m128i chunk =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(chunk, marks));
    }
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    count +=
        static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
        static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
#endif
  for (; p < end; ++p) count += *p == '?';
  return count;
}

std::size_t LackedCharacters(std::u16string_view text, bool before_nul,
                             std::size_t marks, CodePage cp) {
  if (cp == kUtf8CodePage) {
    return CountUnmappable(before_nul ? UpToNul(text) : text, cp);
  }
  return marks - CountQuestionUnits(text, before_nul);
}

}  // namespace quorvane
