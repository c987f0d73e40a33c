#include "urlpage.h"

#include <algorithm>

#include "quorvane/check.h"
#include "quorvane/urlcode.h"
#include "quorvane/utf8.h"

namespace quorvane {
namespace {

std::string_view UpToZeroByte(std::string_view bytes) {
  return bytes.substr(0, bytes.find('\0'));
}

// Calls f with the input's bytes (in code page `cp`, or UTF-8) a piece at a
// time, up to the first zero byte; the pieces join to the whole input's.
template <class F>
void ForEachBytePiece(std::u16string_view input, UrlCharset charset,
                      CodePage cp, F&& f) {
  ForEachTextPiece(input, 16 * 1024, [&](std::u16string_view piece) {
    const ByteString bytes = charset == UrlCharset::Ansi ? TextToAnsi(piece, cp)
                                                         : Utf16ToUtf8(piece);
    const std::size_t zero = bytes.find('\0');
    f(std::string_view(bytes).substr(0, zero));
    return zero == ByteString::npos;
  });
}

// UrlEncode straight into text: the encoded form is ASCII, the same in every
// code page, and up to nine times the input's length, so neither it nor the
// input's bytes are held whole. The text is sized exactly first (a growing
// text would peak at twice its size): in ANSI mode from the input's units
// by AnsiUrlEncodedSize, so the input is converted once; otherwise, and
// where that cannot tell, by making the bytes twice. The '?' among the bytes
// go into *marks when given.
Text EncodeToText(std::u16string_view input, UrlCharset charset, CodePage cp,
                  std::size_t* marks) {
  std::optional<std::size_t> sized;
  if (charset == UrlCharset::Ansi) sized = AnsiUrlEncodedSize(input, cp);
  if (!sized) {
    sized = 0;
    ForEachBytePiece(input, charset, cp, [&](std::string_view bytes) {
      *sized += UrlCode::UrlEncodedSize(bytes);
    });
  }
  const std::size_t size = *sized;
  // Grown a piece at a time within its room: each piece's units are set
  // while in the cache, not the whole text zeroed first and written later.
  Text out;
  out.reserve(size);
  std::string buffer;
  ForEachBytePiece(input, charset, cp, [&](std::string_view bytes) {
    if (marks != nullptr) *marks += CountQuestionMarks(bytes);
    buffer.resize(3 * bytes.size());
    const std::size_t n = UrlCode::UrlEncodeInto(bytes, buffer.data());
    QUORVANE_DCHECK(n <= size - out.size());
    const std::size_t at = out.size();
    out.resize(at + n);
    std::copy_n(buffer.data(), n, out.data() + at);
  });
  QUORVANE_DCHECK(out.size() == size);
  return out;
}

}  // namespace

std::optional<UrlMode> UrlModeFromIndex(int index) {
  switch (index) {
    case 0:
      return UrlMode::Encode;
    case 1:
      return UrlMode::Decode;
    default:
      return std::nullopt;
  }
}

UrlCharset UrlCharsetFromIndex(int index) {
  return index == 0 ? UrlCharset::Ansi : UrlCharset::Utf8;
}

std::size_t UrlPageUnmappable(std::u16string_view input, UrlCharset charset,
                              CodePage cp) {
  if (charset == UrlCharset::Utf8) return 0;
  return CountUnmappable(UpToNul(input), cp);
}

namespace {

// ConvertUrlPage; the '?' among the bytes it read go into *marks when given.
Text Convert(std::u16string_view input, UrlMode mode, UrlCharset charset,
             CodePage cp, std::size_t* marks) {
  if (mode == UrlMode::Encode) return EncodeToText(input, charset, cp, marks);
  ByteString bytes =
      charset == UrlCharset::Ansi ? TextToAnsi(input, cp) : Utf16ToUtf8(input);
  if (marks != nullptr) *marks = CountQuestionMarks(UpToZeroByte(bytes));
  ByteString result = UrlCode::UrlDecode(UpToZeroByte(bytes));
  // Large inputs: give the input's bytes back before the text is built.
  ByteString().swap(bytes);
  if (charset == UrlCharset::Ansi) return AnsiToText(result, cp);
  // Only a zero byte decodes to U+0000, so cutting the bytes cuts the text.
  return Utf8ToUtf16(UpToZeroByte(result));
}

}  // namespace

Text ConvertUrlPage(std::u16string_view input, UrlMode mode, UrlCharset charset,
                    CodePage cp) {
  return Convert(input, mode, charset, cp, nullptr);
}

CountedText ConvertUrlPageCounted(std::u16string_view input, UrlMode mode,
                                  UrlCharset charset, CodePage cp) {
  if (charset == UrlCharset::Utf8) {
    return {Convert(input, mode, charset, cp, nullptr), 0};
  }
  std::size_t marks = 0;
  Text text = Convert(input, mode, charset, cp, &marks);
  return {std::move(text), LackedCharacters(input, true, marks, cp)};
}

}  // namespace quorvane
