#include "quorvane/escape.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "ascii.h"
#include "percent_forms.h"
#include "quorvane/check.h"
#include "quorvane/utf8.h"

#ifdef __SSE2__
#include <immintrin.h>
#endif

namespace quorvane {
namespace {

constexpr char16_t kHexDigits[] = u"0123456789abcdef";

constexpr bool IsAlnum(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
         (c >= u'a' && c <= u'z');
}

// What EscapeText writes for each ASCII unit: the unit itself or "%xx",
// padded to four units so that one 8-byte store writes any of them.
struct AsciiForms {
  std::array<std::array<char16_t, 4>, 128> form;
  std::array<std::uint8_t, 128> length;
};

// Letters and digits are always copied; the caller's kept set adds to them.
constexpr AsciiForms FormsFor(std::u16string_view kept) {
  AsciiForms t{};
  for (char16_t c = 0; c < 128; ++c) {
    const bool copied = IsAlnum(c) || kept.find(c) != std::u16string_view::npos;
    t.form[c] = copied ? std::array<char16_t, 4>{c, 0, 0, 0}
                       : std::array<char16_t, 4>{u'%', kHexDigits[c >> 4],
                                                 kHexDigits[c & 0xF], 0};
    t.length[c] = copied ? 1 : 3;
  }
  return t;
}

// FormsFor as bytes, each padded to four for one store.
struct AsciiByteForms {
  std::array<std::array<char, 4>, 128> form;
  std::array<std::uint8_t, 128> length;
};

constexpr AsciiByteForms ByteFormsFor(std::u16string_view kept) {
  const AsciiForms forms = FormsFor(kept);
  AsciiByteForms t{};
  for (std::size_t c = 0; c < 128; ++c) {
    for (std::size_t k = 0; k < 4; ++k) {
      t.form[c][k] = static_cast<char>(forms.form[c][k]);
    }
  }
  t.length = forms.length;
  return t;
}

// The page's own forms, made once.
constexpr AsciiByteForms kPageForms = ByteFormsFor(kEscapeKeptSet);

// The byte forms for `kept`: the page's own, or made into `made`.
const AsciiByteForms& ByteFormsFor(std::u16string_view kept,
                                   AsciiByteForms& made) {
  if (kept == kEscapeKeptSet) return kPageForms;
  made = ByteFormsFor(kept);
  return made;
}

// How many of s[0, n) are from 0x80 on: each byte's top bit, summed sixteen
// at a time by psadbw with SSE2.
std::size_t CountHighBytes(const unsigned char* s, std::size_t n) {
  std::size_t count = 0;
  std::size_t i = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi8(1);
  __m128i sums = zero;  // two 64-bit sums
  for (; n - i >= 16; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    sums = _mm_add_epi64(
        sums, _mm_sad_epu8(_mm_and_si128(_mm_srli_epi16(v, 7), one), zero));
  }
  count = static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
          static_cast<std::size_t>(
              _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
#endif
  for (; i < n; ++i) count += s[i] >> 7;
  return count;
}

// Two lower-case hex digits for each byte value, as they are stored.
constexpr std::array<std::array<char, 2>, 256> kHexPairs = [] {
  std::array<std::array<char, 2>, 256> t{};
  for (unsigned b = 0; b < 256; ++b) {
    t[b] = {static_cast<char>(kHexDigits[b >> 4]),
            static_cast<char>(kHexDigits[b & 0xF])};
  }
  return t;
}();

// Writes "\uxxxx" for `c` at p as bytes; returns the end.
char* WriteUnitForm(char16_t c, char* p) {
  p[0] = '\\';
  p[1] = 'u';
  std::memcpy(p + 2, kHexPairs[c >> 8].data(), 2);
  std::memcpy(p + 4, kHexPairs[c & 0xFF].data(), 2);
  return p + 6;
}

// Value of a hex digit, or -1; indexed by ASCII unit.
constexpr std::array<std::int8_t, 128> kHexValue = [] {
  std::array<std::int8_t, 128> t{};
  for (auto& v : t) v = -1;
  for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<std::int8_t>(i);
  for (int i = 0; i < 6; ++i) {
    t['a' + i] = t['A' + i] = static_cast<std::int8_t>(10 + i);
  }
  return t;
}();

constexpr int HexValue(char16_t c) { return c < 128 ? kHexValue[c] : -1; }

// The error the run time's hex conversion raises for "0x" + `digits`.
[[noreturn]] void ThrowNotAnInteger(std::u16string_view digits) {
  throw ConvertError("''0x" + Utf16ToUtf8(digits) +
                     "'' is not a valid integer value");
}

// True when one of the four units packed in `w` is `unit`.
constexpr bool HasUnit(std::uint64_t w, char16_t unit) {
  constexpr std::uint64_t kOnes = 0x0001000100010001;
  constexpr std::uint64_t kHighs = 0x8000800080008000;
  const std::uint64_t x = w ^ (kOnes * unit);
  return ((x - kOnes) & ~x & kHighs) != 0;
}

// Reads the `count` units at `p` as one hex number; throws if one of them
// is not a hex digit.
char16_t ReadHex(const char16_t* p, int count) {
  unsigned value = 0;
  for (int i = 0; i < count; ++i) {
    const int digit = HexValue(p[i]);
    if (digit < 0) ThrowNotAnInteger({p, static_cast<std::size_t>(count)});
    value = value << 4 | static_cast<unsigned>(digit);
  }
  return static_cast<char16_t>(value);
}

// Hex digit values shifted to where a form's digit goes, or kNotHex for a
// byte that is not a hex digit: a form's value is its digits' entries or'ed,
// and one test of the result finds a digit that is not hex.
constexpr std::uint32_t kNotHex = 0x80000000;

constexpr std::array<std::uint32_t, 256> ShiftedHexTable(int shift) {
  std::array<std::uint32_t, 256> t{};
  for (unsigned c = 0; c < 256; ++c) {
    t[c] = c < 128 && kHexValue[c] >= 0
               ? static_cast<std::uint32_t>(kHexValue[c]) << shift
               : kNotHex;
  }
  return t;
}

constexpr std::array<std::uint32_t, 256> kHexAt0 = ShiftedHexTable(0);
constexpr std::array<std::uint32_t, 256> kHexAt4 = ShiftedHexTable(4);
constexpr std::array<std::uint32_t, 256> kHexAt8 = ShiftedHexTable(8);
constexpr std::array<std::uint32_t, 256> kHexAt12 = ShiftedHexTable(12);

// Writes UnEscapeUtf8Piece's units as UTF-8 at p: a high surrogate waits
// for the unit after it, a lone surrogate is U+FFFD, and U+0000 ends the
// writing.
struct UnitWriter {
  char* p;
  char16_t high;
  bool ended;

  void Replacement() {
    p[0] = static_cast<char>(0xEF);
    p[1] = static_cast<char>(0xBF);
    p[2] = static_cast<char>(0xBD);
    p += 3;
  }

  // A high surrogate left waiting, written as U+FFFD before what follows.
  void FlushHigh() {
    if (high != 0) {
      Replacement();
      high = 0;
    }
  }

  [[gnu::always_inline]] void Unit(std::uint32_t u) {
    if (ended) return;
    if (high != 0) {
      if (IsLowSurrogate(static_cast<char16_t>(u))) {
        const std::uint32_t c =
            0x10000 + ((high - 0xD800u) << 10) + (u - 0xDC00u);
        p[0] = static_cast<char>(0xF0 | (c >> 18));
        p[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        p[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        p[3] = static_cast<char>(0x80 | (c & 0x3F));
        p += 4;
        high = 0;
        return;
      }
      FlushHigh();
    }
    if (u < 0x80) {
      if (u == 0) {
        ended = true;
        return;
      }
      *p++ = static_cast<char>(u);
    } else if (u < 0x800) {
      p[0] = static_cast<char>(0xC0 | (u >> 6));
      p[1] = static_cast<char>(0x80 | (u & 0x3F));
      p += 2;
    } else if ((u & 0xF800) != 0xD800) {
      p[0] = static_cast<char>(0xE0 | (u >> 12));
      p[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      p[2] = static_cast<char>(0x80 | (u & 0x3F));
      p += 3;
    } else if (u < 0xDC00) {
      high = static_cast<char16_t>(u);
    } else {
      Replacement();
    }
  }
};

// The bytes a run copied by UnEscapeUtf8Piece stops at: a form's start,
// or U+0000, which ends the output.
constexpr bool StopsRun(unsigned char c) {
  return c == '%' || c == '\\' || c == 0;
}

// The length of the run of bytes at s[0, n) none of which StopsRun, each
// copied to `out` (sixteen at a time, with SSE2, where a whole block may be
// stored past the run: the caller has room for n bytes at out).
[[gnu::always_inline]] inline std::size_t CopyRun(const unsigned char* s,
                                                  std::size_t n, char* out) {
  std::size_t i = 0;
#ifdef __SSE2__
  const __m128i percent = _mm_set1_epi8('%');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i zero = _mm_setzero_si128();
  for (; n - i >= 16; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
    const __m128i stops = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, percent), _mm_cmpeq_epi8(v, backslash)),
        _mm_cmpeq_epi8(v, zero));
    if (const int mask = _mm_movemask_epi8(stops); mask != 0) {
      return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
  }
#endif
  for (; i < n && !StopsRun(s[i]); ++i) out[i] = static_cast<char>(s[i]);
  return i;
}

// UnEscapeUtf8Piece's common case, with SSE2: copies the run up to the
// next "%", "\\" or zero byte sixteen bytes at a time, then decodes the form
// there when it names a unit that is neither U+0000 nor a surrogate, and
// goes on. Returns where it stopped: at anything else (a zero byte, a
// backslash without "u", digits that are not hex, a unit the writer must
// see, a waiting high surrogate), or within sixteen bytes of the end, for
// the caller's one-at-a-time loop. Writes as that loop would (a copied run
// may be stored sixteen bytes whole: it has room for n - i bytes at w.p and
// three more).
[[gnu::always_inline]] inline std::size_t UnEscapeBlocks(const unsigned char* s,
                                                         std::size_t n,
                                                         std::size_t i,
                                                         UnitWriter& w) {
#ifdef __SSE2__
  if (w.high != 0 || w.ended) return i;
  const __m128i percent = _mm_set1_epi8('%');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i zero = _mm_setzero_si128();
  char* p = w.p;
  while (n - i >= 16) {
    unsigned char c = s[i];
    if (c != '%' && c != '\\') {  // forms often follow forms: no scan then
      const __m128i v =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
      const int stops = _mm_movemask_epi8(
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, percent),
                                    _mm_cmpeq_epi8(v, backslash)),
                       _mm_cmpeq_epi8(v, zero)));
      if (stops == 0) {
        i += 16;
        p += 16;
        continue;
      }
      const auto run = static_cast<std::size_t>(__builtin_ctz(stops));
      i += run;
      p += run;
      if (n - i < 6) break;
      c = s[i];
    }
    const bool wide = s[i + 1] == 'u';
    if (c == 0 || (c == '\\' && !wide)) break;
    const std::uint32_t u = wide ? kHexAt12[s[i + 2]] | kHexAt8[s[i + 3]] |
                                       kHexAt4[s[i + 4]] | kHexAt0[s[i + 5]]
                                 : kHexAt4[s[i + 1]] | kHexAt0[s[i + 2]];
    // Not hex (kNotHex), U+0000, or a surrogate: the caller's.
    if (u - 1 >= 0xFFFF || (u & 0xF800) == 0xD800) break;
    // The UTF-8 of u in one little-endian store of four bytes.
    std::uint32_t bytes = u;
    if (u >= 0x800) {
      bytes = (0xE0 | u >> 12) | (0x80 | (u >> 6 & 0x3F)) << 8 |
              (0x80 | (u & 0x3F)) << 16;
      std::memcpy(p, &bytes, sizeof bytes);
      p += 3;
    } else if (u >= 0x80) {
      bytes = (0xC0 | u >> 6) | (0x80 | (u & 0x3F)) << 8;
      std::memcpy(p, &bytes, sizeof bytes);
      p += 2;
    } else {
      *p++ = static_cast<char>(u);
    }
    i += wide ? 6 : 3;
  }
  w.p = p;
#else
  (void)s, (void)n, (void)w;
#endif
  return i;
}

#ifdef __SSE2__
#define QUORVANE_AVX512_VL \
  __attribute__((          \
      target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,popcnt")))

// For EscapeBlocks16: each output place of sixteen characters' forms, six
// places a character (its form's bytes, then places it does not use), read
// from six slots of sixteen (slot k holds byte k of each character's form;
// slots 0-3 in one vector, 4 and 5 in another): where the place's byte
// comes from, which character it belongs to, and which byte of its form
// it is.
struct FormPlaces {
  std::array<std::uint8_t, 128> from;
  std::array<std::uint8_t, 128> character;
  std::array<std::uint8_t, 128> byte;
};

constexpr FormPlaces MakeFormPlaces() {
  FormPlaces t{};
  for (unsigned place = 0; place < 96; ++place) {
    const unsigned j = place / 6;
    const unsigned k = place % 6;
    t.from[place] =
        static_cast<std::uint8_t>(k < 4 ? k * 16 + j : 64 + (k - 4) * 16 + j);
    t.character[place] = static_cast<std::uint8_t>(j);
    t.byte[place] = static_cast<std::uint8_t>(k);
  }
  for (unsigned place = 96; place < 128; ++place) t.byte[place] = 6;  // never
  return t;
}

constexpr FormPlaces kFormPlaces = MakeFormPlaces();

QUORVANE_AVX512_VL inline __m512i Load64(const std::uint8_t* p) {
  return _mm512_loadu_si512(p);
}

// Where the bytes are UTF-8 continuation bytes (0x80..0xBF).
QUORVANE_AVX512_VL inline __mmask16 Continues(__m128i x) {
  return _mm_cmpeq_epi8_mask(
      _mm_and_si128(x, _mm_set1_epi8(static_cast<char>(0xC0))),
      _mm_set1_epi8(static_cast<char>(0x80)));
}

// AppendEscapedUtf8 sixteen bytes at a time with AVX-512 (VL, VBMI and
// VBMI2), where the bytes are ASCII and well-formed two- and three-byte
// sequences (the text of nearly every language): each character's form is
// made in six slots at once (for ASCII the byte or "%" and two hex digits,
// by `lengths`, the ASCII forms' lengths; for the others "\u" and the four
// hex digits of the code point), laid out six places a character, and the
// places each form uses gathered by a compress. A sequence the block's last
// bytes start is read whole, the next block starting after it. Returns
// where it stopped: at a block holding anything else (a four-byte
// sequence, bytes not well formed), or within eighteen bytes of the end.
// Writes up to 64 bytes past what it has written at p.
QUORVANE_AVX512_VL std::size_t EscapeBlocks16(const unsigned char* s,
                                              std::size_t n, std::size_t i,
                                              const std::uint8_t* lengths,
                                              char*& out) {
  const __m512i lengths_low = Load64(lengths);
  const __m512i lengths_high = Load64(lengths + 64);
  const __m512i from_low = Load64(kFormPlaces.from.data());
  const __m512i from_high = Load64(kFormPlaces.from.data() + 64);
  const __m512i character_low = Load64(kFormPlaces.character.data());
  const __m512i character_high = Load64(kFormPlaces.character.data() + 64);
  const __m512i byte_low = Load64(kFormPlaces.byte.data());
  const __m512i byte_high = Load64(kFormPlaces.byte.data() + 64);
  const __m128i hex =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>("0123456789abcdef"));
  const __m128i low4 = _mm_set1_epi8(0x0F);
  const auto b = [](int x) { return static_cast<char>(x); };
  char* p = out;
  while (n - i >= 18) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i v1 =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 1));
    const __m128i v2 =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 2));
    const __mmask16 high = _mm_movepi8_mask(v);
    const __mmask16 ascii = static_cast<__mmask16>(~high);
    const __mmask16 cont = Continues(v);
    const __mmask16 next_cont = Continues(v1);
    const __mmask16 third_cont = Continues(v2);
    const __mmask16 lead2 = _mm_cmple_epu8_mask(
        _mm_sub_epi8(v, _mm_set1_epi8(b(0xC2))), _mm_set1_epi8(0xDF - 0xC2));
    const __mmask16 lead3 = _mm_cmpeq_epi8_mask(
        _mm_and_si128(v, _mm_set1_epi8(b(0xF0))), _mm_set1_epi8(b(0xE0)));
    const __mmask16 leads = lead2 | lead3;
    // E0 before 80..9F is overlong, ED before A0..BF a surrogate.
    const __mmask16 v1_low = _mm_cmplt_epu8_mask(v1, _mm_set1_epi8(b(0xA0)));
    const __mmask16 wrong =
        (high & ~cont & ~leads) | (leads & ~next_cont) | (lead3 & ~third_cont) |
        (cont & ~static_cast<__mmask16>(leads << 1 | lead3 << 2)) |
        (_mm_cmpeq_epi8_mask(v, _mm_set1_epi8(b(0xE0))) & v1_low) |
        (_mm_cmpeq_epi8_mask(v, _mm_set1_epi8(b(0xED))) & ~v1_low);
    if (wrong != 0) break;
    // The code point's four nibbles: from the lead and the byte after it
    // (two bytes), or the two after it (three).
    const __m128i x = _mm_mask_mov_epi8(v, lead3, v1);
    const __m128i y = _mm_mask_mov_epi8(v1, lead3, v2);
    const __m128i n3 =
        _mm_maskz_and_epi32(0xF, _mm_maskz_mov_epi8(lead3, v), low4);
    const __m128i n2 =
        _mm_and_si128(_mm_and_si128(_mm_srli_epi16(x, 2), low4),
                      _mm_mask_mov_epi8(_mm_set1_epi8(0x07), lead3, low4));
    const __m128i n1 =
        _mm_or_si128(_mm_and_si128(_mm_slli_epi16(x, 2), _mm_set1_epi8(0x0C)),
                     _mm_and_si128(_mm_srli_epi16(y, 4), _mm_set1_epi8(0x03)));
    const __m128i n0 = _mm_and_si128(y, low4);
    const __m128i ascii_high = _mm_and_si128(_mm_srli_epi16(v, 4), low4);
    const __m128i ascii_low = _mm_and_si128(v, low4);
    // ASCII: its form's length from the caller's table, 1 (copied) or 3.
    // (The masked extract: GCC 12 warns of the plain cast's unset filler.)
    const __m128i ascii_length = _mm512_maskz_extracti32x4_epi32(
        0xF,
        _mm512_permutex2var_epi8(lengths_low, _mm512_zextsi128_si512(v),
                                 lengths_high),
        0);
    const __mmask16 copied =
        ascii & _mm_cmpeq_epi8_mask(ascii_length, _mm_set1_epi8(1));
    const __m128i slot0 =
        _mm_mask_mov_epi8(_mm_set1_epi8('\\'), ascii,
                          _mm_mask_mov_epi8(_mm_set1_epi8('%'), copied, v));
    const __m128i slot1 = _mm_mask_mov_epi8(_mm_set1_epi8('u'), ascii,
                                            _mm_shuffle_epi8(hex, ascii_high));
    const __m128i slot2 =
        _mm_shuffle_epi8(hex, _mm_mask_mov_epi8(n3, ascii, ascii_low));
    __m512i slots = _mm512_zextsi128_si512(slot0);
    slots = _mm512_inserti32x4(slots, slot1, 1);
    slots = _mm512_inserti32x4(slots, slot2, 2);
    slots = _mm512_inserti32x4(slots, _mm_shuffle_epi8(hex, n2), 3);
    __m512i more = _mm512_zextsi128_si512(_mm_shuffle_epi8(hex, n1));
    more = _mm512_inserti32x4(more, _mm_shuffle_epi8(hex, n0), 1);
    // Each character's length: its form's, 6 for a sequence's lead, 0 for
    // a continuation byte.
    const __m512i lengths16 = _mm512_zextsi128_si512(_mm_mask_mov_epi8(
        _mm_maskz_mov_epi8(leads, _mm_set1_epi8(6)), ascii, ascii_length));
    const __mmask64 keep_low = _mm512_cmplt_epu8_mask(
        byte_low, _mm512_maskz_permutexvar_epi8(~std::uint64_t{0},
                                                character_low, lengths16));
    const __mmask64 keep_high = _mm512_cmplt_epu8_mask(
        byte_high, _mm512_maskz_permutexvar_epi8(~std::uint64_t{0},
                                                 character_high, lengths16));
    _mm512_storeu_si512(
        p, _mm512_maskz_compress_epi8(
               keep_low, _mm512_permutex2var_epi8(slots, from_low, more)));
    p += __builtin_popcountll(keep_low);
    _mm512_storeu_si512(
        p, _mm512_maskz_compress_epi8(
               keep_high, _mm512_permutex2var_epi8(slots, from_high, more)));
    p += __builtin_popcountll(keep_high);
    // A sequence started in the last two places ends in the next block.
    const unsigned tail_leads =
        (lead2 >> 15 & 1) | (lead3 >> 14 & 1) | (lead3 >> 15 & 1) << 1;
    i += 16 + tail_leads;
  }
  out = p;
  return i;
}

