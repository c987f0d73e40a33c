// The conversions between text and a code page's bytes: ASCII runs copied,
// everything else looked up in the code page's tables, and where a table
// entry asks for it, the rest of the stretch converted by ICU.
#include "quorvane/codepage.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#ifdef __x86_64__
#include <immintrin.h>
#endif

#include "ascii.h"
#include "codepage_tables.h"
#include "icu_converter.h"
#include "quorvane/check.h"
#include "quorvane/utf8.h"

namespace quorvane {
namespace {

using internal::kAskIcu;
using internal::kLeadAlone;
using internal::LazyConverter;
using internal::LeadBytes;
using internal::Tables;

// AnsiToText's walk over a code page's bytes, each unit handed to `sink`.
// ASCII is itself in every Windows ANSI code page, so runs of it are copied
// and only the rest is looked up. (That also keeps 0x1A, 0x1C and 0x7F
// themselves in 932, as Windows does, where ICU's IBM table swaps them.)
// A lead byte takes the byte after it along when the two make a character
// the code page defines; otherwise, and at the end of the input, the lead
// byte alone is U+FFFD and the byte after it starts the next character.
// From an entry that asks ICU, ICU converts the rest of the stretch up to
// the next ASCII byte or lead byte. The sink:
//   Pairs(): whether it has Pair;
//   Pair(p): writes the character of the lead byte at p and the byte after
//     it when it can, from a table of their own, and says whether it did
//     (else the walk reads them as above);
//   Ascii(p, n): copies the run of ASCII at p (at most n bytes) and returns
//     its length, which falls short of the run only when its room does;
//   Unit(u): writes one unit, false when there is no room;
//   Icu(c, p, n): n bytes through ICU, false when that fails or does not fit.
// Returns false when the sink did.
template <class Sink>
[[gnu::always_inline]] inline bool WalkBytes(const Tables& t,
                                             LazyConverter& icu,
                                             std::string_view bytes,
                                             Sink& sink) {
  const LeadBytes lead = t.info->lead;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p < end) {
    p += sink.Ascii(p, static_cast<std::size_t>(end - p));
    if (p < end && *p < 0x80) return false;  // no room for the rest of the run
    while (p < end && *p >= 0x80) {
      if constexpr (Sink::Pairs()) {
        // Most of double-byte text: a pair the sink takes whole.
        if (lead.Contains(*p) && p + 1 < end && sink.Pair(p)) {
          p += 2;
          continue;
        }
      }
      char16_t unit = kLeadAlone;  // a lead byte at the end
      std::size_t used = 1;
      if (!lead.Contains(*p)) {
        unit = t.to_unit[*p];
      } else if (p + 1 < end) {
        unit = (*t.pair_to_unit)[std::size_t{*p} << 8 | p[1]];
        used = 2;
      }
      if (unit == kLeadAlone) {
        unit = 0xFFFD;
        used = 1;
      } else if (unit == kAskIcu) {
        // Up to the next ASCII byte or lead byte: ICU's reading of a lead
        // byte is not the one above.
        const unsigned char* stop = p + used;
        while (stop < end && *stop >= 0x80 && !lead.Contains(*stop)) ++stop;
        UConverter* c = icu.get();
        if (!c || !sink.Icu(c, reinterpret_cast<const char*>(p),
                            static_cast<std::size_t>(stop - p))) {
          return false;
        }
        p = stop;
        break;
      }
      if (!sink.Unit(unit)) return false;
      p += used;
    }
  }
  return true;
}

// WalkBytes into `capacity` units; the number written, or 0 when the output
// does not fit.
std::size_t BytesToUnits(const Tables& t, LazyConverter& icu, char16_t* out,
                         std::size_t capacity, std::string_view bytes) {
  struct Sink {
    static constexpr bool Pairs() { return false; }
    char16_t* q;
    char16_t* const end;
    bool Pair(const unsigned char*) { return false; }
    std::size_t Ascii(const unsigned char* p, std::size_t n) {
      const std::size_t run = internal::WidenAsciiRun(
          p, std::min(n, static_cast<std::size_t>(end - q)), q);
      q += run;
      return run;
    }
    bool Unit(char16_t u) {
      if (q == end) return false;
      *q++ = u;
      return true;
    }
    bool Icu(UConverter* c, const char* p, std::size_t n) {
      return internal::IcuToUnicode(c, p, n, q, end);
    }
  } sink{out, out + capacity};
  if (!WalkBytes(t, icu, bytes, sink)) return 0;
  return static_cast<std::size_t>(sink.q - out);
}

// WalkBytes with each unit written straight as UTF-8 at the end of `out`:
// Utf16ToUtf8 of what BytesToUnits gives, without the text. Returns false
// with `out` as it was at a unit that is a surrogate (no table holds one),
// which Utf16ToUtf8 would pair with its neighbour; the caller then converts
// through the text.
bool BytesToUtf8(const Tables& t, LazyConverter& icu, std::string_view bytes,
                 ByteString& out) {
  const std::size_t at = out.size();
  // Each byte gives at most one unit, and a unit at most three bytes (a
  // surrogate pair, from ICU alone, four for its two units); the sink
  // writes a few bytes past its last one.
  out.resize(at + 3 * bytes.size() + 8);
  struct Sink {
    static constexpr bool Pairs() { return true; }
    char* q;
    const std::array<std::uint32_t, 0x10000>* pairs;
    // The pair's UTF-8 in one store of four bytes, where the table has it.
    bool Pair(const unsigned char* p) {
      const std::uint32_t e = (*pairs)[std::size_t{p[0]} << 8 | p[1]];
      if (e == 0) return false;
      std::memcpy(q, &e, 4);
      q += e >> 24;
      return true;
    }
    std::size_t Ascii(const unsigned char* p, std::size_t n) {
      const std::size_t run = internal::CopyAsciiRun(p, n, q);
      q += run;
      return run;
    }
    bool Unit(char16_t u) {
      if (u < 0x80) {
        *q++ = static_cast<char>(u);
      } else if (u < 0x800) {
        q[0] = static_cast<char>(0xC0 | (u >> 6));
        q[1] = static_cast<char>(0x80 | (u & 0x3F));
        q += 2;
      } else if (u < 0xD800 || u > 0xDFFF) {
        q[0] = static_cast<char>(0xE0 | (u >> 12));
        q[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        q[2] = static_cast<char>(0x80 | (u & 0x3F));
        q += 3;
      } else {
        return false;
      }
      return true;
    }
    bool Icu(UConverter* c, const char* p, std::size_t n) {
      // At most a unit a byte; what ICU gives is whole (it ends before
      // ASCII, a lead byte or at the end), so it is converted on its own.
      Text units(n, u'\0');
      char16_t* u = units.data();
      if (!internal::IcuToUnicode(c, p, n, u, units.data() + n)) return false;
      units.resize(static_cast<std::size_t>(u - units.data()));
      const ByteString utf8 = Utf16ToUtf8(units);
      std::memcpy(q, utf8.data(), utf8.size());
      q += utf8.size();
      return true;
    }
  } sink{out.data() + at, t.info->lead.Any() ? &t.PairUtf8() : nullptr};
  if (!WalkBytes(t, icu, bytes, sink)) {
    out.resize(at);
    return false;
  }
  out.resize(static_cast<std::size_t>(sink.q - out.data()));
  return true;
}

// TextToAnsi's walk into `capacity` bytes; 0 when the output does not fit.
// A lone surrogate becomes '?', as ICU makes it, and so does a surrogate
// pair for a character the code page lacks.
std::size_t UnitsToBytes(const Tables& t, LazyConverter& icu, char* out,
                         std::size_t capacity, const char16_t* in,
                         std::size_t count) {
  const char16_t* p = in;
  const char16_t* const end = in + count;
  char* q = out;
  char* const q_end = out + capacity;
  while (p < end) {
    const std::size_t ascii =
        internal::NarrowAsciiRun(p,
                                 std::min(static_cast<std::size_t>(end - p),
                                          static_cast<std::size_t>(q_end - q)),
                                 q);
    p += ascii;
    q += ascii;
    if (p < end && *p < 0x80) return 0;  // no room for the rest of the run
    while (p < end && *p >= 0x80) {
      const char16_t u = *p;
      std::uint16_t bytes = '?';
      std::size_t used = 1;
      if (u < 0xD800 || u > 0xDFFF) {
        bytes = t.to_bytes[u];
      } else if (IsHighSurrogate(u) && p + 1 < end && IsLowSurrogate(p[1])) {
        const char32_t s = 0x10000 + ((char32_t{u} - 0xD800) << 10) +
                           (char32_t{p[1]} - 0xDC00);
        if (t.AsksForAstral(s)) bytes = kAskIcu;
        used = 2;
      }
      if (bytes == kAskIcu) {
        const char16_t* stop = p;
        while (stop < end && *stop >= 0x80) ++stop;
        UConverter* c = icu.get();
        if (!c || !internal::IcuFromUnicode(
                      c, p, static_cast<std::size_t>(stop - p), q, q_end)) {
          return 0;
        }
        p = stop;
        break;
      }
      if (bytes < 0x100) {
        if (q == q_end) return 0;
        *q++ = static_cast<char>(bytes);
      } else {
        if (q_end - q < 2) return 0;
        *q++ = static_cast<char>(bytes >> 8);
        *q++ = static_cast<char>(bytes & 0xFF);
      }
      p += used;
    }
  }
  return static_cast<std::size_t>(q - out);
}

// The bytes of `utf8`'s character at s (n >= 1 bytes left) in the code
// page, written at q: DecodeUtf8Char, then its to_bytes entry ('?' past the
// BMP unless the table names the character). Returns the bytes read, or 0
// at an entry that asks ICU, or one that would take more bytes than it read
// (U+FFFD from one stray byte, where a code page gives it two bytes).
[[gnu::always_inline]] inline std::size_t TableChar(const Tables& t,
                                                    const unsigned char* s,
                                                    std::size_t n, char*& q) {
  const Utf8Char ch = DecodeUtf8Char(s, n);
  std::uint16_t bytes = '?';      // a character beyond the BMP it lacks
  if (ch.code_point < 0x10000) {  // never a surrogate: those are U+FFFD
    bytes = t.to_bytes[ch.code_point];
  } else if (t.AsksForAstral(ch.code_point)) {
    return 0;
  }
  if (bytes < 0x100) {
    *q++ = static_cast<char>(bytes);
  } else if (bytes != kAskIcu && ch.length >= 2) {
    q[0] = static_cast<char>(bytes >> 8);
    q[1] = static_cast<char>(bytes & 0xFF);
    q += 2;
  } else {
    return 0;
  }
  return ch.length;
}

#ifdef __SSE2__
// A 64-byte block of UTF-8, a bit a byte. It is plain when every byte from
// 0x80 on belongs to a two- or three-byte form: no four-byte lead, no E0
// before a byte below 0xA0 (an overlong three-byte form), and continuation
// bytes exactly where the leads call for them. Then every character starts
// at an ASCII byte or a bit of `lead`, and those before `end` lie wholly in
// the block: `end` is 64, or the lead of the form that runs past it. Two
// forms pass that are not characters, and go by their to_bytes entry, which
// asks ICU for them: an overlong two-byte form (C0, C1) decodes below 0x80,
// and a surrogate's three bytes to a surrogate.
struct BlockBits {
  std::uint64_t high = 0;   // bytes from 0x80 on
  std::uint64_t lead = 0;   // from 0xC0 on
  std::uint64_t lead3 = 0;  // from 0xE0 on
  std::size_t end = 64;
  bool plain = false;
};
[[gnu::always_inline]] inline BlockBits ReadBlock(const unsigned char* s) {
  std::uint64_t high = 0, lead = 0, lead3 = 0, lead4 = 0, e0 = 0, below_a0 = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i v =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * k));
    // Bit 7 of v + v is bit 6 of v, and so on: a byte from 0xC0 on has
    // bits 7 and 6 set, from 0xE0 on 7 to 5, from 0xF0 on 7 to 4.
    const __m128i v2 = _mm_add_epi8(v, v);
    const __m128i v4 = _mm_add_epi8(v2, v2);
    const __m128i l2 = _mm_and_si128(v, v2);
    const __m128i l3 = _mm_and_si128(l2, v4);
    const __m128i l4 = _mm_and_si128(l3, _mm_add_epi8(v4, v4));
    const auto bits = [k](__m128i x) {
      return std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(x))}
             << (16 * k);
    };
    high |= bits(v);
    lead |= bits(l2);
    lead3 |= bits(l3);
    lead4 |= bits(l4);
    e0 |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xE0))));
    // 0x80-0x9F are the signed bytes below -96.
    below_a0 |= bits(_mm_cmplt_epi8(v, _mm_set1_epi8(-96)));
  }
  const std::uint64_t continuation = high & ~lead;
  BlockBits b{high, lead, lead3};
  b.plain = (lead4 | (e0 << 1 & below_a0)) == 0 &&
            continuation == (lead << 1 | lead3 << 2);
  const std::uint64_t past = (lead & 1ULL << 63) | (lead3 & 1ULL << 62);
  if (past != 0) b.end = static_cast<std::size_t>(__builtin_ctzll(past));
  return b;
}

