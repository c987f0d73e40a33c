// Base64 (RFC 4648 section 4) in lines of 76 characters (RFC 2045), with
// lenient decoding.
#ifndef QUORVANE_BASE64_H
#define QUORVANE_BASE64_H

#include <string>
#include <string_view>

#include "quorvane/codepage.h"

namespace quorvane {

// Encodes bytes; CR LF follows every 76th output character, the last line
// included when it is full. Never fails.
[[nodiscard]] std::string Base64Encode(std::string_view bytes);

// Decodes leniently: bytes outside the alphabet and "=" are skipped, "="
// counts as 64, a pad does not end the data. Never fails.
[[nodiscard]] std::string Base64Decode(std::string_view chars);

// Base64Encode of the text's bytes in code page `cp`.
[[nodiscard]] Text Base64EncodeText(std::u16string_view text, CodePage cp);

// Base64Decode of the text's bytes in code page `cp`, read back as text in
// `cp` up to the first zero byte.
[[nodiscard]] Text Base64DecodeText(std::u16string_view text, CodePage cp);

}  // namespace quorvane

#endif
