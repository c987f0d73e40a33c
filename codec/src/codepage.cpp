#include "quorvane/codepage.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/uset.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "quorvane/check.h"
#include "quorvane/utf8.h"

namespace quorvane {
namespace {

struct LanguageCodePage {
  std::string_view language;
  CodePage cp;
};

// Languages whose Windows system locale has an ANSI code page other than
// 1252. Chinese is decided by territory below. The compiler counts the
// rows, so a removed row can never leave an empty language behind.
// clang-format off
constexpr auto kLanguageCodePages = std::to_array<LanguageCodePage>({
    {"ja", 932},   {"ko", 949},   {"th", 874},
    // Cyrillic script
    {"ru", 1251},  {"uk", 1251},  {"be", 1251},  {"bg", 1251},
    {"mk", 1251},  {"sr", 1251},  {"kk", 1251},  {"ky", 1251},
    {"tt", 1251},  {"mn", 1251},  {"tg", 1251},  {"ba", 1251},
    {"sah", 1251}, {"cv", 1251},  {"os", 1251},
    // Central European
    {"cs", 1250},  {"sk", 1250},  {"pl", 1250},  {"hu", 1250},
    {"sl", 1250},  {"hr", 1250},  {"bs", 1250},  {"ro", 1250},
    {"sq", 1250},  {"hsb", 1250}, {"dsb", 1250},
    {"el", 1253},  {"tr", 1254},  {"az", 1254},  {"he", 1255},
    {"ar", 1256},  {"fa", 1256},  {"ur", 1256},
    {"et", 1257},  {"lv", 1257},  {"lt", 1257},  {"vi", 1258},
    {"iw", 1255},  {"ltg", 1257},
});
// clang-format on

// Lead bytes of a double-byte code page: [lo1, hi1] and [lo2, hi2]; none
// for a single-byte one.
struct LeadBytes {
  unsigned char lo1 = 1, hi1 = 0, lo2 = 1, hi2 = 0;
  constexpr bool Contains(unsigned char b) const {
    return (b >= lo1 && b <= hi1) || (b >= lo2 && b <= hi2);
  }
};

struct CodePageInfo {
  CodePage cp;
  const char* icu_name;
  const char* label;
  LeadBytes lead{};
};

constexpr auto kCodePages = std::to_array<CodePageInfo>({
    {874, "windows-874-2000", "Thai"},
    {932, "ibm-943_P15A-2003", "Shift_JIS", {0x81, 0x9F, 0xE0, 0xFC}},
    {936, "windows-936-2000", "GBK", {0x81, 0xFE}},
    {949, "windows-949-2000", "Korean", {0x81, 0xFE}},
    {950, "windows-950-2000", "Big5", {0x81, 0xFE}},
    {1250, "ibm-5346_P100-1998", "Central European"},
    {1251, "ibm-5347_P100-1998", "Cyrillic"},
    {1252, "ibm-5348_P100-1997", "Western"},
    {1253, "ibm-5349_P100-1998", "Greek"},
    {1254, "ibm-5350_P100-1998", "Turkish"},
    {1255, "ibm-9447_P100-2002", "Hebrew"},
    {1256, "ibm-9448_X100-2005", "Arabic"},
    {1257, "ibm-9449_P100-2002", "Baltic"},
    {1258, "ibm-5354_P100-1998", "Vietnamese"},
});

const CodePageInfo* FindCodePage(CodePage cp) {
  auto it = std::find_if(kCodePages.begin(), kCodePages.end(),
                         [cp](const CodePageInfo& i) { return i.cp == cp; });
  return it == kCodePages.end() ? nullptr : &*it;
}

// Every byte sequence the code page does not define reads as U+FFFD, as
// MultiByteToWideChar gives it; ICU's default for some tables is U+001A.
void ToUnicodeReplace(const void*, UConverterToUnicodeArgs* args, const char*,
                      int32_t, UConverterCallbackReason reason,
                      UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone
  *err = U_ZERO_ERROR;
  static constexpr UChar kReplacement = 0xFFFD;
  ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, err);
}

// Every character the code page lacks becomes '?', as WideCharToMultiByte
// gives it; ICU's own substitution drops default-ignorable characters
// (U+200B, U+FFF1, ...) instead.
void FromUnicodeSubstitute(const void*, UConverterFromUnicodeArgs* args,
                           const UChar*, int32_t, UChar32,
                           UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone
  *err = U_ZERO_ERROR;
  ucnv_cbFromUWriteBytes(args, "?", 1, 0, err);
}

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Null for an unsupported code page.
Converter OpenConverter(CodePage cp) {
  const CodePageInfo* info = FindCodePage(cp);
  if (!info) return nullptr;
  UErrorCode err = U_ZERO_ERROR;
  Converter c(ucnv_open(info->icu_name, &err));
  if (U_FAILURE(err)) return nullptr;
  ucnv_setFromUCallBack(c.get(), FromUnicodeSubstitute, nullptr, nullptr,
                        nullptr, &err);
  ucnv_setToUCallBack(c.get(), ToUnicodeReplace, nullptr, nullptr, nullptr,
                      &err);
  if (U_FAILURE(err)) return nullptr;
  return c;
}

[[noreturn]] void ThrowUnsupported(CodePage cp) {
  throw std::invalid_argument("unsupported code page " + std::to_string(cp));
}

Converter RequireConverter(CodePage cp) {
  Converter c = OpenConverter(cp);
  if (!c) ThrowUnsupported(cp);
  return c;
}

// Which characters a code page lacks, found once by converting every one of
// them with the converter TextToAnsi uses, so the two never disagree.
struct Coverage {
  std::bitset<0x10000> lacks;  // BMP characters; surrogates are not set
  std::vector<UChar32> has_supplementary;  // sorted; usually empty
};

// Records each character the converter calls back for in the Coverage
// passed as context; writes nothing in its place.
void FromUnicodeRecord(const void* context, UConverterFromUnicodeArgs*,
                       const UChar*, int32_t, UChar32 code_point,
                       UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone
  *err = U_ZERO_ERROR;
  auto* coverage = static_cast<Coverage*>(const_cast<void*>(context));
  if (code_point >= 0 && code_point < 0x10000) {
    coverage->lacks.set(static_cast<std::size_t>(code_point));
  }
}

// True when the converter maps the one character `units` holds.
bool Maps(UConverter* c, Coverage& probe, std::u16string_view units) {
  probe.lacks.reset();
  char out[16];
  char* q = out;
  const UChar* source = reinterpret_cast<const UChar*>(units.data());
  UErrorCode err = U_ZERO_ERROR;
  ucnv_resetFromUnicode(c);
  ucnv_fromUnicode(c, &q, out + sizeof out, &source, source + units.size(),
                   nullptr, true, &err);
  return U_SUCCESS(err) && q != out;
}

std::unique_ptr<Coverage> BuildCoverage(CodePage cp) {
  auto coverage = std::make_unique<Coverage>();
  Converter c = RequireConverter(cp);
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setFromUCallBack(c.get(), FromUnicodeRecord, coverage.get(), nullptr,
                        nullptr, &err);
  // Every BMP character but the surrogates, in pieces.
  std::vector<UChar> units;
  units.reserve(0x10000);
  for (UChar32 u = 0x80; u < 0x10000; ++u) {
    if (u < 0xD800 || u > 0xDFFF) units.push_back(static_cast<UChar>(u));
  }
  std::vector<char> out(4096 * ucnv_getMaxCharSize(c.get()));
  for (std::size_t at = 0; at < units.size(); at += 4096) {
    const UChar* source = units.data() + at;
    const UChar* const end = units.data() + std::min(units.size(), at + 4096);
    char* q = out.data();
    err = U_ZERO_ERROR;
    ucnv_resetFromUnicode(c.get());
    ucnv_fromUnicode(c.get(), &q, out.data() + out.size(), &source, end,
                     nullptr, true, &err);
    if (U_FAILURE(err)) throw std::runtime_error("code page table failed");
  }
  // Beyond the BMP only the few characters the tables may name are tried.
  USet* set = uset_openEmpty();
  err = U_ZERO_ERROR;
  ucnv_getUnicodeSet(c.get(), set, UCNV_ROUNDTRIP_AND_FALLBACK_SET, &err);
  Coverage probe;
  ucnv_setFromUCallBack(c.get(), FromUnicodeRecord, &probe, nullptr, nullptr,
                        &err);
  for (int32_t r = 0; U_SUCCESS(err) && r < uset_getItemCount(set); ++r) {
    UChar32 first = 0, last = 0;
    UErrorCode item_err = U_ZERO_ERROR;
    if (uset_getItem(set, r, &first, &last, nullptr, 0, &item_err) != 0) {
      continue;  // a string, not a range
    }
    for (UChar32 s = std::max<UChar32>(first, 0x10000); s <= last; ++s) {
      const char16_t pair[2] = {static_cast<char16_t>(0xD7C0 + (s >> 10)),
                                static_cast<char16_t>(0xDC00 + (s & 0x3FF))};
      if (Maps(c.get(), probe, {pair, 2})) {
        coverage->has_supplementary.push_back(s);
      }
    }
  }
  uset_close(set);
  return coverage;
}

const Coverage& CoverageOf(CodePage cp) {
  static std::array<std::once_flag, kCodePages.size()> once;
  static std::array<std::unique_ptr<Coverage>, kCodePages.size()> tables;
  const CodePageInfo* info = FindCodePage(cp);
  if (!info) ThrowUnsupported(cp);
  const auto i = static_cast<std::size_t>(info - kCodePages.data());
  std::call_once(once[i], [&] { tables[i] = BuildCoverage(cp); });
  return *tables[i];
}

// Where a table below holds this, the converter itself must be asked: what
// it gives there depends on what follows, or does not fit an entry.
constexpr std::uint16_t kAskIcu = 0xFFFF;

// What a code page's converter gives, character by character, so the
// conversions look characters up instead of calling ICU for each. Found once
// by converting every character (and every byte and byte pair) alone with
// the converter the conversions used to call for everything; an entry is
// kept only where ICU finished that character on its own, holding nothing
// back for what follows, so the tables give exactly what ICU gives. Where an
// entry is kAskIcu, ICU converts the rest of the stretch from there.
struct Tables {
  bool usable = false;  // ICU has the code page
  std::size_t max_bytes = 1;  // most bytes a character becomes
  // For each BMP unit from 0x80 on but the surrogates: its byte b, or its
  // two bytes as (b1 << 8) | b2 (b1 is never 0).
  std::array<std::uint16_t, 0x10000> to_bytes;
  // Characters beyond the BMP the code page may map, sorted (none so far);
  // the others become one '?'. With ask_astral, ICU is asked for them all.
  std::vector<UChar32> astral;
  bool ask_astral = false;
  // For each byte from 0x80 on that is not a lead byte: its unit.
  std::array<char16_t, 0x100> to_unit;
  // Double-byte code pages only: for a lead byte and the byte after it,
  // at (lead << 8) | next, their unit.
  std::unique_ptr<std::array<char16_t, 0x10000>> pair_to_unit;