[[gnu::always_inline]] inline void Copy16(char* q, const unsigned char* s) {
  std::memcpy(q, s, 16);
}

// Which lengths the characters of a plain block that are not ASCII have.
enum class Lengths { kTwo, kThree, kMixed };

// The characters of a plain block (ReadBlock) before its end, from `pos`,
// each with the ASCII run before it, written at q: the forms decoded with no
// branch on their length and no check but that the entry does not ask ICU.
// Nothing carries from one character to the next but the output's end.
// Returns false at an entry that asks ICU, with pos at its character.
template <Lengths kLengths>
[[gnu::always_inline]] inline bool PlainChars(const Tables& t,
                                              const unsigned char* b,
                                              const BlockBits& bits,
                                              std::size_t& pos, char*& q) {
  const std::uint64_t leads =
      bits.end == 64 ? bits.lead : bits.lead & ((1ULL << bits.end) - 1);
  for (std::uint64_t m = leads; m != 0; m &= m - 1) {
    const auto at = static_cast<std::size_t>(__builtin_ctzll(m));
    const std::size_t run = at - pos;
    Copy16(q, b + pos);
    for (std::size_t k = 16; k < run; k += 16) Copy16(q + k, b + pos + k);
    q += run;
    pos = at;
    std::uint32_t y;  // little-endian: the lead byte lowest
    std::memcpy(&y, b + at, 4);
    bool three = kLengths == Lengths::kThree;
    if constexpr (kLengths == Lengths::kMixed) three = bits.lead3 >> at & 1;
    const std::uint32_t c =
        three ? (y & 0x0F) << 12 | (y >> 2 & 0xFC0) | (y >> 16 & 0x3F)
              : (y & 0x1F) << 6 | (y >> 8 & 0x3F);
    const std::uint16_t e = t.to_bytes[c];
    if (e == kAskIcu) return false;
    const bool two = e > 0xFF;
    const std::uint16_t w = two ? __builtin_bswap16(e) : e;
    std::memcpy(q, &w, 2);
    q += 1 + two;
    pos = at + 2 + three;
  }
  return true;
}
#endif

