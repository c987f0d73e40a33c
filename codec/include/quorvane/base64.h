// Base64 (RFC 4648 section 4) in lines of 76 characters (RFC 2045), with
// lenient decoding.
#ifndef QUORVANE_BASE64_H
#define QUORVANE_BASE64_H

#include <string>
#include <string_view>

#include "quorvane/codepage.h"

namespace quorvane {

// Encodes bytes as RFC 4648 base64 ("=" padded); CR LF follows every 76th
// output character, the last line included when it is full (RFC 2045 line
// length). Never fails.
[[nodiscard]] std::string Base64Encode(std::string_view bytes);

// Decodes leniently: every byte other than A-Z a-z 0-9 + / = is skipped,
// the rest are cut into groups of four with "=" counting as 64 in the
// arithmetic, so a pad never ends the data. A group yields one byte when its
// third character is "=", two when only its fourth is, else three; a short
// last group of two or three characters yields one or two bytes, a single
// one nothing. For well-formed input this is RFC 4648 decoding. Never fails.
[[nodiscard]] std::string Base64Decode(std::string_view chars);

// Base64Encode of the text's bytes in code page `cp` (TextToAnsi: a
// character `cp` lacks becomes its default character). Throws
// std::invalid_argument for an unsupported code page.
[[nodiscard]] Text Base64EncodeText(std::u16string_view text, CodePage cp);

// Base64Decode of the text's bytes in code page `cp`, read back as text in
// `cp` up to the first zero byte (AnsiToText). Throws std::invalid_argument
// for an unsupported code page.
[[nodiscard]] Text Base64DecodeText(std::u16string_view text, CodePage cp);

}  // namespace quorvane

#endif
