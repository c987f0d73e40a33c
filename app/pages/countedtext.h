// A page's output together with how many characters of its input the code
// page lacked, counted within the conversion rather than by a second walk
// over the input.
#ifndef QUORVANE_COUNTEDTEXT_H
#define QUORVANE_COUNTEDTEXT_H

#include <cstddef>
#include <string_view>

#include "quorvane/codepage.h"

namespace quorvane {

// What a page shows and what its note counts.
struct CountedText {
  Text text;
  // Characters of the input the code page lacked (the page's XPageUnmappable).
  std::size_t unmappable = 0;
};

// The '?' among `bytes`, sixteen at a time where the processor can.
[[nodiscard]] std::size_t CountQuestionMarks(std::string_view bytes);

// How many characters of `text` TextToAnsi(text, cp) replaced, given
// `marks`, the number of '?' among the bytes it made of `text`: each
// replaced character became one '?', which no other character makes but
// '?' itself (no double-byte code page has '?' as a second byte), so the
// count is the '?' in the bytes less those in the text (up to its first
// U+0000 when `before_nul`). In 65001, where a lone surrogate became
// U+FFFD, CountUnmappable of the text. Throws std::invalid_argument for an
// unsupported code page.
[[nodiscard]] std::size_t LackedCharacters(std::u16string_view text,
                                           bool before_nul, std::size_t marks,
                                           CodePage cp);

}  // namespace quorvane

#endif