#ifdef __SSE2__
// One 64-byte block at b (n >= 80 bytes left) written at q: a block of
// ASCII copied whole, a plain one (ReadBlock) by PlainChars, any other one
// character at a time (TableChar), as is a plain one from an entry that
// asks ICU. Returns the bytes read (the last character may run past the
// block), or 0 where TableChar gives 0.
// (`bits`: ReadBlock's of the block.)
[[gnu::always_inline]] inline std::size_t Sse2Block(const Tables& t,
                                                    const unsigned char* b,
                                                    std::size_t n, char*& q,
                                                    const BlockBits& bits) {
  constexpr std::size_t kBlock = 64;
  std::size_t pos = 0;  // the block is done up to here
  std::size_t end = kBlock;
  bool plain = bits.plain;
  if (plain) {
    end = bits.end;
    if (bits.lead3 == 0) {
      plain = PlainChars<Lengths::kTwo>(t, b, bits, pos, q);
    } else if (bits.lead3 == bits.lead) {
      plain = PlainChars<Lengths::kThree>(t, b, bits, pos, q);
    } else {
      plain = PlainChars<Lengths::kMixed>(t, b, bits, pos, q);
    }
    end = plain ? end : kBlock;
  }
  if (!plain) {
    for (std::uint64_t m = bits.high >> pos; m != 0;) {
      const auto run = static_cast<std::size_t>(__builtin_ctzll(m));
      for (std::size_t k = 0; k < run; k += 16) Copy16(q + k, b + pos + k);
      q += run;
      pos += run;
      const std::size_t used = TableChar(t, b + pos, n - pos, q);
      if (used == 0) return 0;
      pos += used;
      if (pos >= kBlock) break;
      m = bits.high >> pos;
    }
  }
  if (pos < end) {  // ASCII up to the end
    for (std::size_t k = 0; pos + k < end; k += 16) {
      Copy16(q + k, b + pos + k);
    }
    q += end - pos;
    pos = end;
  }
  return pos;
}
[[gnu::always_inline]] inline std::size_t Sse2Block(const Tables& t,
                                                    const unsigned char* b,
                                                    std::size_t n, char*& q) {
  return Sse2Block(t, b, n, q, ReadBlock(b));
}
#endif

