// The "Base64" page's conversion.
#ifndef QUORVANE_BASE64PAGE_H
#define QUORVANE_BASE64PAGE_H

#include <optional>

#include "countedtext.h"
#include "quorvane/codepage.h"

namespace quorvane {

enum class Base64Mode { Encode, Decode };

// Mode group item: 0 "Base64" (encode), 1 "String" (decode); else none.
[[nodiscard]] std::optional<Base64Mode> Base64ModeFromIndex(int index);

// The text the output memo shows. Never fails.
[[nodiscard]] Text ConvertBase64Page(std::u16string_view input, Base64Mode mode,
                                     CodePage cp);

// How many characters of `input` became '?' in its bytes (CountUnmappable of
// the whole input: both directions read all of it). Throws
// std::invalid_argument for an unsupported code page.
[[nodiscard]] std::size_t Base64PageUnmappable(std::u16string_view input,
                                               CodePage cp);

// ConvertBase64Page with Base64PageUnmappable; encoding counts from the
// bytes it encodes (LackedCharacters) instead of a second walk over the
// input. Throws std::invalid_argument for an unsupported code page.
[[nodiscard]] CountedText ConvertBase64PageCounted(std::u16string_view input,
                                                   Base64Mode mode,
                                                   CodePage cp);

}  // namespace quorvane

#endif
