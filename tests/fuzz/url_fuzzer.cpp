// UrlCode and the Url page, in ANSI mode and UTF-8 mode.
// Input: one selector byte (bits 0-1 code page, bit 2 UTF-8 mode, bit 3 read
// the rest as UTF-8 rather than as UTF-16 units for the page's text), then
// the bytes.
#include <cstdint>

#include "fuzz_support.h"
#include "stream_check.h"
#include "urlpagestream.h"
#include "quorvane/urlcode.h"
#include "quorvane/utf8.h"
#include "urlpage.h"

using namespace quorvane;
using fuzz::Check;

namespace {

// Tests the URL coder and the page built on it by properties rather than stored answers: round
// trips, size bounds, and two ways to the same result. The entry point takes its settings from the
// first byte and passes the remaining bytes to the byte checks, the code page checks, the page
// streamed in pieces, and the page on whole text. Results of the functions that return strings
// serve as the reference for those that write into a buffer and for the processor routes.
bool IsEncodedForm(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '%') {
      // Both digits must exist before they are read: for "%4", 0 + 2 >= 2 fails, while "%41"
      // passes.
      if (i + 2 >= s.size()) return false;
      for (char h : {s[i + 1], s[i + 2]}) {
        // Lowercase digits fail, so "%2F" passes and "%2f" does not.
        if (!((h >= '0' && h <= '9') || (h >= 'A' && h <= 'F'))) return false;
      }
      i += 2;
    } else if (!(c == '+' || (c >= '0' && c <= '9') ||
                 (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
      return false;
    }
  }
  return true;
}

void CheckBytes(const fuzz::Bytes& bytes) {
  const ByteString decoded = UrlCode::UrlDecode(bytes);
  Check(decoded.size() <= bytes.size(), "UrlDecode never grows");
  fuzz::Bytes decode_out(bytes.size());
  const std::size_t decoded_size =
      UrlCode::UrlDecodeInto(bytes, decode_out.data());
  Check(std::string_view(decode_out.data(), decoded_size) == decoded,
        "UrlDecodeInto writes what UrlDecode returns, within size()");

  const ByteString encoded = UrlCode::UrlEncode(bytes);
  Check(IsEncodedForm(encoded), "UrlEncode gives only kept bytes, + and %XX");
  Check(UrlCode::UrlDecode(encoded) == bytes.view(),
        "UrlDecode(UrlEncode(b)) == b");
  // The worst case turns each byte into %XX, so two such bytes need 6.
  fuzz::Bytes encode_out(3 * bytes.size());
  const std::size_t encoded_size =
      UrlCode::UrlEncodeInto(bytes, encode_out.data());
  Check(std::string_view(encode_out.data(), encoded_size) == encoded,
        "UrlEncodeInto writes what UrlEncode returns, within 3n bytes");

  const Text text = UrlCode::UrlDecodeUtf8(bytes);
  Check(text == Utf8ToUtf16(decoded), "UrlDecodeUtf8 = UTF-8 of UrlDecode");

  // Every route the processor has gives the byte route's bytes, within the
  // room each function is promised (exact buffers: a store past them shows).
  using internal::UrlDecodeRoute;
  using internal::UrlEncodeRoute;
  for (UrlDecodeRoute route :
       {UrlDecodeRoute::kSsse3, UrlDecodeRoute::kAvx512}) {
    // A route this processor cannot run is skipped, not failed.
    if (!internal::CanUrlDecodeBy(route)) continue;
    fuzz::Bytes out(bytes.size());
    const std::size_t n = internal::UrlDecodeIntoBy(route, bytes, out.data());
    Check(std::string_view(out.data(), n) == decoded,
          "each UrlDecodeInto route == the byte route");
  }
  if (internal::CanUrlEncodeBy(UrlEncodeRoute::kBlocks32)) {
    // Tighter than 3n when few bytes are escaped: three bytes kept as they are get 5 bytes of
    // room, not 9.
    fuzz::Bytes out(encoded.size() + 2);
    const std::size_t n =
        internal::UrlEncodeIntoBy(UrlEncodeRoute::kBlocks32, bytes, out.data());
    Check(std::string_view(out.data(), n) == encoded,
          "the block UrlEncodeInto == the byte route, in the encoded size + 2");
  }
}

void CheckCodePageToUtf8(const fuzz::Bytes& bytes, CodePage cp) {
  const ByteString utf8 = UrlCode::AnsiToUtf8(bytes, cp);
  // Malformed bytes would come back as U+FFFD and differ, so equality shows the result was well
  // formed.
  Check(Utf16ToUtf8(Utf8ToUtf16(utf8)) == utf8, "AnsiToUtf8 gives UTF-8");
  const ByteString ansi = UrlCode::Utf8ToAnsi(bytes, cp);
  Check(ansi == TextToAnsi(Utf8ToUtf16(bytes), cp),
        "Utf8ToAnsi reads UTF-8 as Utf8ToUtf16 does");
}

void CheckPage(std::u16string_view text, UrlCharset charset, CodePage cp) {
  const Text decoded = ConvertUrlPage(text, UrlMode::Decode, charset, cp);
  Check(decoded.find(u'\0') == Text::npos, "page output holds no U+0000");
  const Text encoded = ConvertUrlPage(text, UrlMode::Encode, charset, cp);
  const Text back = ConvertUrlPage(encoded, UrlMode::Decode, charset, cp);
  if (charset == UrlCharset::Utf8) {
    // A lone surrogate becomes U+FFFD in UTF-8 and cannot come back.
    if (fuzz::IsWellFormed(text)) {
      Check(back == UpToNul(text), "UTF-8 page: decode(encode(t)) == t");
    }
  } else {
    // Characters the code page lacks are lost in encoding, so the expected text makes the same
    // trip through it.
    Check(back == AnsiToText(TextToAnsi(text, cp), cp),
          "ANSI page: decode(encode(t)) == t through the code page");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const unsigned selector = data[0];
  const CodePage cp = fuzz::kCodePages[selector & 3];
  const UrlCharset charset =
      selector & 4 ? UrlCharset::Utf8 : UrlCharset::Ansi;
  const fuzz::Bytes bytes(data + 1, size - 1);
  CheckBytes(bytes);
  CheckCodePageToUtf8(bytes, cp);
  // In pieces of 1 to 16 bytes, as quorvane-cli reads its input.
  const std::size_t piece = (selector >> 4) + 1u;
  for (UrlMode mode : {UrlMode::Encode, UrlMode::Decode}) {
    UrlPageStream stream(mode, charset, cp);
    fuzz::CheckStreamed(
        stream, bytes, piece,
        [&](std::u16string_view t) { return ConvertUrlPage(t, mode, charset, cp); },
        "Url page in pieces == on the whole input");
  }
  if (selector & 8) {
    CheckPage(Utf8ToUtf16(bytes), charset, cp);
  } else {
    // Raw units can hold lone surrogates, which text decoded from UTF-8 never does.
    CheckPage(fuzz::Units(data + 1, size - 1), charset, cp);
  }
  return 0;
}