#ifdef __x86_64__
#define QUORVANE_AVX2_TABLES __attribute__((target("avx2,popcnt")))

// The fewest leads a plain block has for Avx2Plain to take it.
constexpr int kAvx2Leads = 12;

bool CanUtf8ToAnsiBy256() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
}

// pshufb controls for eight 16-bit lanes: kGather16[m] moves the lanes
// whose bit is set in m to the front, in order; kKeepBytes[m] keeps each
// lane's low byte, and its high byte too where m's bit is set.
using Shuffles = std::array<std::array<std::uint8_t, 16>, 256>;
constexpr Shuffles kGather16 = [] {
  Shuffles t{};
  for (std::size_t m = 0; m < 256; ++m) {
    std::size_t k = 0;
    for (std::uint8_t lane = 0; lane < 8; ++lane) {
      if ((m >> lane & 1) == 0) continue;
      t[m][k++] = static_cast<std::uint8_t>(2 * lane);
      t[m][k++] = static_cast<std::uint8_t>(2 * lane + 1);
    }
    for (; k < 16; ++k) t[m][k] = 0x80;
  }
  return t;
}();
constexpr Shuffles kKeepBytes = [] {
  Shuffles t{};
  for (std::size_t m = 0; m < 256; ++m) {
    std::size_t k = 0;
    for (std::uint8_t lane = 0; lane < 8; ++lane) {
      t[m][k++] = static_cast<std::uint8_t>(2 * lane);
      if (m >> lane & 1) t[m][k++] = static_cast<std::uint8_t>(2 * lane + 1);
    }
    for (; k < 16; ++k) t[m][k] = 0x80;
  }
  return t;
}();