  bool AsksForAstral(UChar32 s) const {
    return ask_astral || std::binary_search(astral.begin(), astral.end(), s);
  }
};

// The bytes ICU gives for the one character `units` holds, as a to_bytes
// entry; kAskIcu when ICU holds any of it back or the bytes do not fit.
std::uint16_t BytesEntry(UConverter* c, std::u16string_view units) {
  char out[8];
  char* q = out;
  const UChar* source = reinterpret_cast<const UChar*>(units.data());
  UErrorCode err = U_ZERO_ERROR;
  ucnv_resetFromUnicode(c);
  ucnv_fromUnicode(c, &q, out + sizeof out, &source, source + units.size(),
                   nullptr, /*flush=*/false, &err);
  if (U_FAILURE(err) || ucnv_fromUCountPending(c, &err) != 0 ||
      U_FAILURE(err)) {
    return kAskIcu;
  }
  const auto* b = reinterpret_cast<const unsigned char*>(out);
  if (q - out == 1) return b[0];
  if (q - out == 2 && b[0] != 0) {
    const auto v = static_cast<std::uint16_t>(b[0] << 8 | b[1]);
    return v == kAskIcu ? kAskIcu : v;
  }
  return kAskIcu;
}

// The unit ICU gives for `bytes` read alone, as a to_unit or pair_to_unit
// entry; kAskIcu when ICU holds any byte back or gives other than one unit.
char16_t UnitEntry(UConverter* c, std::string_view bytes) {
  UChar out[4];
  UChar* q = out;
  const char* source = bytes.data();
  UErrorCode err = U_ZERO_ERROR;
  ucnv_resetToUnicode(c);
  ucnv_toUnicode(c, &q, out + 4, &source, source + bytes.size(), nullptr,
                 /*flush=*/false, &err);
  if (U_FAILURE(err) || ucnv_toUCountPending(c, &err) != 0 ||
      U_FAILURE(err) || q - out != 1) {
    return kAskIcu;
  }
  return static_cast<char16_t>(out[0]);
}

std::unique_ptr<Tables> BuildTables(const CodePageInfo& info) {
  auto t = std::make_unique<Tables>();
  t->to_bytes.fill(kAskIcu);
  t->to_unit.fill(kAskIcu);
  const LeadBytes lead = info.lead;
  if (lead.lo1 <= lead.hi1) {
    t->pair_to_unit = std::make_unique<std::array<char16_t, 0x10000>>();
    t->pair_to_unit->fill(kAskIcu);
  }
  Converter c = OpenConverter(info.cp);
  if (!c) return t;
  t->usable = true;
  t->max_bytes = static_cast<std::size_t>(ucnv_getMaxCharSize(c.get()));
  // Only converters that carry no state from one character to the next can
  // be looked up character by character; any other is asked throughout.
  UErrorCode err = U_ZERO_ERROR;
  const UConverterType type = ucnv_getType(c.get());
  if (type != UCNV_SBCS && type != UCNV_DBCS && type != UCNV_MBCS) {
    t->ask_astral = true;
    return t;
  }
  for (char32_t u = 0x80; u < 0x10000; ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    const char16_t unit = static_cast<char16_t>(u);
    t->to_bytes[u] = BytesEntry(c.get(), {&unit, 1});
  }
  // Beyond the BMP, the characters the code page names, as BuildCoverage
  // finds them; a mapping of a sequence of characters makes ICU be asked.
  USet* set = uset_openEmpty();
  ucnv_getUnicodeSet(c.get(), set, UCNV_ROUNDTRIP_AND_FALLBACK_SET, &err);
  if (U_FAILURE(err)) t->ask_astral = true;
  for (int32_t r = 0; U_SUCCESS(err) && r < uset_getItemCount(set); ++r) {
    UChar32 first = 0, last = 0;
    UErrorCode item_err = U_ZERO_ERROR;
    if (uset_getItem(set, r, &first, &last, nullptr, 0, &item_err) != 0) {
      t->ask_astral = true;  // a string, not a range
      continue;
    }
    for (UChar32 s = std::max<UChar32>(first, 0x10000); s <= last; ++s) {
      t->astral.push_back(s);
    }
  }
  uset_close(set);
  std::sort(t->astral.begin(), t->astral.end());
  for (unsigned b = 0x80; b < 0x100; ++b) {
    const char byte = static_cast<char>(b);
    if (!lead.Contains(static_cast<unsigned char>(b))) {
      t->to_unit[b] = UnitEntry(c.get(), {&byte, 1});
      continue;
    }
    for (unsigned next = 0; next < 0x100; ++next) {
      const char pair[2] = {byte, static_cast<char>(next)};
      (*t->pair_to_unit)[b << 8 | next] = UnitEntry(c.get(), {pair, 2});
    }
  }
  return t;
}

// The tables of a supported code page, built on first use; thread-safe.
const Tables& TablesOf(const CodePageInfo& info) {
  static std::array<std::once_flag, kCodePages.size()> once;
  static std::array<std::unique_ptr<Tables>, kCodePages.size()> tables;
  const auto i = static_cast<std::size_t>(&info - kCodePages.data());
  std::call_once(once[i], [&] { tables[i] = BuildTables(info); });
  return *tables[i];
}

// Lone surrogates: the only units UTF-8 cannot carry.
std::size_t CountLoneSurrogates(std::u16string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() &&
        IsLowSurrogate(text[i + 1])) {
      ++i;
    } else if (text[i] >= 0xD800 && text[i] <= 0xDFFF) {
      ++count;
    }
  }
  return count;
}

