#include "quorvane/urlcode.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>

#ifdef __SSE2__
#include <immintrin.h>
#endif

#include "codepage_tables.h"
#include "percent_forms.h"
#include "quorvane/check.h"
#include "quorvane/utf8.h"

namespace quorvane {
namespace {

// What UrlEncode writes for each byte: up to three characters and how many.
struct EncodedByte {
  char text[3];
  unsigned char length;
};

constexpr bool IsKept(unsigned c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z');
}

constexpr std::array<EncodedByte, 256> MakeEncodeTable() {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::array<EncodedByte, 256> table{};
  for (unsigned c = 0; c < 256; ++c) {
    if (IsKept(c)) {
      table[c] = {{static_cast<char>(c), 0, 0}, 1};
    } else if (c == ' ') {
      table[c] = {{'+', 0, 0}, 1};
    } else {
      table[c] = {{'%', kHex[c >> 4], kHex[c & 15]}, 3};
    }
  }
  return table;
}

constexpr std::array<EncodedByte, 256> kEncodeTable = MakeEncodeTable();

constexpr std::array<signed char, 256> MakeHexTable() {
  std::array<signed char, 256> table{};
  for (unsigned c = 0; c < 256; ++c) {
    table[c] = (c >= '0' && c <= '9')   ? static_cast<signed char>(c - '0')
               : (c >= 'a' && c <= 'f') ? static_cast<signed char>(c - 'a' + 10)
               : (c >= 'A' && c <= 'F') ? static_cast<signed char>(c - 'A' + 10)
                                        : -1;
  }
  return table;
}

constexpr std::array<signed char, 256> kHexTable = MakeHexTable();

// The one-byte-at-a-time decoder: where there is no SSSE3, and for the
// last bytes.
std::size_t DecodeBytes(const unsigned char* s, std::size_t n, char* out) {
  char* p = out;
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c == '%' && i + 2 < n) {
      const int high = kHexTable[s[i + 1]];
      const int low = kHexTable[s[i + 2]];
      if ((high | low) >= 0) {
        *p++ = static_cast<char>((high << 4) | low);
        i += 3;
        continue;
      }
    }
    *p++ = c == '+' ? ' ' : static_cast<char>(c);
    ++i;
  }
  return static_cast<std::size_t>(p - out);
}

#ifdef __SSE2__
// For each 8-bit mask of the bytes to keep, the pshufb indices that gather
// them to the front, and how many there are.
struct Gather {
  std::array<std::array<std::uint8_t, 8>, 256> index;
  std::array<std::uint8_t, 256> count;
};

constexpr Gather MakeGather() {
  Gather g{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    unsigned k = 0;
    for (unsigned bit = 0; bit < 8; ++bit) {
      if (mask & (1u << bit))
        g.index[mask][k++] = static_cast<std::uint8_t>(bit);
    }
    g.count[mask] = static_cast<std::uint8_t>(k);
    for (; k < 8; ++k) g.index[mask][k] = 0x80;  // pshufb writes zero
  }
  return g;
}

constexpr Gather kGather = MakeGather();

// The value of each byte read as a hex digit, and where it is one (0xFF).
struct Nibbles {
  __m128i value;
  __m128i ok;
};

__attribute__((target("ssse3"))) inline Nibbles HexNibbles(__m128i v) {
  const __m128i digit = _mm_sub_epi8(v, _mm_set1_epi8('0'));
  const __m128i is_digit =
      _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
  const __m128i letter =
      _mm_sub_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
  const __m128i is_letter =
      _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
  const __m128i value = _mm_or_si128(
      _mm_and_si128(is_digit, digit),
      _mm_and_si128(is_letter, _mm_add_epi8(letter, _mm_set1_epi8(10))));
  return {value, _mm_or_si128(is_digit, is_letter)};
}

