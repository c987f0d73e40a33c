// The conversions between text and a code page's bytes: ASCII runs copied,
// everything else looked up in the code page's tables, and where a table
// entry asks for it, the rest of the stretch converted by ICU.
#include "quorvane/codepage.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "ascii.h"
#include "codepage_tables.h"
#include "icu_converter.h"
#include "quorvane/check.h"
#include "quorvane/utf8.h"

namespace quorvane {
namespace {

using internal::kAskIcu;
using internal::LazyConverter;
using internal::LeadBytes;
using internal::Tables;

// AnsiToText's walk into `capacity` units; 0 when the output does not fit.
// ASCII is itself in every Windows ANSI code page, so runs of it are copied
// and only the rest is looked up. (That also keeps 0x1A, 0x1C and 0x7F
// themselves in 932, as Windows does, where ICU's IBM table swaps them.)
// In the stretch up to the next ASCII byte that starts a character, a lead
// byte takes the byte after it along, whatever that is.
std::size_t BytesToUnits(const Tables& t, LazyConverter& icu, char16_t* out,
                         std::size_t capacity, const char* in,
                         std::size_t count) {
  const LeadBytes lead = t.info->lead;
  const auto* p = reinterpret_cast<const unsigned char*>(in);
  const auto* const end = p + count;
  char16_t* q = out;
  char16_t* const q_end = out + capacity;
  while (p < end) {
    const std::size_t ascii =
        internal::WidenAsciiRun(p,
                                std::min(static_cast<std::size_t>(end - p),
                                         static_cast<std::size_t>(q_end - q)),
                                q);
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
        if (!c || !internal::IcuToUnicode(c, reinterpret_cast<const char*>(p),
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

// Utf8ToAnsi for a single-byte code page: UnitsToBytes' walk over the
// characters as they are decoded, the text never written. ASCII is copied,
// each other character looked up. `out` holds utf8.size() bytes: a
// character never takes more bytes here than in UTF-8. Returns the bytes
// written, or nullopt at a character whose entry is kAskIcu (none in ICU's
// single-byte tables today), where the caller converts through the text.
std::optional<std::size_t> Utf8ToSingleBytes(const Tables& t,
                                             std::string_view utf8, char* out) {
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  char* q = out;
  std::size_t i = 0;
  // Throughout, q - out <= i.
  while (i < n) {
    const std::size_t ascii = internal::CopyAsciiRun(s + i, n - i, q);
    i += ascii;
    q += ascii;
    while (i < n && s[i] >= 0x80) {
      const Utf8Char ch = DecodeUtf8Char(s + i, n - i);
      std::uint16_t bytes = '?';      // a character beyond the BMP it lacks
      if (ch.code_point < 0x10000) {  // never a surrogate: those are U+FFFD
        bytes = t.to_bytes[ch.code_point];
      } else if (t.AsksForAstral(ch.code_point)) {
        return std::nullopt;
      }
      if (bytes > 0xFF) return std::nullopt;  // kAskIcu; no pairs here
      *q++ = static_cast<char>(bytes);
      i += ch.length;
    }
  }
  return static_cast<std::size_t>(q - out);
}

// AppendAnsiAsUtf8 for a single-byte code page: each byte's unit from the
// table BytesToUnits uses, written straight as UTF-8. Appends to `out` and
// returns true, or returns false with `out` untouched when a byte's entry
// is kAskIcu or a surrogate (none in ICU's single-byte tables today), where
// the caller converts through the text. `bytes` holds no zero.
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
    const std::size_t ascii = internal::CopyAsciiRun(s + i, n - i, q);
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
  if (cp == kUtf8CodePage) {
    return IsWellFormedUtf8(utf8) ? ByteString(utf8)
                                  : Utf16ToUtf8(Utf8ToUtf16(utf8));
  }
  const Tables& t = internal::RequireTables(cp);
  if (!t.info->DoubleByte()) {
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
    const Tables& t = internal::RequireTables(cp);
    if (!t.info->DoubleByte() && SingleBytesToUtf8(t, bytes, out)) return;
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
  out.resize(
      BytesToUnits(t, icu, out.data(), out.size(), bytes.data(), bytes.size()));
  return out;
}

std::size_t AnsiWholePrefix(std::string_view bytes, CodePage cp) {
  if (cp == kUtf8CodePage) return Utf8WholePrefix(bytes);
  const internal::CodePageInfo* info = internal::FindCodePage(cp);
  if (!info) internal::ThrowUnsupported(cp);
  const LeadBytes lead = info->lead;
  if (!lead.Any()) return bytes.size();  // single-byte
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

}  // namespace quorvane