#define QUORVANE_AVX512 \
  __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt")))

// True where EscapeBlocks16 can run.
bool CanEscapeBy16() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512vbmi") &&
         __builtin_cpu_supports("avx512vbmi2") &&
         __builtin_cpu_supports("popcnt");
}

// True where UnEscapeBlocks64 can run.
bool CanUnEscapeBy64() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi") &&
         __builtin_cpu_supports("avx512vbmi2") &&
         __builtin_cpu_supports("popcnt");
}

// Hex digit values of 64 bytes (0 where a byte is not one) and where they
// are digits.
QUORVANE_AVX512 inline internal::HexDigits64 ReadHexDigits64(
    const unsigned char* s) {
  return internal::HexDigitsOf64(_mm512_loadu_si512(s));
}

// Every byte `b`.
QUORVANE_AVX512 inline __m512i bytes(int b) {
  return _mm512_set1_epi8(static_cast<char>(b));
}

// The digits `by` places (1 to 4) after those of `digits`; past its end
// none. (A form the block takes starts before place 58, so its digits end
// by place 62.)
QUORVANE_AVX512 inline internal::HexDigits64 MoveBack(
    const internal::HexDigits64& digits, int by) {
  static constexpr auto kFrom = [] {
    std::array<std::array<std::uint8_t, 64>, 5> t{};
    for (unsigned m = 0; m < 5; ++m) {
      for (unsigned k = 0; k < 64; ++k) {
        t[m][k] = static_cast<std::uint8_t>(k + m < 64 ? k + m : 0);
      }
    }
    return t;
  }();
  const auto shift = static_cast<unsigned>(by);
  const __mmask64 inside = ~std::uint64_t{0} >> shift;
  return {_mm512_maskz_permutexvar_epi8(
              inside, _mm512_loadu_si512(kFrom[shift].data()), digits.value),
          digits.ok >> shift};
}

