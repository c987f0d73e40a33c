/*
 * Converts the page's text to or from Base64 by way of its bytes in a code page, and counts the
 * characters that page lacks.
 */
#include "base64page.h"

#include "quorvane/base64.h"

namespace quorvane {

std::optional<Base64Mode> Base64ModeFromIndex(int index) {
  switch (index) {
    case 0:
      return Base64Mode::Encode;
    case 1:
      return Base64Mode::Decode;
    default:
      return std::nullopt;
  }
}

Text ConvertBase64Page(std::u16string_view input, Base64Mode mode,
                       CodePage cp) {
  return mode == Base64Mode::Encode ? Base64EncodeText(input, cp)
                                    : Base64DecodeText(input, cp);
}

std::size_t Base64PageUnmappable(std::u16string_view input, CodePage cp) {
  return CountUnmappable(input, cp);
}

CountedText ConvertBase64PageCounted(std::u16string_view input, Base64Mode mode,
                                     CodePage cp) {
  if (mode == Base64Mode::Decode) {
    return {Base64DecodeText(input, cp), Base64PageUnmappable(input, cp)};
  }
  // The '?' in the bytes, less those already in the input, are the lacked characters: 3 marks with
  // 1 typed leaves 2.
  const ByteString bytes = TextToAnsi(input, cp);
  return {Base64EncodeToText(bytes),
          LackedCharacters(input, false, CountQuestionMarks(bytes), cp)};
}

}  // namespace quorvane