// DecodeBytes sixteen bytes at a time. Every "%" with two hex digits after
// it starts a form, wherever it stands: the digits of a form are never a
// "%", so no form hides another. So each block finds its forms at once,
// puts each form's byte where its "%" was, '+' as a space, and gathers the
// bytes kept (all but each form's digits) to the front with two shuffles.
// A form in the block's last two places takes digits from the next block,
// which then starts after them. Writes at most 16 bytes past the output so
// far, never past i, so `out` needs only n bytes.
__attribute__((target("ssse3"))) std::size_t DecodeBlocks(
    const unsigned char* s, std::size_t n, char* out) {
  const __m128i percent = _mm_set1_epi8('%');
  const __m128i plus = _mm_set1_epi8('+');
  char* p = out;
  std::size_t i = 0;
  while (n - i >= 18) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i is_percent = _mm_cmpeq_epi8(v, percent);
    const __m128i is_plus = _mm_cmpeq_epi8(v, plus);
    if (_mm_movemask_epi8(_mm_or_si128(is_percent, is_plus)) == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
      p += 16;
      i += 16;
      continue;
    }
    const Nibbles high = HexNibbles(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 1)));
    const Nibbles low = HexNibbles(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 2)));
    const __m128i form =
        _mm_and_si128(is_percent, _mm_and_si128(high.ok, low.ok));
    // Nibbles are below 16, so the 16-bit shift keeps each in its byte.
    const __m128i decoded =
        _mm_or_si128(_mm_slli_epi16(high.value, 4), low.value);
    const __m128i plain =
        _mm_xor_si128(v, _mm_and_si128(is_plus, _mm_set1_epi8('+' ^ ' ')));
    const __m128i bytes = _mm_or_si128(_mm_and_si128(form, decoded),
                                       _mm_andnot_si128(form, plain));
    const auto starts = static_cast<unsigned>(_mm_movemask_epi8(form));
    const unsigned keep = ~(starts << 1 | starts << 2) & 0xFFFF;
    const unsigned lo = keep & 0xFF;
    const unsigned hi = keep >> 8;
    _mm_storel_epi64(
        reinterpret_cast<__m128i*>(p),
        _mm_shuffle_epi8(bytes,
                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(
                             kGather.index[lo].data()))));
    p += kGather.count[lo];
    _mm_storel_epi64(
        reinterpret_cast<__m128i*>(p),
        _mm_shuffle_epi8(_mm_srli_si128(bytes, 8),
                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(
                             kGather.index[hi].data()))));
    p += kGather.count[hi];
    // A form at 15 takes the next two bytes, one at 14 the next one.
    i += 16 + (starts >> 15 ? 2 : (starts >> 14) & 1);
  }
  return static_cast<std::size_t>(p - out) + DecodeBytes(s + i, n - i, p);
}

#define QUORVANE_AVX512 \
  __attribute__((target("avx512f,avx512bw,avx512vbmi2,popcnt")))

// DecodeBlocks sixty-four bytes at a time, the bytes kept gathered by one
// compress.
QUORVANE_AVX512 std::size_t DecodeBlocks64(const unsigned char* s,
                                           std::size_t n, char* out) {
  const __m512i percent = _mm512_set1_epi8('%');
  const __m512i plus = _mm512_set1_epi8('+');
  char* p = out;
  std::size_t i = 0;
  while (n - i >= 66) {
    const __m512i v = _mm512_loadu_si512(s + i);
    const __mmask64 is_percent = _mm512_cmpeq_epi8_mask(v, percent);
    const __mmask64 is_plus = _mm512_cmpeq_epi8_mask(v, plus);
    if ((is_percent | is_plus) == 0) {
      _mm512_storeu_si512(p, v);
      p += 64;
      i += 64;
      continue;
    }
    const internal::HexDigits64 high =
        internal::HexDigitsOf64(_mm512_loadu_si512(s + i + 1));
    const internal::HexDigits64 low =
        internal::HexDigitsOf64(_mm512_loadu_si512(s + i + 2));
    const __mmask64 form = is_percent & high.ok & low.ok;
    const __m512i decoded =
        _mm512_or_si512(_mm512_slli_epi16(high.value, 4), low.value);
    const __m512i plain =
        _mm512_mask_mov_epi8(v, is_plus, _mm512_set1_epi8(' '));
    const __m512i bytes = _mm512_mask_mov_epi8(plain, form, decoded);
    const __mmask64 keep = ~(form << 1 | form << 2);
    _mm512_storeu_si512(p, _mm512_maskz_compress_epi8(keep, bytes));
    p += __builtin_popcountll(keep);
    i += 64 + (form >> 63 ? 2 : (form >> 62) & 1);
  }
  return static_cast<std::size_t>(p - out) + DecodeBytes(s + i, n - i, p);
}

// 1 where UrlEncode keeps an ASCII byte (or writes '+'), 3 elsewhere.
constexpr std::array<std::uint8_t, 128> kAsciiFormLength = [] {
  std::array<std::uint8_t, 128> t{};
  for (unsigned c = 0; c < 128; ++c) t[c] = kEncodeTable[c].length;
  return t;
}();