// Each byte `v` moved `by` places on (by 1 or 2).
QUORVANE_AVX512 inline __m512i MoveOn(__m512i v, int by) {
  alignas(64) static constexpr std::array<std::uint8_t, 64> kOne = [] {
    std::array<std::uint8_t, 64> t{};
    for (unsigned k = 1; k < 64; ++k) t[k] = static_cast<std::uint8_t>(k - 1);
    return t;
  }();
  alignas(64) static constexpr std::array<std::uint8_t, 64> kTwo = [] {
    std::array<std::uint8_t, 64> t{};
    for (unsigned k = 2; k < 64; ++k) t[k] = static_cast<std::uint8_t>(k - 2);
    return t;
  }();
  // The masked form: GCC 12 warns that the plain one's filler is unset.
  return _mm512_maskz_permutexvar_epi8(
      ~std::uint64_t{0} << by,
      _mm512_load_si512(by == 1 ? kOne.data() : kTwo.data()), v);
}

// UnEscapeBlocks sixty-four bytes at a time, with AVX-512 (VBMI2): every
// form of a block found at once and written where it stands. A "%" or "\"
// followed by "u" and four hex digits, or a "%" followed by two, starts a
// form wherever it stands (digits are never "%" or "\"). Each form's
// unit's UTF-8 (one to three bytes, never more than the form's own) goes
// in the form's first places, the form's other places are dropped, and the
// bytes kept are gathered by one compress. A block ends before a "%" or
// "\" in its last six places, so every form in it is whole, and before
// anything but a form that names neither U+0000 nor a surrogate (a zero
// byte, a backslash without "u", digits that are not hex), which is left to
// the caller. Writes as UnEscapeBlocks does.
QUORVANE_AVX512 std::size_t UnEscapeBlocks64(const unsigned char* s,
                                             std::size_t n, std::size_t i,
                                             UnitWriter& w) {
  if (w.high != 0 || w.ended) return i;
  const __m512i zero = _mm512_setzero_si512();
  char* p = w.p;
  // Digits are read from one place past a block's start.
  while (n - i >= 64 + 1) {
    const __m512i v = _mm512_loadu_si512(s + i);
    const __mmask64 percent = _mm512_cmpeq_epi8_mask(v, bytes('%'));
    const __mmask64 backslash = _mm512_cmpeq_epi8_mask(v, bytes('\\'));
    const __mmask64 stops =
        percent | backslash | _mm512_cmpeq_epi8_mask(v, zero);
    if (stops == 0) {
      _mm512_storeu_si512(p, v);
      p += 64;
      i += 64;
      continue;
    }
    const __mmask64 u =
        _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(s + i + 1), bytes('u'));
    // The digits one to five places on, read once and moved.
    const internal::HexDigits64 d1 = ReadHexDigits64(s + i + 1);
    const internal::HexDigits64 d2 = MoveBack(d1, 1);
    const internal::HexDigits64 d3 = MoveBack(d1, 2);
    const internal::HexDigits64 d4 = MoveBack(d1, 3);
    const internal::HexDigits64 d5 = MoveBack(d1, 4);
    // A narrow form's byte; a wide one's high and low bytes. Digits are
    // below 16, so the 16-bit shifts keep each in its byte.
    const __m512i nb =
        _mm512_or_si512(_mm512_slli_epi16(d1.value, 4), d2.value);
    const __m512i hb =
        _mm512_or_si512(_mm512_slli_epi16(d2.value, 4), d3.value);
    const __m512i lb =
        _mm512_or_si512(_mm512_slli_epi16(d4.value, 4), d5.value);
    const __mmask64 narrow = percent & ~u & d1.ok & d2.ok &
                             _mm512_test_epi8_mask(nb, nb);  // not U+0000
    const __mmask64 hb_zero = _mm512_testn_epi8_mask(hb, hb);
    const __mmask64 surrogate =
        _mm512_cmpeq_epi8_mask(_mm512_and_si512(hb, bytes(0xF8)), bytes(0xD8));
    const __mmask64 wide = (percent | backslash) & u & d2.ok & d3.ok & d4.ok &
                           d5.ok & ~surrogate &
                           ~(hb_zero & _mm512_testn_epi8_mask(lb, lb));
    const __mmask64 lb_high = _mm512_movepi8_mask(lb);
    const __mmask64 n2 = narrow & _mm512_movepi8_mask(nb);
    const __mmask64 w1 = wide & hb_zero & ~lb_high;
    const __mmask64 w2 = wide & ~w1 & _mm512_cmplt_epu8_mask(hb, bytes(0x08));
    const __mmask64 w3 = wide & ~w1 & ~w2;
    // The block ends before a stop in its last six places, and before the
    // first stop that starts no form here.
    __mmask64 take = ~std::uint64_t{0};
    const __mmask64 late = stops & ~((std::uint64_t{1} << 58) - 1);
    const __mmask64 bad = stops & ~(narrow | wide);
    const __mmask64 end = (late | bad) & -(late | bad);  // the first of them
    if (end != 0) take = end - 1;
    if (take == 0) break;
    // First bytes: a one-byte unit itself; 0xC0 | the top five bits of a
    // two-byte one; 0xE0 | the top four of a three-byte one.
    const __m512i top2 =
        _mm512_and_si512(_mm512_srli_epi16(lb, 6), bytes(0x03));
    const __m512i hb_up2 =
        _mm512_and_si512(_mm512_slli_epi16(hb, 2), bytes(0xFC));
    const __m512i nb_top =
        _mm512_and_si512(_mm512_srli_epi16(nb, 6), bytes(0x03));
    __m512i out = _mm512_mask_mov_epi8(v, narrow & ~n2, nb);
    out = _mm512_mask_mov_epi8(out, n2, _mm512_or_si512(nb_top, bytes(0xC0)));
    out = _mm512_mask_mov_epi8(out, w1, lb);
    out = _mm512_mask_mov_epi8(
        out, w2, _mm512_or_si512(_mm512_or_si512(hb_up2, top2), bytes(0xC0)));
    out = _mm512_mask_mov_epi8(
        out, w3,
        _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi16(hb, 4), bytes(0x0F)),
                        bytes(0xE0)));
    // Second bytes, a place on.
    const __m512i low6 = bytes(0x3F);
    __m512i second = _mm512_mask_mov_epi8(
        _mm512_or_si512(_mm512_and_si512(lb, low6), bytes(0x80)), n2,
        _mm512_or_si512(_mm512_and_si512(nb, low6), bytes(0x80)));
    second = _mm512_mask_mov_epi8(
        second, w3,
        _mm512_or_si512(
            _mm512_or_si512(
                _mm512_and_si512(_mm512_slli_epi16(hb, 2), bytes(0x3C)), top2),
            bytes(0x80)));
    out = _mm512_mask_mov_epi8(out, (n2 | w2 | w3) << 1, MoveOn(second, 1));
    // Third bytes, two places on.
    out = _mm512_mask_mov_epi8(
        out, w3 << 2,
        MoveOn(_mm512_or_si512(_mm512_and_si512(lb, low6), bytes(0x80)), 2));
    // Each form keeps as many of its places as its unit takes bytes.
    const __mmask64 spent_narrow = (narrow << 1 | narrow << 2) & ~(n2 << 1);
    const __mmask64 spent_wide =
        (wide << 1 | wide << 2 | wide << 3 | wide << 4 | wide << 5) &
        ~((w2 | w3) << 1 | w3 << 2);
    const __mmask64 keep = take & ~spent_narrow & ~spent_wide;
    _mm512_storeu_si512(p, _mm512_maskz_compress_epi8(keep, out));
    p += __builtin_popcountll(keep);
    i += end != 0 ? static_cast<std::size_t>(__builtin_ctzll(end)) : 64;
  }
  w.p = p;
  return i;
}
#endif

}  // namespace