// ASCII is itself in every Windows ANSI code page, so runs of it are copied
// (16 at a time where SSE2 is there) and only the rest is looked up in the
// tables: text is mostly ASCII, and a copy is cheaper still. (It also keeps
// 0x1A, 0x1C and 0x7F themselves in 932, as Windows does, where ICU's IBM
// table swaps them; an invalid byte after a lead byte is still ICU's.)
// Copies the run of bytes below 0x80 at the start of [p, end) to `out` as
// units, at most `room` of them; returns how many.
std::size_t WidenAsciiRun(const unsigned char* p, const unsigned char* end,
                          char16_t* out, std::size_t room) {
  const unsigned char* const stop =
      p + std::min(static_cast<std::size_t>(end - p), room);
  const unsigned char* s = p;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  for (; stop - s >= 16; s += 16, out += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    if (_mm_movemask_epi8(v) != 0) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8),
                     _mm_unpackhi_epi8(v, zero));
  }
#endif
  for (; s < stop && *s < 0x80; ++s) *out++ = *s;
  return static_cast<std::size_t>(s - p);
}

// Copies the run of units below 0x80 at the start of [p, end) to `out` as
// bytes, at most `room` of them; returns how many.
std::size_t NarrowAsciiRun(const char16_t* p, const char16_t* end, char* out,
                           std::size_t room) {
  const char16_t* const stop =
      p + std::min(static_cast<std::size_t>(end - p), room);
  const char16_t* s = p;
#ifdef __SSE2__
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i zero = _mm_setzero_si128();
  for (; stop - s >= 16; s += 16, out += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8));
    const __m128i above = _mm_and_si128(_mm_or_si128(a, b), high);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(above, zero)) != 0xFFFF) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
  }
