// Runs of ASCII, sixteen bytes at a time: ASCII is the same in UTF-8,
// UTF-16 and every code page here, and most text is ASCII, so the
// conversions copy runs of it instead of reading each unit.
#ifndef QUORVANE_CODEC_ASCII_H
#define QUORVANE_CODEC_ASCII_H

#include <cstddef>
#include <type_traits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quorvane::internal {

#ifdef __SSE2__
using AsciiBlock = __m128i;
#else
struct AsciiBlock {};  // never passed: without SSE2 every unit goes alone
#endif

// Stores nothing: for AsciiRun when only the run's length is wanted.
struct NoStore {
  void operator()(std::size_t) const {}
  void operator()(std::size_t, AsciiBlock) const {}
};

#ifdef __SSE2__
// A bit for each byte of the block's units that are from 0x80 on (two bits
// a unit for char16_t).
template <class Unit>
[[gnu::always_inline]] inline int HighMask(__m128i v) {
  if constexpr (sizeof(Unit) == 1) {
    return _mm_movemask_epi8(v);
  } else {
    const __m128i above =
        _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80)));
    return ~_mm_movemask_epi8(_mm_cmpeq_epi16(above, _mm_setzero_si128())) &
           0xFFFF;
  }
}
#endif

// The unit as a number: a byte from 0 to 0xFF, or a UTF-16 unit.
template <class Unit>
constexpr unsigned ValueOf(Unit u) {
  static_assert(sizeof(Unit) == 1 || std::is_same_v<Unit, char16_t>);
  if constexpr (sizeof(Unit) == 1) {
    return static_cast<unsigned char>(u);
  } else {
    return u;
  }
}

// The length of the run of units below 0x80 at the start of s[0, n), for
// bytes (char, unsigned char) or UTF-16 units (char16_t). Sixteen bytes are
// read at a time with SSE2; each block read whole is passed to
// store(offset, block) before it is looked at, ASCII or not, so a caller
// with room for n units stores it in the form it needs and keeps only the
// run. Each unit after the last whole block is passed to store(offset)
// while it is ASCII. Pass NoStore{} to only measure.
template <class Unit, class Store>
[[nodiscard, gnu::always_inline]] inline std::size_t AsciiRun(const Unit* s,
                                                              std::size_t n,
                                                              Store&& store) {
  std::size_t i = 0;
#ifdef __SSE2__
  constexpr std::size_t kBlock = 16 / sizeof(Unit);
  for (; n - i >= kBlock; i += kBlock) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    store(i, v);
    if (const int high = HighMask<Unit>(v); high != 0) {
      return i + static_cast<std::size_t>(__builtin_ctz(high)) / sizeof(Unit);
    }
  }
#endif
  for (; i < n && ValueOf(s[i]) < 0x80; ++i) store(i);
  return i;
}

// How many of the units s[0, n) are from 0x80 on, sixteen bytes at a time
// with SSE2: what sizes a result where such units take more room.
template <class Unit>
[[nodiscard]] inline std::size_t CountNonAscii(const Unit* s, std::size_t n) {
  std::size_t count = 0;
  std::size_t i = 0;
#ifdef __SSE2__
  constexpr std::size_t kBlock = 16 / sizeof(Unit);
  for (; n - i >= kBlock; i += kBlock) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    count += static_cast<std::size_t>(__builtin_popcount(HighMask<Unit>(v))) /
             sizeof(Unit);
  }
#endif
  for (; i < n; ++i) count += ValueOf(s[i]) >= 0x80;
  return count;
}

// Copies the run of bytes below 0x80 at the start of s[0, n) to `out`,
// which has room for n bytes (more than the run may be written); returns
// the run's length.
[[nodiscard, gnu::always_inline]] inline std::size_t CopyAsciiRun(
    const unsigned char* s, std::size_t n, char* out) {
  struct {
    const unsigned char* s;
    char* out;
    void operator()(std::size_t i) const { out[i] = static_cast<char>(s[i]); }
    void operator()(std::size_t i, AsciiBlock v) const {
#ifdef __SSE2__
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
#else
      (void)i, (void)v;
#endif
    }
  } store{s, out};
  return AsciiRun(s, n, store);
}

// CopyAsciiRun, each byte widened to a UTF-16 unit.
[[nodiscard, gnu::always_inline]] inline std::size_t WidenAsciiRun(
    const unsigned char* s, std::size_t n, char16_t* out) {
  struct {
    const unsigned char* s;
    char16_t* out;
    void operator()(std::size_t i) const { out[i] = s[i]; }
    void operator()(std::size_t i, AsciiBlock v) const {
#ifdef __SSE2__
      const __m128i zero = _mm_setzero_si128();
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                       _mm_unpacklo_epi8(v, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8),
                       _mm_unpackhi_epi8(v, zero));
#else
      (void)i, (void)v;
#endif
    }
  } store{s, out};
  return AsciiRun(s, n, store);
}

// CopyAsciiRun from UTF-16 units, each narrowed to a byte.
[[nodiscard, gnu::always_inline]] inline std::size_t NarrowAsciiRun(
    const char16_t* s, std::size_t n, char* out) {
  struct {
    const char16_t* s;
    char* out;
    void operator()(std::size_t i) const { out[i] = static_cast<char>(s[i]); }
    void operator()(std::size_t i, AsciiBlock v) const {
#ifdef __SSE2__
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i),
                       _mm_packus_epi16(v, v));
#else
      (void)i, (void)v;
#endif
    }
  } store{s, out};
  return AsciiRun(s, n, store);
}

}  // namespace quorvane::internal

#endif