Text EscapeText(std::u16string_view text, std::u16string_view kept) {
  const AsciiForms ascii = FormsFor(kept);
  // Units from 0x80 on are escaped unless the kept set names them.
  bool kept_beyond_ascii = false;
  for (char16_t c : kept) kept_beyond_ascii |= c >= 128;
  const auto keeps_wide = [&](char16_t c) {
    return kept_beyond_ascii && kept.find(c) != std::u16string_view::npos;
  };

  // Size the result first so it is allocated once, with room for the last
  // 4-unit store.
  std::size_t size = 0;
  for (char16_t c : text) {
    size += c < 128 ? ascii.length[c] : keeps_wide(c) ? 1 : 6;
  }
  Text out(size + 3, u'\0');
  char16_t* p = out.data();
  for (char16_t c : text) {
    if (c < 128) {
      std::memcpy(p, ascii.form[c].data(), sizeof ascii.form[c]);
      p += ascii.length[c];
    } else if (keeps_wide(c)) {
      *p++ = c;
    } else {
      p[0] = u'\\';
      p[1] = u'u';
      p[2] = kHexDigits[c >> 12];
      p[3] = kHexDigits[(c >> 8) & 0xF];
      p[4] = kHexDigits[(c >> 4) & 0xF];
      p[5] = kHexDigits[c & 0xF];
      p += 6;
    }
  }
  QUORVANE_DCHECK(p == out.data() + size);
  out.resize(size);
  return out;
}