#endif
  for (; s < stop && *s < 0x80; ++s) *out++ = static_cast<char>(*s);
  return static_cast<std::size_t>(s - p);
}

// Copies the run of bytes below 0x80 at the start of [p, p + n) to `out`;
// returns how many.
std::size_t CopyAsciiRun(const unsigned char* p, std::size_t n, char* out) {
  std::size_t i = 0;
#ifdef __SSE2__
  for (; n - i >= 16; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    if (_mm_movemask_epi8(v) != 0) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
  }
#endif
  for (; i < n && p[i] < 0x80; ++i) out[i] = static_cast<char>(p[i]);
  return i;
}

// Number of units from 0x80 on.
std::size_t CountNonAscii(std::u16string_view text) {
  std::size_t count = 0;
  std::size_t i = 0;
#ifdef __SSE2__
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i zero = _mm_setzero_si128();
  for (; i + 8 <= text.size(); i += 8) {
    const __m128i v =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const int ascii =
        _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), zero));
    count += 8 - static_cast<std::size_t>(__builtin_popcount(ascii)) / 2;
  }
#endif
  for (; i < text.size(); ++i) count += text[i] >= 0x80;
  return count;
}

// Runs one stretch through ICU; false when the output does not fit.
bool IcuToUnicode(UConverter* c, const char* in, std::size_t count,
                  char16_t*& out, char16_t* out_end) {
  ucnv_resetToUnicode(c);
  UChar* target = reinterpret_cast<UChar*>(out);
  UErrorCode err = U_ZERO_ERROR;
  ucnv_toUnicode(c, &target, reinterpret_cast<UChar*>(out_end), &in,
                 in + count, nullptr, /*flush=*/true, &err);
  out = reinterpret_cast<char16_t*>(target);
  return U_SUCCESS(err);
}

