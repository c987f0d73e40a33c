#include "urlpage.h"

#include "quorvane/urlcode.h"
#include "quorvane/utf8.h"

namespace quorvane {
namespace {

std::string_view UpToZeroByte(std::string_view bytes) {
  return bytes.substr(0, bytes.find('\0'));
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
  ByteString result = mode == UrlMode::Encode ? UrlCode::UrlEncode(in)
                                              : UrlCode::UrlDecode(in);
  // Large inputs: give the input's bytes back before the text is built.
  ByteString().swap(bytes);
  if (mode == UrlMode::Encode) {
    // The encoded form is ASCII, the same in every code page.
    return Text(result.begin(), result.end());
  }
  if (charset == UrlCharset::Ansi) return AnsiToText(result, cp);
  Text text = Utf8ToUtf16(UpToZeroByte(result));
  text.resize(UpToNul(text).size());
  return text;
}

}  // namespace quorvane