std::size_t EscapeAsciiInto(std::string_view ascii, std::u16string_view kept,
                            char* out) {
  AsciiByteForms made;
  const AsciiByteForms& forms = ByteFormsFor(kept, made);
  char* p = out;
#ifdef __SSE2__
  // 32 bytes at a time where the processor can, while the blocks' stores
  // (64 bytes past what they wrote, three bytes a byte at most) stay within
  // the 3n + 1 bytes promised. The space is copied or "%20" by `forms`;
  // a byte from 0x80 on is read as its low seven bits, as below.
  static const bool by_blocks = internal::CanWritePercentFormBlocks();
  if (by_blocks) {
    std::size_t done = 0;
    p += internal::PercentFormBlocks32(
        reinterpret_cast<const unsigned char*>(ascii.data()), ascii.size(), 43,
        0x7F, forms.length.data(), "0123456789abcdef", ' ', out, done);
    ascii.remove_prefix(done);
  }
#endif
  for (const char c : ascii) {
    const auto u = static_cast<unsigned char>(c) & 0x7F;
    std::memcpy(p, forms.form[u].data(), 4);
    p += forms.length[u];
  }
  return static_cast<std::size_t>(p - out);
}

void AppendEscapedUtf8(std::string_view utf8, std::u16string_view kept,
                       std::string& out) {
  using enum internal::EscapeRoute;
  static const internal::EscapeRoute best =
      internal::CanEscapeBy(kBlocks16) ? kBlocks16 : kBytes;
  internal::AppendEscapedUtf8By(best, utf8, kept, out);
}

