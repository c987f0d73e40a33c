#include "urlpage.h"

#include <algorithm>

#include "quorvane/urlcode.h"
#include "quorvane/utf8.h"

namespace quorvane {
namespace {

std::string_view UpToZeroByte(std::string_view bytes) {
  return bytes.substr(0, bytes.find('\0'));
}

// UrlEncode straight into text, a piece at a time: the encoded form is
// ASCII, the same in every code page, and up to three times the input, so
// it is not also held whole as bytes beside the text.
Text EncodeToText(std::string_view bytes) {
  constexpr std::size_t kPiece = 16 * 1024;
  Text out(UrlCode::UrlEncodedSize(bytes), u'\0');
  char buffer[kPiece * 3];
  char16_t* q = out.data();
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
    const std::size_t n =
        UrlCode::UrlEncodeInto(bytes.substr(at, kPiece), buffer);
    q = std::copy(buffer, buffer + n, q);
  }
  return out;
}

}  // namespace

std::optional<UrlMode> UrlModeFromIndex(int index) {
  switch (index) {
    case 0: return UrlMode::Encode;
    case 1: return UrlMode::Decode;
    default: return std::nullopt;
  }
}

UrlCharset UrlCharsetFromIndex(int index) {
  return index == 0 ? UrlCharset::Ansi : UrlCharset::Utf8;
}

Text ConvertUrlPage(std::u16string_view input, UrlMode mode,
                    UrlCharset charset, CodePage cp) {
  ByteString bytes = charset == UrlCharset::Ansi ? TextToAnsi(input, cp)
                                                 : Utf16ToUtf8(input);
  const std::string_view in = UpToZeroByte(bytes);
  if (mode == UrlMode::Encode) return EncodeToText(in);
  ByteString result = UrlCode::UrlDecode(in);
  // Large inputs: give the input's bytes back before the text is built.
  ByteString().swap(bytes);
  if (charset == UrlCharset::Ansi) return AnsiToText(result, cp);
  Text text = Utf8ToUtf16(UpToZeroByte(result));
  text.resize(UpToNul(text).size());
  return text;
}

}  // namespace quorvane