bool IcuFromUnicode(UConverter* c, const char16_t* in, std::size_t count,
                    char*& out, char* out_end) {
  ucnv_resetFromUnicode(c);
  const UChar* source = reinterpret_cast<const UChar*>(in);
  UErrorCode err = U_ZERO_ERROR;
  ucnv_fromUnicode(c, &out, out_end, &source, source + count, nullptr,
                   /*flush=*/true, &err);
  return U_SUCCESS(err);
}

// Opens the code page's converter on first need; for the stretches the
// tables leave to ICU.
class LazyConverter {
 public:
  explicit LazyConverter(CodePage cp) : cp_(cp) {}
  // Null when ICU cannot open it.
  UConverter* get() {
    if (!c_) c_ = OpenConverter(cp_);
    return c_.get();
  }

 private:
  CodePage cp_;
  Converter c_;
};

// AnsiToWide for a code page with tables; 0 when the output does not fit.
// The walk is the one ICU was always given: ASCII runs are copied, and in
// the stretch up to the next ASCII byte that starts a character a lead byte
// takes the byte after it along, whatever that is.
std::size_t BytesToUnits(const Tables& t, LazyConverter& icu, LeadBytes lead,
                         char16_t* out, std::size_t capacity, const char* in,
                         std::size_t count) {
  const auto* p = reinterpret_cast<const unsigned char*>(in);
  const auto* const end = p + count;
  char16_t* q = out;
  char16_t* const q_end = out + capacity;
  while (p < end) {
    const std::size_t ascii =
        WidenAsciiRun(p, end, q, static_cast<std::size_t>(q_end - q));
    p += ascii;
    q += ascii;
    if (p < end && *p < 0x80) return 0;  // no room for the rest of the run
    while (p < end && *p >= 0x80) {
      char16_t unit = kAskIcu;
      std::size_t used = 1;
      if (!lead.Contains(*p)) {
        unit = t.to_unit[*p];
      } else if (p + 1 < end) {
        unit = (*t.pair_to_unit)[std::size_t{*p} << 8 | p[1]];
        used = 2;
      }  // else a lead byte at the end: ICU says what it is
      if (unit == kAskIcu) {
        const unsigned char* stop = p;
        while (stop < end && *stop >= 0x80) {
          stop += lead.Contains(*stop) && stop + 1 < end ? 2 : 1;
        }
        UConverter* c = icu.get();
        if (!c || !IcuToUnicode(c, reinterpret_cast<const char*>(p),
                                static_cast<std::size_t>(stop - p), q,
                                q_end)) {
          return 0;
        }
        p = stop;
        break;
      }
      if (q == q_end) return 0;
      *q++ = unit;
      p += used;
    }
  }
  return static_cast<std::size_t>(q - out);
}