bool internal::CanEscapeBy(EscapeRoute route) {
#ifdef __SSE2__
  return route == EscapeRoute::kBytes || CanEscapeBy16();
#else
  return route == EscapeRoute::kBytes;
#endif
}

void internal::AppendEscapedUtf8By(EscapeRoute route, std::string_view utf8,
                                   std::u16string_view kept, std::string& out) {
  QUORVANE_DCHECK(CanEscapeBy(route));
  if (std::any_of(kept.begin(), kept.end(),
                  [](char16_t c) { return c >= 0x80; })) {
    // Such a unit is copied, so the escaped form is not ASCII.
    AppendUtf16AsUtf8(EscapeText(Utf8ToUtf16(utf8), kept), out);
    return;
  }
  AsciiByteForms made;
  const AsciiByteForms& forms = ByteFormsFor(kept, made);
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  // Three bytes a byte, and three more for each byte from 0x80 on: a lone
  // such byte is one U+FFFD, six bytes; longer sequences take less. Three
  // more for the last four-byte store.
  const std::size_t size = 3 * n + 3 * CountHighBytes(s, n);
  const std::size_t at = out.size();
  // And 64 for the last store of a block.
  out.resize(at + size + 64);
  char* const base = out.data() + at;
  char* p = base;
  const bool by_blocks = route == internal::EscapeRoute::kBlocks16;
  std::size_t blocks_from = 0;  // where to try blocks again
  for (std::size_t i = 0; i < n;) {
#ifdef __SSE2__
    if (by_blocks && i >= blocks_from) {
      i = EscapeBlocks16(s, n, i, forms.length.data(), p);
      if (i >= n) break;
      blocks_from = i + 16;  // past the block it stopped at
    }
#else
    (void)by_blocks, (void)blocks_from;
#endif
    if (s[i] < 0x80) {
      std::memcpy(p, forms.form[s[i]].data(), 4);
      p += forms.length[s[i]];
      ++i;
      continue;
    }
    const Utf8Char ch = DecodeUtf8Char(s + i, n - i);
    i += ch.length;
    if (ch.code_point < 0x10000) {
      p = WriteUnitForm(static_cast<char16_t>(ch.code_point), p);
    } else {
      p = WriteUnitForm(static_cast<char16_t>(0xD7C0 + (ch.code_point >> 10)),
                        p);
      p = WriteUnitForm(static_cast<char16_t>(0xDC00 + (ch.code_point & 0x3FF)),
                        p);
    }
  }
  const auto written = static_cast<std::size_t>(p - base);
  QUORVANE_DCHECK(written <= size);
  out.resize(at + written);
}

