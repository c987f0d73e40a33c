#include "quorvane/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "ascii.h"
#include "quorvane/check.h"
#include "utf8_validate.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quorvane {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Allowed range of the second byte of a sequence, by lead byte (Unicode
// Table 3-7). Later continuation bytes are always 0x80..0xBF.
struct SecondByteRange {
  std::uint8_t lo, hi;
};

constexpr SecondByteRange SecondRange(std::uint8_t lead) {
  switch (lead) {
    case 0xE0:
      return {0xA0, 0xBF};
    case 0xED:
      return {0x80, 0x9F};
    case 0xF0:
      return {0x90, 0xBF};
    case 0xF4:
      return {0x80, 0x8F};
    default:
      return {0x80, 0xBF};
  }
}

// Number of bytes of a well-formed sequence with this lead byte; 0 for a
// byte that can never start one (continuation bytes, C0, C1, F5..FF).
constexpr int SequenceLength(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

constexpr bool IsContinuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

// Decodes `bytes` into `out`, which holds bytes.size() units; returns the
// units written.
std::size_t DecodeUtf8(std::string_view bytes, char16_t* out) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t n = bytes.size();
  char16_t* p = out;
  std::size_t i = 0;
  // Throughout, p - out <= i: no sequence yields more units than bytes.
  while (i < n) {
    // ASCII sixteen bytes at a time (there is room: n - i units are left).
    const std::size_t ascii = internal::WidenAsciiRun(s + i, n - i, p);
    i += ascii;
    p += ascii;
    // Then characters one at a time up to the next ASCII byte.
    while (i < n) {
      const std::uint8_t lead = s[i];
      if (lead < 0x80) {
        *p++ = lead;
        ++i;
        if (n - i >= 16) break;  // back to the block loop
        continue;
      }
      const Utf8Char ch = DecodeUtf8Char(s + i, n - i);
      i += ch.length;
      if (ch.code_point < 0x10000) {
        *p++ = static_cast<char16_t>(ch.code_point);
      } else {
        p[0] = static_cast<char16_t>(0xD7C0 + (ch.code_point >> 10));
        p[1] = static_cast<char16_t>(0xDC00 + (ch.code_point & 0x3FF));
        p += 2;
      }
    }
  }
  return static_cast<std::size_t>(p - out);
}

// Bytes Utf16ToUtf8 sizes for `text`: 1, 2 or 3 a unit by its value, so a
// surrogate pair counts 6 for the 4 it takes and a lone one 3.
std::size_t Utf8SizeBound(std::u16string_view text) {
  const char16_t* u = text.data();
  const std::size_t n = text.size();
  std::size_t size = n;
  std::size_t i = 0;
#ifdef __SSE2__
  // Lanes count down by one for each unit below 0x80 and again below 0x800,
  // in rounds short enough that no lane passes -32768.
  const __m128i zero = _mm_setzero_si128();
  const __m128i below_80 = _mm_set1_epi16(0x7F);
  const __m128i below_800 = _mm_set1_epi16(0x7FF);
  while (n - i >= 8) {
    const std::size_t round_end = i + std::min<std::size_t>(n - i, 8 * 8192);
    __m128i small = zero;  // minus the units below each bound, by lane
    std::size_t units = 0;
    for (; round_end - i >= 8; i += 8, units += 8) {
      const __m128i v =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i));
      small = _mm_add_epi16(small,
                            _mm_cmpeq_epi16(_mm_subs_epu16(v, below_80), zero));
      small = _mm_add_epi16(
          small, _mm_cmpeq_epi16(_mm_subs_epu16(v, below_800), zero));
    }
    // Sum the eight lanes as 32-bit values.
    const __m128i sign = _mm_cmpgt_epi16(zero, small);
    __m128i sum = _mm_add_epi32(_mm_unpacklo_epi16(small, sign),
                                _mm_unpackhi_epi16(small, sign));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
    const auto below = static_cast<std::size_t>(-_mm_cvtsi128_si32(sum));
    size += 2 * units - below;
  }
#endif
  for (; i < n; ++i) size += (u[i] >= 0x80) + (u[i] >= 0x800);
  return size;
}