// WideToAnsi for a code page with tables; 0 when the output does not fit.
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
        NarrowAsciiRun(p, end, q, static_cast<std::size_t>(q_end - q));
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
        const UChar32 s = 0x10000 + ((UChar32{u} - 0xD800) << 10) +
                          (UChar32{p[1]} - 0xDC00);
        if (t.AsksForAstral(s)) bytes = kAskIcu;
        used = 2;
      }
      if (bytes == kAskIcu) {
        const char16_t* stop = p;
        while (stop < end && *stop >= 0x80) ++stop;
        UConverter* c = icu.get();
        if (!c || !IcuFromUnicode(c, p, static_cast<std::size_t>(stop - p), q,
                                  q_end)) {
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

// Utf8ToAnsi for a single-byte code page with tables: UnitsToBytes' walk
// over the characters as they are decoded, the text never written. ASCII is
// copied, each other character looked up. `out` holds utf8.size() bytes: a
// character never takes more bytes here than in UTF-8. Returns the bytes
// written, or nullopt at a character whose entry is kAskIcu (none in ICU's
// single-byte tables today), where the caller converts through the text.
std::optional<std::size_t> Utf8ToSingleBytes(const Tables& t,
                                             std::string_view utf8,
                                             char* out) {
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  char* q = out;
  std::size_t i = 0;
  // Throughout, q - out <= i.
  while (i < n) {
    const std::size_t ascii = CopyAsciiRun(s + i, n - i, q);
    i += ascii;
    q += ascii;
    while (i < n && s[i] >= 0x80) {
      const Utf8Char ch = DecodeUtf8Char(s + i, n - i);
      std::uint16_t bytes = '?';  // a character beyond the BMP it lacks
      if (ch.code_point < 0x10000) {  // never a surrogate: those are U+FFFD
        bytes = t.to_bytes[ch.code_point];
      } else if (t.AsksForAstral(static_cast<UChar32>(ch.code_point))) {
        return std::nullopt;
      }
      if (bytes > 0xFF) return std::nullopt;  // kAskIcu; no pairs here
      *q++ = static_cast<char>(bytes);
      i += ch.length;
    }
  }
  return static_cast<std::size_t>(q - out);
}

// AppendAnsiAsUtf8 for a single-byte code page with tables: each byte's
// unit from the table BytesToUnits uses, written straight as UTF-8. Appends
// to `out` and returns true, or returns false with `out` untouched when a
// byte's entry is kAskIcu or a surrogate (none in ICU's single-byte tables
// today), where the caller converts through the text. `bytes` holds no zero.
bool SingleBytesToUtf8(const Tables& t, std::string_view bytes,
                       ByteString& out) {
  // The UTF-8 of each byte from 0x80 on: up to three bytes, and how many.
  struct Form {
    char bytes[4];
    std::uint8_t length;
  };
  std::array<Form, 0x80> forms;
  for (unsigned b = 0x80; b < 0x100; ++b) {
    const char16_t u = t.to_unit[b];
    if (u == kAskIcu || (u >= 0xD800 && u <= 0xDFFF)) return false;
    Form& f = forms[b - 0x80];
    if (u < 0x80) {
      f = {{static_cast<char>(u)}, 1};
    } else if (u < 0x800) {
      f = {{static_cast<char>(0xC0 | (u >> 6)),
            static_cast<char>(0x80 | (u & 0x3F))},
           2};
    } else {
      f = {{static_cast<char>(0xE0 | (u >> 12)),
            static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
            static_cast<char>(0x80 | (u & 0x3F))},
           3};
    }
  }
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  // Three bytes a byte at most, and one more for the last four-byte store.
  const std::size_t at = out.size();
  out.resize(at + 3 * n + 1);
  char* const base = out.data() + at;
  char* q = base;
  std::size_t i = 0;
  // Throughout, q - base <= 3 * i, so 3 * (n - i) + 1 bytes of room are left.
  while (i < n) {
    const std::size_t ascii = CopyAsciiRun(s + i, n - i, q);
    i += ascii;
    q += ascii;
    for (; i < n && s[i] >= 0x80; ++i) {
      const Form& f = forms[s[i] - 0x80];
      std::memcpy(q, f.bytes, 4);
      q += f.length;
    }
  }
  const auto written = static_cast<std::size_t>(q - base);
  QUORVANE_DCHECK(written <= 3 * n);
  out.resize(at + written);
  return true;
}

std::string_view Language(std::string_view locale) {
  return locale.substr(0, locale.find_first_of("_.@"));
}

std::string_view Territory(std::string_view locale) {
  std::size_t underscore = locale.find('_');
  if (underscore == std::string_view::npos) return {};
  std::string_view rest = locale.substr(underscore + 1);
  return rest.substr(0, rest.find_first_of(".@"));
}

}  // namespace

CodePage AnsiCodePageForLocale(std::string_view locale) {
  std::string_view language = Language(locale);
  std::string_view modifier;
  if (std::size_t at = locale.find('@'); at != std::string_view::npos) {
    modifier = locale.substr(at + 1);
  }
  if (language == "zh") {
    std::string_view t = Territory(locale);
    return (t == "TW" || t == "HK" || t == "MO") ? 950 : 936;
  }
  // Serbian in Latin script, like the other Latin-script Slavic languages.
  if (language == "sr" && modifier == "latin") return 1250;
  for (const LanguageCodePage& entry : kLanguageCodePages) {
    if (entry.language == language) return entry.cp;
  }
  return 1252;
}

CodePage AnsiCodePageFromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return AnsiCodePageForLocale(value);
  }
  return 1252;
}