// A plain 64-byte block at b (ReadBlock's `bits`; its leads before its
// end, `leads`; 80 bytes left) written at q, for a processor with AVX2 but
// not AVX-512: every place's value as a form's start decoded at once in
// 16-bit lanes, the characters' starts gathered eight lanes at a time by a
// table of shuffles (AVX2 has no compress), the leads' entries looked up
// one by one, and each eight characters' one or two bytes gathered by a
// second table and stored at once. Returns the bytes read, or 0 with
// nothing counted as written where an entry asks ICU. Writes at most 16
// bytes past the block's own output.
QUORVANE_AVX2_TABLES std::size_t Avx2Plain(const Tables& t,
                                           const unsigned char* b,
                                           const BlockBits& bits,
                                           std::uint64_t leads, char*& q) {
  const std::size_t end = bits.end;
  const std::uint64_t within = end == 64 ? ~0ULL : (1ULL << end) - 1;
  const std::uint64_t starts = ~(bits.high & ~bits.lead) & within;
  alignas(32) std::uint16_t units[64 + 8];
  const __m256i low4 = _mm256_set1_epi16(0x0F);
  const __m256i low5 = _mm256_set1_epi16(0x1F);
  const __m256i low6 = _mm256_set1_epi16(0x3F);
  const auto load16 = [](const void* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  };
  std::size_t count = 0;
  for (int h = 0; h < 4; ++h) {
    const unsigned char* at = b + 16 * h;
    const __m256i x0 = _mm256_cvtepu8_epi16(load16(at));
    const __m256i y1 =
        _mm256_and_si256(_mm256_cvtepu8_epi16(load16(at + 1)), low6);
    const __m256i y2 =
        _mm256_and_si256(_mm256_cvtepu8_epi16(load16(at + 2)), low6);
    const __m256i two =
        _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(x0, low5), 6), y1);
    const __m256i three = _mm256_or_si256(
        _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(x0, low4), 12),
                        _mm256_slli_epi16(y1, 6)),
        y2);
    __m256i c = _mm256_blendv_epi8(
        x0, two, _mm256_cmpgt_epi16(x0, _mm256_set1_epi16(0xBF)));
    c = _mm256_blendv_epi8(c, three,
                           _mm256_cmpgt_epi16(x0, _mm256_set1_epi16(0xDF)));
    for (int half = 0; half < 2; ++half) {
      const auto m = static_cast<std::uint8_t>(starts >> (16 * h + 8 * half));
      const __m128i lanes = half == 0 ? _mm256_castsi256_si128(c)
                                      : _mm256_extracti128_si256(c, 1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(units + count),
                       _mm_shuffle_epi8(lanes, load16(kGather16[m].data())));
      count += static_cast<std::size_t>(__builtin_popcount(m));
    }
  }
  bool asks = false;
  for (std::uint64_t m = leads; m != 0; m &= m - 1) {
    const std::uint64_t before = (m & -m) - 1;
    const auto j =
        static_cast<std::size_t>(__builtin_popcountll(starts & before));
    const std::uint16_t e = t.to_bytes[units[j]];
    units[j] = e;
    asks |= e == kAskIcu;
  }
  if (asks) return 0;
  const __m128i bswap =
      _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
  char* p = q;
  for (std::size_t k = 0; k < count; k += 8) {
    const __m128i u = load16(units + k);
    // An entry above 0xFF is two bytes, the first in its high byte.
    const __m128i singles =
        _mm_cmpeq_epi16(_mm_srli_epi16(u, 8), _mm_setzero_si128());
    const __m128i w = _mm_blendv_epi8(_mm_shuffle_epi8(u, bswap), u, singles);
    const std::size_t valid = std::min<std::size_t>(8, count - k);
    // (No pext: slow on some processors with AVX2.)
    const auto pm = static_cast<std::uint8_t>(
        ~_mm_movemask_epi8(_mm_packs_epi16(singles, _mm_setzero_si128())) &
        ((1U << valid) - 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                     _mm_shuffle_epi8(w, load16(kKeepBytes[pm].data())));
    p += valid + static_cast<std::size_t>(__builtin_popcount(pm));
  }
  q = p;
  return end;
}

// Avx2Plain where a plain block has many characters that are not ASCII,
// else the SSE2 way (whose walk a character at a time is the cheaper for a
// few: Latin text's blocks measured 10% slower by Avx2Plain), from s + i
// while 80 bytes are left. False where Sse2Block gives 0.
bool Avx2Blocks(const Tables& t, const unsigned char* s, std::size_t n,
                std::size_t& i, char*& q) {
  while (n - i >= 80) {
    const BlockBits bits = ReadBlock(s + i);
    if (bits.plain) {
      const std::uint64_t leads =
          bits.end == 64 ? bits.lead : bits.lead & ((1ULL << bits.end) - 1);
      if (__builtin_popcountll(leads) >= kAvx2Leads) {
        const std::size_t used = Avx2Plain(t, s + i, bits, leads, q);
        if (used != 0) {
          i += used;
          continue;
        }
      }
    }
    const std::size_t used = Sse2Block(t, s + i, n - i, q, bits);
    if (used == 0) return false;
    i += used;
  }
  return true;
}

#define QUORVANE_AVX512_TABLES \
  __attribute__((target("avx512f,avx512bw,avx512vbmi2,bmi2,popcnt")))

bool CanUtf8ToAnsiBy512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi2") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

// A mask of v's bytes from `byte` on.
QUORVANE_AVX512_TABLES inline std::uint64_t AtLeast(__m512i v, int byte) {
  return _mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(byte)));
}

