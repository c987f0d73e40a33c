#include "codepage_tables.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/uset.h>

#include <mutex>
#include <stdexcept>
#include <string_view>

#include "icu_converter.h"

namespace quorvane::internal {
namespace {

// What the build's converter calls back for: the characters it lacks.
struct Lacking {
  std::bitset<0x10000>* bmp;
  bool any = false;  // since last cleared, beyond the BMP too
};

// Writes '?' for a character the code page lacks, as the conversions'
// converter does, and records it in the Lacking passed as context.
void FromUnicodeRecord(const void* context, UConverterFromUnicodeArgs* args,
                       const UChar*, int32_t, UChar32 code_point,
                       UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone
  *err = U_ZERO_ERROR;
  auto* lacking = static_cast<Lacking*>(const_cast<void*>(context));
  lacking->any = true;
  if (code_point >= 0 && code_point < 0x10000) {
    lacking->bmp->set(static_cast<std::size_t>(code_point));
  }
  ucnv_cbFromUWriteBytes(args, "?", 1, 0, err);
}

// The bytes ICU gives for the one character `units` holds, as a to_bytes
// entry; kAskIcu when ICU holds any of it back or the bytes do not fit.
// A character ICU held back is flushed, so it is still found lacking or
// not.
std::uint16_t BytesEntry(UConverter* c, std::u16string_view units) {
  char out[8];
  char* q = out;
  const UChar* source = reinterpret_cast<const UChar*>(units.data());
  UErrorCode err = U_ZERO_ERROR;
  ucnv_resetFromUnicode(c);
  ucnv_fromUnicode(c, &q, out + sizeof out, &source, source + units.size(),
                   nullptr, /*flush=*/false, &err);
  const bool held =
      U_FAILURE(err) || ucnv_fromUCountPending(c, &err) != 0 || U_FAILURE(err);
  if (held) {
    err = U_ZERO_ERROR;
    ucnv_fromUnicode(c, &q, out + sizeof out, &source, source, nullptr,
                     /*flush=*/true, &err);
    return kAskIcu;
  }
  const auto written = q - out;
  const auto* b = reinterpret_cast<const unsigned char*>(out);
  if (written == 1) return b[0];
  if (written == 2 && b[0] != 0) {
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
  if (U_FAILURE(err) || ucnv_toUCountPending(c, &err) != 0 || U_FAILURE(err) ||
      q - out != 1) {
    return kAskIcu;
  }
  return static_cast<char16_t>(out[0]);
}

// Every character beyond the BMP ICU's table names; true when it names a
// mapping of a sequence of characters too.
bool NamedAstral(UConverter* c, std::vector<char32_t>& astral) {
  USet* set = uset_openEmpty();
  UErrorCode err = U_ZERO_ERROR;
  ucnv_getUnicodeSet(c, set, UCNV_ROUNDTRIP_AND_FALLBACK_SET, &err);
  bool sequences = U_FAILURE(err);
  for (int32_t r = 0; U_SUCCESS(err) && r < uset_getItemCount(set); ++r) {
    UChar32 first = 0, last = 0;
    UErrorCode item_err = U_ZERO_ERROR;
    if (uset_getItem(set, r, &first, &last, nullptr, 0, &item_err) != 0) {
      sequences = true;  // a string, not a range
      continue;
    }
    for (UChar32 s = std::max<UChar32>(first, 0x10000); s <= last; ++s) {
      astral.push_back(static_cast<char32_t>(s));
    }
  }
  uset_close(set);
  std::sort(astral.begin(), astral.end());
  return sequences;
}

struct WindowsEntry {
  CodePage cp;
  unsigned char byte;
  char16_t unit;
};

// Round-trip entries of Windows' tables that ICU's lack, put on top of
// ICU's: 932 is IBM's 943 in ICU, without Windows' 0x80, 0xA0 and
// 0xFD-0xFF; in 1253, 1255 and 1257 ICU has IBM's tables, where a byte
// Microsoft's table leaves undefined reads as U+FFFD (or, for 1253's 0xAA,
// as IBM's U+00AA), while Windows reads it as a private-use character (and
// 1255's 0xCA as U+05BA) and writes that character back as the byte. Any
// other character ICU writes as one of these bytes becomes '?'.
// clang-format off
constexpr auto kWindowsEntries = std::to_array<WindowsEntry>({
    {932, 0x80, 0x0080}, {932, 0xA0, 0xF8F0}, {932, 0xFD, 0xF8F1},
    {932, 0xFE, 0xF8F2}, {932, 0xFF, 0xF8F3},
    {1253, 0xAA, 0xF8F9}, {1253, 0xD2, 0xF8FA}, {1253, 0xFF, 0xF8FB},
    {1255, 0xCA, 0x05BA}, {1255, 0xD9, 0xF88D}, {1255, 0xDA, 0xF88E},
    {1255, 0xDB, 0xF88F}, {1255, 0xDC, 0xF890}, {1255, 0xDD, 0xF891},
    {1255, 0xDE, 0xF892}, {1255, 0xDF, 0xF893}, {1255, 0xFB, 0xF894},
    {1255, 0xFC, 0xF895}, {1255, 0xFF, 0xF896},
    {1257, 0xA1, 0xF8FC}, {1257, 0xA5, 0xF8FD},
});
// clang-format on

void PutWindowsEntries(Tables& t) {
  for (const WindowsEntry& e : kWindowsEntries) {
    if (e.cp != t.info->cp) continue;
    for (std::size_t u = 0x80; u < 0x10000; ++u) {
      if (t.to_bytes[u] == e.byte) {
        t.to_bytes[u] = '?';
        t.lacks.set(u);
      }
    }
    t.to_unit[e.byte] = e.unit;
    t.to_bytes[e.unit] = e.byte;
    t.lacks.reset(e.unit);
  }
}

// A lead byte's pair entry: the unit ICU gives when it reads the two bytes
// as one character it defines; kLeadAlone otherwise, so that the lead byte
// alone is U+FFFD and the byte after it is read again: ICU would take an
// ASCII byte from 0x40 on along with the lead byte (losing it), and in 932
// reads a byte below 0x40 or 0x7F after it through IBM's table, where 0x1A,
// 0x1C and 0x7F are swapped.
char16_t PairEntry(UConverter* c, char lead, char next) {
  const char pair[2] = {lead, next};
  const char16_t unit = UnitEntry(c, {pair, 2});
  return unit == kAskIcu || unit == 0xFFFD ? kLeadAlone : unit;
}

// The one walk over the code page through ICU: every BMP character, the
// characters beyond it the table names, every byte and every lead byte's
// pair. Null when ICU cannot open the code page.
std::unique_ptr<Tables> BuildTables(const CodePageInfo& info) {
  Converter c = OpenConverter(info.cp);
  if (!c) return nullptr;
  auto t = std::make_unique<Tables>();
  t->info = &info;
  t->to_bytes.fill(kAskIcu);
  t->to_unit.fill(kAskIcu);
  const LeadBytes lead = info.lead;
  if (lead.Any()) {
    t->pair_to_unit = std::make_unique<std::array<char16_t, 0x10000>>();
    t->pair_to_unit->fill(kAskIcu);
  }
  t->max_bytes = static_cast<std::size_t>(ucnv_getMaxCharSize(c.get()));
  Lacking lacking{&t->lacks};
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setFromUCallBack(c.get(), FromUnicodeRecord, &lacking, nullptr, nullptr,
                        &err);
  if (U_FAILURE(err)) return nullptr;
  for (char32_t u = 0x80; u < 0x10000; ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    const char16_t unit = static_cast<char16_t>(u);
    t->to_bytes[u] = BytesEntry(c.get(), {&unit, 1});
  }
  t->ask_astral = NamedAstral(c.get(), t->astral);
  for (char32_t s : t->astral) {
    const char16_t pair[2] = {static_cast<char16_t>(0xD7C0 + (s >> 10)),
                              static_cast<char16_t>(0xDC00 + (s & 0x3FF))};
    lacking.any = false;
    (void)BytesEntry(c.get(), {pair, 2});
    if (!lacking.any) t->astral_mapped.push_back(s);
  }
  // Only converters that carry no state from one character to the next can
  // be looked up character by character; any other is asked throughout.
  const UConverterType type = ucnv_getType(c.get());
  if (type != UCNV_SBCS && type != UCNV_DBCS && type != UCNV_MBCS) {
    t->to_bytes.fill(kAskIcu);
    t->ask_astral = true;
    return t;
  }
  for (unsigned b = 0x80; b < 0x100; ++b) {
    const char byte = static_cast<char>(b);
    if (!lead.Contains(static_cast<unsigned char>(b))) {
      t->to_unit[b] = UnitEntry(c.get(), {&byte, 1});
      continue;
    }
    for (unsigned next = 0; next < 0x100; ++next) {
      (*t->pair_to_unit)[b << 8 | next] =
          PairEntry(c.get(), byte, static_cast<char>(next));
    }
  }
  PutWindowsEntries(*t);
  return t;
}

}  // namespace

const std::array<std::uint32_t, 0x10000>& Tables::PairUtf8() const {
  std::call_once(pair_utf8_once, [this] {
    auto utf8 = std::make_unique<std::array<std::uint32_t, 0x10000>>();
    for (std::size_t pair = 0; pair < 0x10000; ++pair) {
      const std::uint32_t u = (*pair_to_unit)[pair];
      std::uint32_t e = 0;
      if (u == kLeadAlone || u == kAskIcu || (u >= 0xD800 && u <= 0xDFFF)) {
        e = 0;
      } else if (u < 0x80) {
        e = 1u << 24 | u;
      } else if (u < 0x800) {
        e = 2u << 24 | (0x80 | (u & 0x3F)) << 8 | (0xC0 | u >> 6);
      } else {
        e = 3u << 24 | (0x80 | (u & 0x3F)) << 16 |
            (0x80 | ((u >> 6) & 0x3F)) << 8 | (0xE0 | u >> 12);
      }
      (*utf8)[pair] = e;
    }
    pair_utf8 = std::move(utf8);
  });
  return *pair_utf8;
}

void ThrowUnsupported(CodePage cp) {
  throw std::invalid_argument("unsupported code page " + std::to_string(cp));
}

const Tables& RequireTables(CodePage cp) {
  static std::array<std::once_flag, kCodePages.size()> once;
  static std::array<std::unique_ptr<Tables>, kCodePages.size()> tables;
  const CodePageInfo* info = FindCodePage(cp);
  if (!info) ThrowUnsupported(cp);
  const std::size_t i = IndexOf(*info);
  std::call_once(once[i], [&] { tables[i] = BuildTables(*info); });
  if (!tables[i]) ThrowUnsupported(cp);
  return *tables[i];
}

}  // namespace quorvane::internal