bool IsSupportedCodePage(CodePage cp) {
  return cp == kUtf8CodePage || FindCodePage(cp) != nullptr;
}

std::string CodePageLabel(CodePage cp) {
  std::string label = "Code page " + std::to_string(cp);
  if (cp == kUtf8CodePage) {
    label += " (UTF-8)";
  } else if (const CodePageInfo* info = FindCodePage(cp)) {
    label += " (";
    label += info->label;
    label += ")";
  }
  return label;
}

std::size_t CountUnmappable(std::u16string_view text, CodePage cp) {
  if (cp == kUtf8CodePage) return CountLoneSurrogates(text);
  const Coverage& coverage = CoverageOf(cp);
  std::size_t count = 0;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t u = text[i];
    if (u < 0x80) continue;
    if (IsHighSurrogate(u) && i + 1 < n && IsLowSurrogate(text[i + 1])) {
      const UChar32 s = 0x10000 + ((UChar32{u} - 0xD800) << 10) +
                        (UChar32{text[i + 1]} - 0xDC00);
      ++i;
      count += !std::binary_search(coverage.has_supplementary.begin(),
                                   coverage.has_supplementary.end(), s);
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      ++count;  // a lone surrogate
    } else {
      count += coverage.lacks[u];
    }
  }
  return count;
}

std::u16string_view ReplacementFor(CodePage cp) {
  return cp == kUtf8CodePage ? u"\uFFFD" : u"?";
}

ByteString TextToAnsi(std::u16string_view text, CodePage cp) {
  if (cp == kUtf8CodePage) return Utf16ToUtf8(text);
  const CodePageInfo* info = FindCodePage(cp);
  if (!info) ThrowUnsupported(cp);
  const Tables& t = TablesOf(*info);
  if (!t.usable) ThrowUnsupported(cp);
  if (text.empty()) return {};
  // Sized from a count so mostly-ASCII text touches no spare memory.
  const std::size_t max = t.max_bytes;
  const std::size_t size =
      max == 1 ? text.size() : text.size() + (max - 1) * CountNonAscii(text);
  ByteString out(size, '\0');
  LazyConverter icu(cp);
  out.resize(UnitsToBytes(t, icu, out.data(), out.size(), text.data(),
                          text.size()));
  return out;
}