// The 32 bytes at s, in 16-bit lanes.
QUORVANE_AVX512_TABLES inline __m512i Widen(const unsigned char* s) {
  return _mm512_cvtepu8_epi16(
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)));
}

// A plain 64-byte block's characters, decoded with no branch on their
// lengths and looked up, ready to be written (Avx512Write): ReadBlock's
// classes as masks; each byte's value as a one-, two- and three-byte form's
// start in 16-bit lanes, the one its class names kept; the characters'
// starts gathered (compress) into `units`, a half of the block in each row,
// and the leads' entries looked up in place one by one (a gather
// instruction measured slower). A block of ASCII is only noted.
struct Avx512Decoded {
  alignas(64) std::uint16_t units[2][32];
  std::uint32_t looked_up[2];  // which units are entries
  unsigned count[2];           // units in each row
  const unsigned char* ascii;  // the block, when it is all ASCII
  std::size_t end;             // the bytes it reads: ReadBlock's `end`
};

// Decodes the block at b (66 bytes readable) into d; false when it is not
// plain.
QUORVANE_AVX512_TABLES bool Avx512Decode(const std::uint16_t* to_bytes,
                                         const unsigned char* b,
                                         Avx512Decoded& d) {
  const __m512i v = _mm512_loadu_si512(b);
  const std::uint64_t high = _mm512_movepi8_mask(v);
  d.ascii = high == 0 ? b : nullptr;
  d.end = 64;
  if (high == 0) return true;
  const std::uint64_t lead = AtLeast(v, 0xC0);
  const std::uint64_t lead3 = AtLeast(v, 0xE0);
  const std::uint64_t lead4 = AtLeast(v, 0xF0);
  const std::uint64_t e0 =
      _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(0xE0)));
  const std::uint64_t below_a0 = high & ~AtLeast(v, 0xA0);  // 0x80-0x9F
  const std::uint64_t continuation = high & ~lead;
  if ((lead4 | (e0 << 1 & below_a0)) != 0 ||
      continuation != (lead << 1 | lead3 << 2)) {
    return false;
  }
  const std::uint64_t past = (lead & 1ULL << 63) | (lead3 & 1ULL << 62);
  if (past != 0) d.end = static_cast<std::size_t>(__builtin_ctzll(past));
  const std::uint64_t within = d.end == 64 ? ~0ULL : (1ULL << d.end) - 1;
  const std::uint64_t starts = ~continuation & within;
  const std::uint64_t leads = lead & within;
  const __m512i low5 = _mm512_set1_epi16(0x1F);
  const __m512i low6 = _mm512_set1_epi16(0x3F);
  const __m512i low4 = _mm512_set1_epi16(0x0F);
  for (int h = 0; h < 2; ++h) {
    const auto s = static_cast<std::uint32_t>(starts >> 32 * h);
    const auto l = static_cast<std::uint32_t>(leads >> 32 * h);
    const __m512i x0 = Widen(b + 32 * h);
    const __m512i y1 = _mm512_and_si512(Widen(b + 32 * h + 1), low6);
    const __m512i y2 = _mm512_and_si512(Widen(b + 32 * h + 2), low6);
    const __m512i two =
        _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(x0, low5), 6), y1);
    const __m512i three = _mm512_or_si512(
        _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(x0, low4), 12),
                        _mm512_slli_epi16(y1, 6)),
        y2);
    __m512i c = _mm512_mask_blend_epi16(l, x0, two);
    c = _mm512_mask_blend_epi16(l & static_cast<std::uint32_t>(lead3 >> 32 * h),
                                c, three);
    _mm512_store_si512(d.units[h], _mm512_maskz_compress_epi16(s, c));
    d.count[h] = static_cast<unsigned>(__builtin_popcount(s));
    d.looked_up[h] = _pext_u32(l, s);
  }
  for (int h = 0; h < 2; ++h) {
    for (std::uint32_t m = d.looked_up[h]; m != 0; m &= m - 1) {
      const int j = __builtin_ctz(m);
      d.units[h][j] = to_bytes[d.units[h][j]];
    }
  }
  return true;
}

// Writes a decoded block at q: each entry's one or two bytes laid out two
// places a character and the places used gathered (compress). False, with
// nothing counted as written, when an entry asks ICU. Writes up to 98
// bytes from q, at most 64 past the block's bytes.
QUORVANE_AVX512_TABLES bool Avx512Write(const Avx512Decoded& d, char*& q) {
  if (d.ascii) {
    _mm512_storeu_si512(q, _mm512_loadu_si512(d.ascii));
    q += 64;
    return true;
  }
  const __m512i bswap =
      _mm512_set4_epi32(0x0E0F0C0D, 0x0A0B0809, 0x06070405, 0x02030001);
  char* p = q;
  for (int h = 0; h < 2; ++h) {
    const __m512i e = _mm512_load_si512(d.units[h]);
    if (_mm512_mask_cmpeq_epi16_mask(d.looked_up[h], e,
                                     _mm512_set1_epi16(-1)) != 0) {
      return false;
    }
    // An entry above 0xFF is two bytes, the first in its high byte.
    const std::uint32_t pairs = _mm512_mask_cmpgt_epu16_mask(
        d.looked_up[h], e, _mm512_set1_epi16(0xFF));
    const __m512i w =
        _mm512_mask_blend_epi16(pairs, e, _mm512_shuffle_epi8(e, bswap));
    const std::uint64_t used =
        d.count[h] == 32 ? ~0U : (std::uint32_t{1} << d.count[h]) - 1;
    const std::uint64_t keep = _pdep_u64(used, 0x5555555555555555ULL) |
                               _pdep_u64(pairs, 0xAAAAAAAAAAAAAAAAULL);
    _mm512_storeu_si512(p, _mm512_maskz_compress_epi8(keep, w));
    p += __builtin_popcountll(keep);
  }
  q = p;
  return true;
}