#endif

}  // namespace

namespace {

// UrlEncodeInto a byte at a time.
std::size_t EncodeBytes(const unsigned char* s, std::size_t n, char* out) {
  char* p = out;
  for (std::size_t i = 0; i < n; ++i) {
    const EncodedByte& e = kEncodeTable[s[i]];
    // Branch-free: always store three, the length decides how many count.
    // So the output needs two bytes beyond the encoded length; 3n always
    // suffices.
    std::memcpy(p, e.text, 3);
    p += e.length;
  }
  return static_cast<std::size_t>(p - out);
}

}  // namespace

std::size_t UrlCode::UrlEncodeInto(std::string_view bytes, char* out) {
  using enum internal::UrlEncodeRoute;
  static const internal::UrlEncodeRoute best =
      internal::CanUrlEncodeBy(kBlocks32) ? kBlocks32 : kBytes;
  return internal::UrlEncodeIntoBy(best, bytes, out);
}

bool internal::CanUrlEncodeBy(UrlEncodeRoute route) {
#ifdef __SSE2__
  return route == UrlEncodeRoute::kBytes || CanWritePercentFormBlocks();
#else
  return route == UrlEncodeRoute::kBytes;
#endif
}

std::size_t internal::UrlEncodeIntoBy(UrlEncodeRoute route,
                                      std::string_view bytes, char* out) {
  QUORVANE_DCHECK(CanUrlEncodeBy(route));
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  std::size_t written = 0;
#ifdef __SSE2__
  if (route == UrlEncodeRoute::kBlocks32)
    written =
        internal::PercentFormBlocks32(s, n, 86, 0xFF, kAsciiFormLength.data(),
                                      "0123456789ABCDEF", '+', out, i);
#endif
  return written + EncodeBytes(s + i, n - i, out + written);
}

std::size_t UrlCode::UrlEncodedSize(std::string_view bytes) {
  std::size_t size = 0;
  for (unsigned char c : bytes) size += kEncodeTable[c].length;
  return size;
}

namespace {

// Each unit's encoded length in a code page, or one of these.
constexpr std::uint8_t kSizeAsk = 0;      // left to ICU
constexpr std::uint8_t kSizeHigh = 0xFE;  // a high surrogate: pair or not
constexpr std::uint8_t kSizeStop = 0xFF;  // U+0000, whose byte ends the text
using SizeTable = std::array<std::uint8_t, 0x10000>;

void FillSizeTable(const internal::Tables& t, SizeTable& sizes) {
  const auto length = [](unsigned b) { return kEncodeTable[b].length; };
  sizes[0] = kSizeStop;
  for (unsigned u = 1; u < 0x10000; ++u) {
    std::uint8_t size = 3;  // a lone surrogate becomes '?'
    if (u < 0x80) {
      size = length(u);
    } else if (IsHighSurrogate(static_cast<char16_t>(u))) {
      size = kSizeHigh;
    } else if (u < 0xDC00 || u > 0xDFFF) {
      const std::uint16_t b = t.to_bytes[u];
      // A zero byte would end the text: left to the caller's other route.
      if (b == internal::kAskIcu || b == 0 || (b >= 0x100 && (b & 0xFF) == 0)) {
        size = kSizeAsk;
      } else {
        size = static_cast<std::uint8_t>(
            b < 0x100 ? length(b) : length(b >> 8) + length(b & 0xFF));
      }
    }
    sizes[u] = size;
  }
}

// Filled on first use for each code page (under a millisecond) and kept, in
// static storage: taken from the heap in the middle of a big paste, 64 KiB
// could split the free block the encoded text would have reused.
const SizeTable& RequireSizeTable(CodePage cp, const internal::Tables& t) {
  constexpr std::size_t kMost = internal::kCodePages.size();
  static std::mutex mutex;
  static std::array<CodePage, kMost> pages{};
  static std::array<SizeTable, kMost> tables;
  static std::size_t count = 0;
  const std::lock_guard lock(mutex);
  for (std::size_t i = 0; i < count; ++i) {
    if (pages[i] == cp) return tables[i];
  }
  QUORVANE_DCHECK(count < kMost);
  FillSizeTable(t, tables[count]);
  pages[count] = cp;
  return tables[count++];
}

}  // namespace

