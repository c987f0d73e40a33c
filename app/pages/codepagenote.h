// What a page that converts through the code page tells the user about it.
#ifndef QUORVANE_CODEPAGENOTE_H
#define QUORVANE_CODEPAGENOTE_H

#include <cstddef>

#include "quorvane/codepage.h"

namespace quorvane {

// " (code page 1252)": which code page a page converts through, for the end
// of its input box's caption.
[[nodiscard]] Text CodePageTag(CodePage cp);

// The warning for `unmappable` characters of the input that `cp` lacks:
// "2 characters are not in code page 1252 and became ?" (one: "1 character
// is ..."; 65001: "... became U+FFFD"); empty for 0, so nothing shows when
// every character fits.
[[nodiscard]] Text UnmappableNote(std::size_t unmappable, CodePage cp);

}  // namespace quorvane

#endif
