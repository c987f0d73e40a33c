#include "quorvane/utf8.h"

#include <cstdint>
#include <cstring>

#include "quorvane/check.h"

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
    case 0xE0: return {0xA0, 0xBF};
    case 0xED: return {0x80, 0x9F};
    case 0xF0: return {0x90, 0xBF};
    case 0xF4: return {0x80, 0x8F};
    default: return {0x80, 0xBF};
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

}  // namespace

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
  const char* p = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  std::uint64_t any = 0;
  for (; i + 32 <= n; i += 32) {
    std::uint64_t w[4];
    std::memcpy(w, p + i, sizeof w);
    any |= w[0] | w[1] | w[2] | w[3];
    if (any & 0x8080808080808080) return false;
  }
  for (; i < n; ++i) any |= static_cast<std::uint8_t>(p[i]);
  return (any & 0x8080808080808080) == 0;
}

bool IsWellFormedUtf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // ASCII eight bytes at a time while it lasts.
    for (std::uint64_t w; i + 8 <= n; i += 8) {
      std::memcpy(&w, s + i, 8);
      if (w & 0x8080808080808080) break;
    }
    if (i == n) break;
    const std::uint8_t lead = s[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    const int length = SequenceLength(lead);
    if (length == 0 || n - i < static_cast<std::size_t>(length)) return false;
    const SecondByteRange second = SecondRange(lead);
    if (s[i + 1] < second.lo || s[i + 1] > second.hi) return false;
    for (int k = 2; k < length; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
    }
    i += static_cast<std::size_t>(length);
  }
  return true;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  // Size from a counting pass (a surrogate pair counts 6 for its 4 bytes):
  // touching fresh memory costs more than the pass.
  std::size_t size = 0;
  for (char16_t u : text) size += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
  std::string out(size, '\0');
  char* p = out.data();
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Most text is ASCII: four units at a time while it lasts.
    for (std::uint64_t w; i + 4 <= n; i += 4, p += 4) {
      std::memcpy(&w, text.data() + i, 8);
      if (w & 0xFF80FF80FF80FF80) break;
      for (int k = 0; k < 4; ++k) p[k] = static_cast<char>(text[i + k]);
    }
    if (i == n) break;
    std::uint32_t c = text[i];
    if (c < 0x80) {
      *p++ = static_cast<char>(c);
      continue;
    }
    if (IsHighSurrogate(text[i]) && i + 1 < n && IsLowSurrogate(text[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
      c = kReplacement;
    }
    if (c < 0x800) {
      *p++ = static_cast<char>(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
      *p++ = static_cast<char>(0xE0 | (c >> 12));
      *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    } else {
      *p++ = static_cast<char>(0xF0 | (c >> 18));
      *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    *p++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  // A pair was sized 6 and takes 4, so the bytes may fall short of the size,
  // never beyond it.
  QUORVANE_DCHECK(p <= out.data() + size);
  out.resize(static_cast<std::size_t>(p - out.data()));
  return out;
}

std::u16string Utf8ToUtf16(std::string_view bytes) {
  std::u16string out(bytes.size(), u'\0');
  char16_t* p = out.data();
  const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // Most text is ASCII: eight bytes at a time while it lasts.
    for (std::uint64_t w; i + 8 <= n; i += 8, p += 8) {
      std::memcpy(&w, s + i, 8);
      if (w & 0x8080808080808080) break;
      for (int k = 0; k < 8; ++k) p[k] = s[i + k];
    }
    if (i == n) break;
    const std::uint8_t lead = s[i];
    if (lead < 0x80) {
      *p++ = lead;
      ++i;
      continue;
    }
    const int length = SequenceLength(lead);
    if (length == 0) {
      *p++ = kReplacement;
      ++i;
      continue;
    }
    std::uint32_t c = lead & (0xFF >> (length + 1));
    // Take continuation bytes while they fit; the first misfit ends the
    // maximal subpart and is read again as a fresh start.
    int taken = 1;
    const SecondByteRange second = SecondRange(lead);
    while (taken < length && i + taken < n) {
      const std::uint8_t b = s[i + taken];
      const bool fits = taken == 1 ? (b >= second.lo && b <= second.hi)
                                   : (b >= 0x80 && b <= 0xBF);
      if (!fits) break;
      c = (c << 6) | (b & 0x3F);
      ++taken;
    }
    i += static_cast<std::size_t>(taken);
    if (taken < length) {
      *p++ = kReplacement;
    } else if (c >= 0x10000) {
      c -= 0x10000;
      *p++ = static_cast<char16_t>(0xD800 + (c >> 10));
      *p++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      *p++ = static_cast<char16_t>(c);
    }
  }
  QUORVANE_DCHECK(p <= out.data() + n);  // one unit per byte at most
  out.resize(static_cast<std::size_t>(p - out.data()));
  return out;
}

}  // namespace quorvane
