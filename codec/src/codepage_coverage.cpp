/*
 * Counts the characters of a UTF-16 text that a code page cannot hold, taking a surrogate pair as
 * one. UTF-8 needs only a scan for lone surrogates; other pages are looked up in their shared
 * tables.
 */
#include <cstddef>
#include <string_view>

#include "codepage_tables.h"
#include "quorvane/codepage.h"
#include "quorvane/utf8.h"

namespace quorvane {
namespace {

// Lone surrogates: the only units UTF-8 cannot carry.
std::size_t CountLoneSurrogates(std::u16string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() &&
        IsLowSurrogate(text[i + 1])) {
      // Steps over the low half, which would otherwise count as lone.
      ++i;
    } else if (text[i] >= 0xD800 && text[i] <= 0xDFFF) {
      ++count;
    }
  }
  return count;
}

}  // namespace

std::size_t CountUnmappable(std::u16string_view text, CodePage cp) {
  if (cp == kUtf8CodePage) return CountLoneSurrogates(text);
  // Throws std::invalid_argument for an unsupported code page, even when the text is empty.
  const internal::Tables& t = internal::RequireTables(cp);
  std::size_t count = 0;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t u = text[i];
    if (u < 0x80) continue;
    if (IsHighSurrogate(u) && i + 1 < n && IsLowSurrogate(text[i + 1])) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      const char32_t s = 0x10000 + ((char32_t{u} - 0xD800) << 10) +
                         (char32_t{text[i + 1]} - 0xDC00);
      ++i;
      count += !t.MapsAstral(s);
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      ++count;  // a lone surrogate
    } else {
      count += t.lacks[u];
    }
  }
  return count;
}

}  // namespace quorvane
