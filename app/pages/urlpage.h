// The "Url" page's conversion, shared by the window and quorvane-cli.
#ifndef QUORVANE_URLPAGE_H
#define QUORVANE_URLPAGE_H

#include <optional>

#include "countedtext.h"
#include "quorvane/codepage.h"

namespace quorvane {

enum class UrlMode { Encode, Decode };
enum class UrlCharset { Ansi, Utf8 };

// Mode group item: 0 "EnCode", 1 "DeCode"; anything else (no item) is none,
// and the page then leaves its output alone.
[[nodiscard]] std::optional<UrlMode> UrlModeFromIndex(int index);

// Code group item: 0 "ANSI"; any other value means UTF-8.
[[nodiscard]] UrlCharset UrlCharsetFromIndex(int index);

// The text the output memo shows for `input`: in ANSI mode the input's bytes
// in code page `cp`, in UTF-8 mode its UTF-8 bytes, up to the first zero
// byte, encoded or decoded by UrlCode, read back the same way and cut at the
// first zero (a decoded "%00" ends the text). Never fails.
[[nodiscard]] Text ConvertUrlPage(std::u16string_view input, UrlMode mode,
                                  UrlCharset charset, CodePage cp);

// How many characters of `input` became '?' on their way into code page
// `cp` (CountUnmappable, up to the first U+0000, as ConvertUrlPage reads
// it); always 0 in UTF-8 mode. Throws std::invalid_argument for an
// unsupported code page.
[[nodiscard]] std::size_t UrlPageUnmappable(std::u16string_view input,
                                            UrlCharset charset, CodePage cp);

// ConvertUrlPage with UrlPageUnmappable, counted from the bytes the
// conversion reads (LackedCharacters) instead of a second walk over the
// input. Throws std::invalid_argument for an unsupported code page.
[[nodiscard]] CountedText ConvertUrlPageCounted(std::u16string_view input,
                                                UrlMode mode,
                                                UrlCharset charset,
                                                CodePage cp);

}  // namespace quorvane

#endif
