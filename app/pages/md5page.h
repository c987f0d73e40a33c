// The "Md5" page's conversion of the typed line.
#ifndef QUORVANE_MD5PAGE_H
#define QUORVANE_MD5PAGE_H

#include "countedtext.h"
#include "quorvane/codepage.h"

namespace quorvane {

// The 32 lowercase hex digits of the MD5 of the input's bytes in code page
// `cp`, up to the first zero byte. The empty text gives the digest of "".
[[nodiscard]] Text ConvertMd5Page(std::u16string_view input, CodePage cp);

// How many characters of `input` the digest saw as '?' (CountUnmappable up
// to the first U+0000, where the digested bytes end). Throws
// std::invalid_argument for an unsupported code page.
[[nodiscard]] std::size_t Md5PageUnmappable(std::u16string_view input,
                                            CodePage cp);

// ConvertMd5Page with Md5PageUnmappable, counted from the digested bytes
// (LackedCharacters) instead of a second walk over the input. Throws
// std::invalid_argument for an unsupported code page.
[[nodiscard]] CountedText ConvertMd5PageCounted(std::u16string_view input,
                                                CodePage cp);

}  // namespace quorvane

#endif