std::optional<std::size_t> AnsiUrlEncodedSize(std::u16string_view text,
                                              CodePage cp) {
  if (cp == kUtf8CodePage) return std::nullopt;
  const internal::Tables& t = internal::RequireTables(cp);
  const SizeTable& sizes = RequireSizeTable(cp, t);
  std::size_t total = 0;
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  while (p < end) {
    const std::uint8_t size = sizes[*p];
    if (size < kSizeHigh) {
      if (size == kSizeAsk) return std::nullopt;
      total += size;
      ++p;
      continue;
    }
    if (size == kSizeStop) break;
    // A pair is one character, '?' unless the code page maps it.
    if (p + 1 < end && IsLowSurrogate(p[1])) {
      const char32_t s =
          0x10000 + ((char32_t{*p} - 0xD800) << 10) + (char32_t{p[1]} - 0xDC00);
      if (t.AsksForAstral(s)) return std::nullopt;
      ++p;
    }
    total += 3;
    ++p;
  }
  return total;
}

ByteString UrlCode::UrlEncode(std::string_view bytes) {
  // Size exactly: touching fresh memory costs more than a counting pass.
  // Two spare bytes for the last unconditional three-byte store.
  const std::size_t size = UrlEncodedSize(bytes);
  ByteString out(size + 2, '\0');
  const std::size_t written = UrlEncodeInto(bytes, out.data());
  QUORVANE_DCHECK(written == size);
  out.resize(written);
  return out;
}

std::size_t UrlCode::UrlDecodeInto(std::string_view encoded, char* out) {
  using enum internal::UrlDecodeRoute;
  static const internal::UrlDecodeRoute best =
      internal::CanUrlDecodeBy(kAvx512)  ? kAvx512
      : internal::CanUrlDecodeBy(kSsse3) ? kSsse3
                                         : kBytes;
  return internal::UrlDecodeIntoBy(best, encoded, out);
}

bool internal::CanUrlDecodeBy(UrlDecodeRoute route) {
#ifdef __SSE2__
  __builtin_cpu_init();
  switch (route) {
    case UrlDecodeRoute::kBytes:
      return true;
    case UrlDecodeRoute::kSsse3:
      return __builtin_cpu_supports("ssse3");
    case UrlDecodeRoute::kAvx512:
      return __builtin_cpu_supports("avx512f") &&
             __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vbmi2") &&
             __builtin_cpu_supports("popcnt");
  }
  return false;
#else
  return route == UrlDecodeRoute::kBytes;
#endif
}

std::size_t internal::UrlDecodeIntoBy(UrlDecodeRoute route,
                                      std::string_view encoded, char* out) {
  const auto* s = reinterpret_cast<const unsigned char*>(encoded.data());
  const std::size_t n = encoded.size();
  QUORVANE_DCHECK(CanUrlDecodeBy(route));
  switch (route) {
#ifdef __SSE2__
    case UrlDecodeRoute::kSsse3:
      return DecodeBlocks(s, n, out);
    case UrlDecodeRoute::kAvx512:
      return DecodeBlocks64(s, n, out);
#endif
    default:
      return DecodeBytes(s, n, out);
  }
}

ByteString UrlCode::UrlDecode(std::string_view encoded) {
  ByteString out(encoded.size(), '\0');
  const std::size_t written = UrlDecodeInto(encoded, out.data());
  QUORVANE_DCHECK(written <= encoded.size());
  out.resize(written);
  return out;
}

ByteString UrlCode::UrlEncodeUtf8(std::u16string_view text) {
  return UrlEncode(Utf16ToUtf8(text));
}

Text UrlCode::UrlDecodeUtf8(std::string_view encoded) {
  return Utf8ToUtf16(UrlDecode(encoded));
}

ByteString UrlCode::AnsiToUtf8(std::string_view ansi, CodePage cp) {
  ByteString out;
  AppendAnsiAsUtf8(ansi, cp, out);
  return out;
}

ByteString UrlCode::Utf8ToAnsi(std::string_view utf8, CodePage cp) {
  return quorvane::Utf8ToAnsi(utf8, cp);
}

int UrlCode::HexDigitValue(char c) {
  return kHexTable[static_cast<unsigned char>(c)];
}

std::optional<unsigned char> UrlCode::HexPairToByte(char high, char low) {
  const int h = HexDigitValue(high);
  const int l = HexDigitValue(low);
  if (h < 0 || l < 0) return std::nullopt;
  return static_cast<unsigned char>((h << 4) | l);
}

}  // namespace quorvane