// Encodes `text` into `out`, which holds Utf8SizeBound(text) bytes; returns
// the bytes written.
std::size_t EncodeUtf8(std::u16string_view text, char* out) {
  const char16_t* u = text.data();
  const std::size_t n = text.size();
  char* p = out;
  std::size_t i = 0;
  // Throughout, the room left is at least Utf8SizeBound of the units left,
  // which is at least their number.
  while (i < n) {
    // ASCII eight units at a time (there is room, as above).
    const std::size_t ascii = internal::NarrowAsciiRun(u + i, n - i, p);
    i += ascii;
    p += ascii;
    while (i < n) {
      std::uint32_t c = u[i];
      if (c < 0x80) {
        *p++ = static_cast<char>(c);
        ++i;
        if (n - i >= 8) break;  // back to the block loop
        continue;
      }
      if (c < 0x800) {
        p[0] = static_cast<char>(0xC0 | (c >> 6));
        p[1] = static_cast<char>(0x80 | (c & 0x3F));
        p += 2;
        ++i;
        continue;
      }
      if (c < 0xD800 || c > 0xDFFF) {
        p[0] = static_cast<char>(0xE0 | (c >> 12));
        p[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        p[2] = static_cast<char>(0x80 | (c & 0x3F));
        p += 3;
        ++i;
        continue;
      }
      if (c <= 0xDBFF && i + 1 < n && IsLowSurrogate(u[i + 1])) {
        c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00u);
        p[0] = static_cast<char>(0xF0 | (c >> 18));
        p[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        p[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        p[3] = static_cast<char>(0x80 | (c & 0x3F));
        p += 4;
        i += 2;
        continue;
      }
      // A lone surrogate: U+FFFD.
      p[0] = static_cast<char>(0xEF);
      p[1] = static_cast<char>(0xBF);
      p[2] = static_cast<char>(0xBD);
      p += 3;
      ++i;
    }
  }
  return static_cast<std::size_t>(p - out);
}

}  // namespace

namespace internal {

// Takes continuation bytes while they fit; the first misfit ends the
// maximal subpart and is read again as a fresh start.
Utf8Char DecodeUtf8CharSlowly(const unsigned char* s, std::size_t n) {
  const std::uint8_t lead = s[0];
  const int length = SequenceLength(lead);
  if (length == 0) return {kReplacement, 1};
  std::uint32_t c = lead & (0xFF >> (length + 1));
  int taken = 1;
  const SecondByteRange second = SecondRange(lead);
  while (taken < length && static_cast<std::size_t>(taken) < n) {
    const std::uint8_t b = s[taken];
    const bool fits = taken == 1 ? (b >= second.lo && b <= second.hi)
                                 : (b >= 0x80 && b <= 0xBF);
    if (!fits) break;
    c = (c << 6) | (b & 0x3F);
    ++taken;
  }
  return {taken < length ? kReplacement : c, static_cast<std::size_t>(taken)};
}

}  // namespace internal

std::size_t Utf8WholePrefix(std::string_view bytes) {
  const std::size_t n = bytes.size();
  for (std::size_t j = n; j > 0 && n - j < 3; --j) {
    const auto b = static_cast<std::uint8_t>(bytes[j - 1]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further
    const int length = SequenceLength(b);
    return length > static_cast<int>(n - j + 1) ? j - 1 : n;
  }
  return n;
}

bool IsAscii(std::string_view bytes) {
  return internal::AsciiRun(bytes.data(), bytes.size(), internal::NoStore{}) ==
         bytes.size();
}

bool IsWellFormedUtf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t n = bytes.size();
#ifdef __SSE2__
  // Every stream checks its whole input, so this is worth a table walk in
  // SIMD lanes: several times the speed of the loop below on text that is
  // not ASCII.
  static const bool have_ssse3 =
      (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
  if (have_ssse3) return internal::IsWellFormedUtf8Ssse3(s, n);
#endif
  std::size_t i = 0;
  while (i < n) {
    // ASCII sixteen bytes at a time while it lasts.
    i += internal::AsciiRun(s + i, n - i, internal::NoStore{});
    while (i < n) {
      const std::uint8_t lead = s[i];
      if (lead < 0x80) {
        ++i;
        if (n - i >= 16) break;  // back to the block loop
        continue;
      }
      const int length = SequenceLength(lead);
      if (length == 0 || n - i < static_cast<std::size_t>(length)) return false;
      const SecondByteRange second = SecondRange(lead);
      if (s[i + 1] < second.lo || s[i + 1] > second.hi) return false;
      for (int k = 2; k < length; ++k) {
        if (!IsContinuation(s[i + k])) return false;
      }
      i += static_cast<std::size_t>(length);
    }
  }
  return true;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  AppendUtf16AsUtf8(text, out);
  return out;
}

void AppendUtf16AsUtf8(std::u16string_view text, std::string& out) {
  // Sized from a counting pass (a surrogate pair counts 6 for its 4 bytes):
  // touching fresh memory costs more than the pass.
  const std::size_t size = Utf8SizeBound(text);
  const std::size_t at = out.size();
  out.resize(at + size);
  const std::size_t written = EncodeUtf8(text, out.data() + at);
  // A pair was sized 6 and takes 4, so the bytes may fall short of the size,
  // never beyond it.
  QUORVANE_DCHECK(written <= size);
  out.resize(at + written);
}

std::u16string Utf8ToUtf16(std::string_view bytes) {
  std::u16string out;
  AppendUtf8AsUtf16(bytes, out);
  return out;
}

void AppendUtf8AsUtf16(std::string_view bytes, std::u16string& out) {
  const std::size_t at = out.size();
  out.resize(at + bytes.size());
  const std::size_t written = DecodeUtf8(bytes, out.data() + at);
  QUORVANE_DCHECK(written <= bytes.size());  // one unit per byte at most
  out.resize(at + written);
}

}  // namespace quorvane
