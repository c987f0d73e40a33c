// Standard UTF-8 (RFC 3629) to and from UTF-16.
#ifndef QUORVANE_UTF8_H
#define QUORVANE_UTF8_H

#include <string>
#include <string_view>

namespace quorvane {

// Encodes UTF-16 as UTF-8, joining surrogate pairs into one four-byte
// sequence. A lone surrogate is written as U+FFFD (EF BF BD).
[[nodiscard]] std::string Utf16ToUtf8(std::u16string_view text);

// Decodes UTF-8. Each maximal subpart of an ill-formed sequence (Unicode,
// chapter 3, "U+FFFD Substitution of Maximal Subparts"; Table 3-8) becomes
// one U+FFFD, and decoding resumes at the byte after it, so a bad sequence
// never swallows the bytes that follow. Overlong forms and surrogates are
// ill-formed. Zero bytes are decoded like any other.
[[nodiscard]] std::u16string Utf8ToUtf16(std::string_view bytes);

}  // namespace quorvane

#endif