Text UnEscapeText(std::u16string_view text) {
  Text out;
  UnEscapeTextPiece(text, /*last=*/true, out);
  return out;
}

std::size_t UnEscapeTextPiece(std::u16string_view text, bool last, Text& out) {
  // Every form is longer than the unit it names, so the input length bounds
  // the result.
  const std::size_t at = out.size();
  out.resize(at + text.size());
  char16_t* p = out.data() + at;
  const char16_t* s = text.data();
  const std::size_t n = text.size();
  // A "%" or "\" is decided by the five units behind it; short of them it
  // waits for the next piece, unless this is the last.
  constexpr std::size_t kLookahead = 5;
  const std::size_t stop = last ? n : n - std::min(n, kLookahead);
  std::size_t i = 0;
  try {
    while (i < stop) {
      // Copy four units at a time while none of them can start a form.
      for (std::uint64_t w; i + 4 <= n; i += 4, p += 4) {
        std::memcpy(&w, s + i, sizeof w);
        if (HasUnit(w, u'%') || HasUnit(w, u'\\')) break;
        std::memcpy(p, &w, sizeof w);
      }
      if (i >= stop) break;
      const char16_t c = s[i];
      const std::size_t after = n - i - 1;  // units behind c
      if (c == u'%' && after >= 2 && s[i + 1] != u'u') {
        *p++ = ReadHex(s + i + 1, 2);
        i += 3;
      } else if ((c == u'%' || c == u'\\') && after >= 5 && s[i + 1] == u'u') {
        *p++ = ReadHex(s + i + 2, 4);
        i += 6;
      } else {
        *p++ = c;
        ++i;
      }
    }
  } catch (const ConvertError&) {
    out.resize(at);
    throw;
  }
  QUORVANE_DCHECK(p <= out.data() + out.size());
  out.resize(static_cast<std::size_t>(p - out.data()));
  return i;
}