// Plain blocks from s + i while 128 bytes are left after the block, in a
// pipeline: each block is decoded before the one before it is written, as
// the write loads back the entries just stored one by one, which waits for
// those stores to land; by then they have. Returns at the first block that
// is not plain or has an entry that asks ICU, with i and q at its start.
QUORVANE_AVX512_TABLES void Avx512Blocks(const std::uint16_t* to_bytes,
                                         const unsigned char* s, std::size_t n,
                                         std::size_t& i, char*& q) {
  Avx512Decoded d[2];
  int next = 0;
  bool pending = false;  // d[next ^ 1] is decoded, not yet written
  while (true) {
    const std::size_t at = i + (pending ? d[next ^ 1].end : 0);
    const bool decoded =
        n - at >= 128 && Avx512Decode(to_bytes, s + at, d[next]);
    if (pending) {
      if (!Avx512Write(d[next ^ 1], q)) return;
      i = at;
    }
    if (!decoded) return;
    pending = true;
    next ^= 1;
  }
}
#endif

// Utf8ToAnsi through the tables: UnitsToBytes' walk over the characters as
// they are decoded, the text never written. ASCII is copied, each other
// character looked up. `out` holds utf8.size() bytes: a character never
// takes more bytes here than in UTF-8. Returns the bytes written, or
// nullopt where TableChar gives 0, where the caller converts through the
// text.
// By blocks (Sse2Block, Avx512Blocks), mixed text neither waits on each
// character's length nor mispredicts at each change between ASCII and not.
// Writes are not checked one by one: throughout, q - out <= i (a
// character's bytes never outnumber its UTF-8), and each block loop runs
// only while enough is left for its widest read and write (80 bytes; 128
// for Avx512Blocks, which reads 66 bytes from a block and writes 98).
std::optional<std::size_t> Utf8ToTableBytes(const Tables& t,
                                            std::string_view utf8, char* out,
                                            internal::Utf8ToAnsiRoute route) {
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  char* q = out;
  std::size_t i = 0;
#ifdef __x86_64__
  if (route == internal::Utf8ToAnsiRoute::kAvx512) {
    while (n - i >= 128) {
      Avx512Blocks(t.to_bytes.data(), s, n, i, q);
      if (n - i < 128) break;
      // A block that is not plain, or asks ICU.
      const std::size_t used = Sse2Block(t, s + i, n - i, q);
      if (used == 0) return std::nullopt;
      i += used;
    }
  }
  if (route == internal::Utf8ToAnsiRoute::kAvx2 && !Avx2Blocks(t, s, n, i, q)) {
    return std::nullopt;
  }
#endif
#ifdef __SSE2__
  if (route != internal::Utf8ToAnsiRoute::kChars) {
    while (n - i >= 80) {
      const std::size_t used = Sse2Block(t, s + i, n - i, q);
      if (used == 0) return std::nullopt;
      i += used;
    }
  }
#endif
  while (i < n) {
    const std::size_t ascii = internal::CopyAsciiRun(s + i, n - i, q);
    i += ascii;
    q += ascii;
    while (i < n && s[i] >= 0x80) {
      const std::size_t used = TableChar(t, s + i, n - i, q);
      if (used == 0) return std::nullopt;
      i += used;
    }
  }
  return static_cast<std::size_t>(q - out);
}

}  // namespace

bool IsSupportedCodePage(CodePage cp) {
  return cp == kUtf8CodePage || internal::FindCodePage(cp) != nullptr;
}

std::string CodePageLabel(CodePage cp) {
  std::string label = "Code page " + std::to_string(cp);
  if (cp == kUtf8CodePage) {
    label += " (UTF-8)";
  } else if (const internal::CodePageInfo* info = internal::FindCodePage(cp)) {
    label += " (";
    label += info->label;
    label += ")";
  }
  return label;
}

ByteString TextToAnsi(std::u16string_view text, CodePage cp) {
  if (cp == kUtf8CodePage) return Utf16ToUtf8(text);
  const Tables& t = internal::RequireTables(cp);
  if (text.empty()) return {};
  // Sized from a count so mostly-ASCII text touches no spare memory.
  const std::size_t max = t.max_bytes;
  const std::size_t size =
      max == 1 ? text.size()
               : text.size() + (max - 1) * internal::CountNonAscii(text.data(),
                                                                   text.size());
  ByteString out(size, '\0');
  LazyConverter icu(cp);
  out.resize(
      UnitsToBytes(t, icu, out.data(), out.size(), text.data(), text.size()));
  return out;
}