ByteString Utf8ToAnsi(std::string_view utf8, CodePage cp) {
  if (cp == kUtf8CodePage) {
    return IsWellFormedUtf8(utf8) ? ByteString(utf8)
                                  : Utf16ToUtf8(Utf8ToUtf16(utf8));
  }
  const CodePageInfo* info = FindCodePage(cp);
  if (!info) ThrowUnsupported(cp);
  const Tables& t = TablesOf(*info);
  if (!t.usable) ThrowUnsupported(cp);
  if (t.max_bytes == 1) {
    ByteString out(utf8.size(), '\0');
    if (const auto size = Utf8ToSingleBytes(t, utf8, out.data())) {
      out.resize(*size);
      return out;
    }
  }
  return TextToAnsi(Utf8ToUtf16(utf8), cp);
}

void AppendAnsiAsUtf8(std::string_view bytes, CodePage cp, ByteString& out) {
  bytes = bytes.substr(0, bytes.find('\0'));
  if (cp != kUtf8CodePage) {
    const CodePageInfo* info = FindCodePage(cp);
    if (!info) ThrowUnsupported(cp);
    const Tables& t = TablesOf(*info);
    if (!t.usable) ThrowUnsupported(cp);
    const bool single_byte = info->lead.lo1 > info->lead.hi1;
    if (single_byte && SingleBytesToUtf8(t, bytes, out)) return;
  }
  AppendUtf16AsUtf8(AnsiToText(bytes, cp), out);
}

Text AnsiToText(std::string_view bytes, CodePage cp) {
  bytes = bytes.substr(0, bytes.find('\0'));
  if (cp == kUtf8CodePage) return Utf8ToUtf16(bytes);
  const CodePageInfo* info = FindCodePage(cp);
  if (!info) ThrowUnsupported(cp);
  const Tables& t = TablesOf(*info);
  if (!t.usable) ThrowUnsupported(cp);
  if (bytes.empty()) return {};
  // Every code page here yields at most one unit per byte.
  Text out(bytes.size(), u'\0');
  LazyConverter icu(cp);
  out.resize(BytesToUnits(t, icu, info->lead, out.data(), out.size(),
                          bytes.data(), bytes.size()));
  return out;
}

std::size_t AnsiWholePrefix(std::string_view bytes, CodePage cp) {
  if (cp == kUtf8CodePage) return Utf8WholePrefix(bytes);
  const CodePageInfo* info = FindCodePage(cp);
  if (!info) {
    throw std::invalid_argument("unsupported code page " + std::to_string(cp));
  }
  const LeadBytes lead = info->lead;
  if (lead.lo1 > lead.hi1) return bytes.size();  // single-byte
  // The same walk as BytesToUnits: after an ASCII byte a character starts,
  // and a lead byte takes the byte after it along, whatever that is.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      ++i;
    } else if (lead.Contains(p[i])) {
      if (i + 1 == n) return i;
      i += 2;
    } else {
      ++i;
    }
  }
  return n;
}

std::size_t AnsiToWide(CodePage cp, char16_t* out, std::size_t capacity,
                       const char* in, std::size_t count) {
  if (cp == kUtf8CodePage) {
    const Text text = Utf8ToUtf16({in, count});
    if (text.size() > capacity) return 0;
    std::copy(text.begin(), text.end(), out);
    return text.size();
  }
  const CodePageInfo* info = FindCodePage(cp);
  if (!info || !TablesOf(*info).usable) return 0;
  LazyConverter icu(cp);
  return BytesToUnits(TablesOf(*info), icu, info->lead, out, capacity, in,
                      count);
}

std::size_t WideToAnsi(CodePage cp, char* out, std::size_t capacity,
                       const char16_t* in, std::size_t count) {
  if (cp == kUtf8CodePage) {
    const ByteString bytes = Utf16ToUtf8({in, count});
    if (bytes.size() > capacity) return 0;
    std::copy(bytes.begin(), bytes.end(), out);
    return bytes.size();
  }
  const CodePageInfo* info = FindCodePage(cp);
  if (!info || !TablesOf(*info).usable) return 0;
  LazyConverter icu(cp);
  return UnitsToBytes(TablesOf(*info), icu, out, capacity, in, count);
}

std::u16string_view UpToNul(std::u16string_view text) {
  return text.substr(0, text.find(u'\0'));
}

}  // namespace quorvane