std::optional<std::size_t> UnEscapeUtf8Piece(std::string_view utf8, bool last,
                                             UnEscapeUtf8State& state,
                                             std::string& out) {
  using enum internal::UnEscapeRoute;
  static const internal::UnEscapeRoute best =
      internal::CanUnEscapeBy(kBlocks64) ? kBlocks64 : kBlocks16;
  return internal::UnEscapeUtf8PieceBy(best, utf8, last, state, out);
}

bool internal::CanUnEscapeBy(UnEscapeRoute route) {
#ifdef __SSE2__
  return route == UnEscapeRoute::kBlocks16 || CanUnEscapeBy64();
#else
  return route == UnEscapeRoute::kBlocks16;
#endif
}

std::optional<std::size_t> internal::UnEscapeUtf8PieceBy(
    UnEscapeRoute route, std::string_view utf8, bool last,
    UnEscapeUtf8State& state, std::string& out) {
  QUORVANE_DCHECK(CanUnEscapeBy(route));
  const bool by64 = route == UnEscapeRoute::kBlocks64;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  // A copied byte is one byte; "%xx" (three) gives at most two, "\uxxxx"
  // (six) at most three, a pair (twelve) four. Three more for a high
  // surrogate from the last piece that turns out lone.
  const std::size_t size = n + 3;
  const std::size_t at = out.size();
  out.resize(at + size);
  char* const base = out.data() + at;
  UnitWriter w{base, state.high, state.ended};
  std::size_t i = 0;
  for (;;) {
#ifdef __SSE2__
    if (by64) i = UnEscapeBlocks64(s, n, i, w);
#else
    (void)by64;
#endif
    i = UnEscapeBlocks(s, n, i, w);
    if (i >= n) break;
    const unsigned char c = s[i];
    if (!StopsRun(c)) {
      if (!w.ended) w.FlushHigh();
      const std::size_t run = CopyRun(s + i, n - i, w.p);
      if (!w.ended) w.p += run;
      i += run;
      continue;
    }
    if (c != 0) {
      // As UnEscapeTextPiece decides a "%" or "\": by up to five units
      // behind it, here bytes. Digits that are all ASCII are as many units
      // as bytes; any other byte in their place is not a hex digit, and
      // goes back to the caller.
      const std::size_t after = n - i - 1;
      if (after >= 1 && s[i + 1] == 'u') {
        if (after >= 5) {
          const std::uint32_t v = kHexAt12[s[i + 2]] | kHexAt8[s[i + 3]] |
                                  kHexAt4[s[i + 4]] | kHexAt0[s[i + 5]];
          if (v & kNotHex) {
            out.resize(at);
            return std::nullopt;
          }
          w.Unit(v);
          i += 6;
          continue;
        }
        if (!last) break;  // the digits may come with the next piece
      } else if (c == '%') {
        if (after >= 2) {
          const std::uint32_t v = kHexAt4[s[i + 1]] | kHexAt0[s[i + 2]];
          if (v & kNotHex) {
            out.resize(at);
            return std::nullopt;
          }
          w.Unit(v);
          i += 3;
          continue;
        }
        if (!last) break;
      } else if (after == 0 && !last) {
        break;  // a "u" may come next
      }
    }
    // Copied: a "%" or "\" with too few units behind it or no "u", or
    // U+0000.
    w.Unit(c);
    ++i;
  }
  if (last && !w.ended) w.FlushHigh();
  const auto written = static_cast<std::size_t>(w.p - base);
  QUORVANE_DCHECK(written <= size);
  out.resize(at + written);
  state = {w.high, w.ended};
  return i;
}

}  // namespace quorvane