ByteString Utf8ToAnsi(std::string_view utf8, CodePage cp) {
  ByteString out;
  const std::string_view bytes = Utf8ToAnsiInto(utf8, cp, out);
  out.resize(bytes.size());  // the view is out's start
  return out;
}

std::string_view Utf8ToAnsiInto(std::string_view utf8, CodePage cp,
                                ByteString& buffer) {
  using enum internal::Utf8ToAnsiRoute;
  static const internal::Utf8ToAnsiRoute best =
      internal::CanUtf8ToAnsiBy(kAvx512) ? kAvx512
      : internal::CanUtf8ToAnsiBy(kAvx2) ? kAvx2
      : internal::CanUtf8ToAnsiBy(kSse2) ? kSse2
                                         : kChars;
  return internal::Utf8ToAnsiIntoBy(best, utf8, cp, buffer);
}

bool internal::CanUtf8ToAnsiBy(Utf8ToAnsiRoute route) {
  switch (route) {
    case Utf8ToAnsiRoute::kChars:
      return true;
    case Utf8ToAnsiRoute::kSse2:
#ifdef __SSE2__
      return true;
#else
      return false;
#endif
    case Utf8ToAnsiRoute::kAvx2:
#ifdef __x86_64__
      return CanUtf8ToAnsiBy256();
#else
      return false;
#endif
    case Utf8ToAnsiRoute::kAvx512:
#ifdef __x86_64__
      return CanUtf8ToAnsiBy512();
#else
      return false;
#endif
  }
  return false;
}

std::string_view internal::Utf8ToAnsiIntoBy(Utf8ToAnsiRoute route,
                                            std::string_view utf8, CodePage cp,
                                            ByteString& buffer) {
  QUORVANE_DCHECK(CanUtf8ToAnsiBy(route));
  if (cp == kUtf8CodePage) {
    buffer = IsWellFormedUtf8(utf8) ? ByteString(utf8)
                                    : Utf16ToUtf8(Utf8ToUtf16(utf8));
    return buffer;
  }
  const Tables& t = internal::RequireTables(cp);
  // Grown, never shrunk: a buffer used again is not cleared again.
  if (buffer.size() < utf8.size()) buffer.resize(utf8.size());
  if (const auto size = Utf8ToTableBytes(t, utf8, buffer.data(), route)) {
    return std::string_view(buffer).substr(0, *size);
  }
  buffer = TextToAnsi(Utf8ToUtf16(utf8), cp);
  return buffer;
}

void AppendAnsiAsUtf8(std::string_view bytes, CodePage cp, ByteString& out) {
  bytes = bytes.substr(0, bytes.find('\0'));
  if (cp == kUtf8CodePage) {
    // Well-formed UTF-8 reads back as itself.
    if (IsWellFormedUtf8(bytes)) {
      out.append(bytes);
      return;
    }
  } else {
    LazyConverter icu(cp);
    if (BytesToUtf8(internal::RequireTables(cp), icu, bytes, out)) return;
  }
  AppendUtf16AsUtf8(AnsiToText(bytes, cp), out);
}

Text AnsiToText(std::string_view bytes, CodePage cp) {
  bytes = bytes.substr(0, bytes.find('\0'));
  if (cp == kUtf8CodePage) return Utf8ToUtf16(bytes);
  const Tables& t = internal::RequireTables(cp);
  if (bytes.empty()) return {};
  // Every code page here yields at most one unit per byte.
  Text out(bytes.size(), u'\0');
  LazyConverter icu(cp);
  out.resize(BytesToUnits(t, icu, out.data(), out.size(), bytes));
  return out;
}

std::size_t AnsiWholePrefix(std::string_view bytes, CodePage cp) {
  if (cp == kUtf8CodePage) return Utf8WholePrefix(bytes);
  const internal::CodePageInfo* info = internal::FindCodePage(cp);
  if (!info) internal::ThrowUnsupported(cp);
  const LeadBytes lead = info->lead;
  if (!lead.Any()) return bytes.size();  // single-byte
  // A byte that is not a lead byte ends a character, alone or as a trail
  // byte, so the walk starts after the last one: on text, a byte or two
  // before the end.
  const auto& pairs = *internal::RequireTables(cp).pair_to_unit;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = n;
  while (i > 0 && lead.Contains(p[i - 1])) --i;
  // From there, the same walk as BytesToUnits: a lead byte takes the byte
  // after it along only when the two make a character.
  while (i < n) {
    if (!lead.Contains(p[i])) {
      ++i;
    } else if (i + 1 == n) {
      return i;
    } else {
      i += pairs[std::size_t{p[i]} << 8 | p[i + 1]] == kLeadAlone ? 1 : 2;
    }
  }
  return n;
}

}  // namespace quorvane
