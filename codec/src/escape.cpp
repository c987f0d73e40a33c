#include "quorvane/escape.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "ascii.h"
#include "quorvane/check.h"
#include "quorvane/utf8.h"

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
AsciiForms FormsFor(std::u16string_view kept) {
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

AsciiByteForms ByteFormsFor(std::u16string_view kept) {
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

// Writes "\uxxxx" for `c` at p as bytes; returns the end.
char* WriteUnitForm(char16_t c, char* p) {
  p[0] = '\\';
  p[1] = 'u';
  p[2] = static_cast<char>(kHexDigits[c >> 12]);
  p[3] = static_cast<char>(kHexDigits[(c >> 8) & 0xF]);
  p[4] = static_cast<char>(kHexDigits[(c >> 4) & 0xF]);
  p[5] = static_cast<char>(kHexDigits[c & 0xF]);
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
  const AsciiByteForms forms = ByteFormsFor(kept);
  char* p = out;
  for (const char c : ascii) {
    const auto u = static_cast<unsigned char>(c) & 0x7F;
    std::memcpy(p, forms.form[u].data(), 4);
    p += forms.length[u];
  }
  return static_cast<std::size_t>(p - out);
}

void AppendEscapedUtf8(std::string_view utf8, std::u16string_view kept,
                       std::string& out) {
  if (std::any_of(kept.begin(), kept.end(),
                  [](char16_t c) { return c >= 0x80; })) {
    // Such a unit is copied, so the escaped form is not ASCII.
    AppendUtf16AsUtf8(EscapeText(Utf8ToUtf16(utf8), kept), out);
    return;
  }
  const AsciiByteForms forms = ByteFormsFor(kept);
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  // Three bytes a byte, and three more for each byte from 0x80 on: a lone
  // such byte is one U+FFFD, six bytes; longer sequences take less. Three
  // more for the last four-byte store.
  const std::size_t size =
      3 * n + 3 * internal::CountNonAscii(utf8.data(), utf8.size());
  const std::size_t at = out.size();
  out.resize(at + size + 3);
  char* const base = out.data() + at;
  char* p = base;
  for (std::size_t i = 0; i < n;) {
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

}  // namespace quorvane
