// The code-page conversions for 936, 932, 949, 950 and 1252.
// Input: one selector byte (its value mod 5 the code page, the bits above
// a piece size), then the bytes to convert; the same bytes read as UTF-16
// units are converted the other way, and the bytes go straight from UTF-8
// to the code page and back, whole and in pieces as the streams cut them.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "quorvane/codepage.h"
#include "quorvane/utf8.h"

using namespace quorvane;
using fuzz::Check;

namespace {

std::string_view UpToZero(std::string_view bytes) {
  return bytes.substr(0, bytes.find('\0'));
}

// The bytes a text gives, read back and converted again, are the same bytes.
void CheckBytesRoundTrip(const Text& text, CodePage cp) {
  const ByteString bytes = TextToAnsi(text, cp);
  Check(TextToAnsi(AnsiToText(bytes, cp), cp) == UpToZero(bytes),
        "TextToAnsi(AnsiToText(TextToAnsi(t))) == TextToAnsi(t)");
}

void CheckAnsiToText(const fuzz::Bytes& bytes, CodePage cp) {
  const Text text = AnsiToText(bytes, cp);
  const std::string_view shown = UpToZero(bytes);
  Check(text.size() <= shown.size(), "AnsiToText: at most a unit per byte");
  Check(text.empty() == shown.empty(), "AnsiToText: bytes give text");
  Check(text.find(u'\0') == Text::npos, "AnsiToText stops at a zero byte");
  // Read back from its bytes, the text has '?' for each U+FFFD, as the code
  // pages have no byte for it.
  Text expected = text;
  std::replace(expected.begin(), expected.end(), u'\xFFFD', u'?');
  Check(AnsiToText(TextToAnsi(text, cp), cp) == expected,
        "AnsiToText(TextToAnsi(AnsiToText(b))): only U+FFFD changes, to ?");
}

// Bytes in pieces, each joined to what AnsiWholePrefix held back of the
// last, give what they give whole (`whole`, after "kept").
void CheckInPieces(std::string_view bytes, CodePage cp, std::size_t piece,
                   const std::string& whole) {
  bytes = UpToZero(bytes);
  std::string got = "kept";
  std::string held;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    held += bytes.substr(at, piece);
    const std::size_t k = AnsiWholePrefix(held, cp);
    Check(k + 1 >= held.size(), "AnsiWholePrefix holds at most a byte");
    AppendAnsiAsUtf8(std::string_view(held).substr(0, k), cp, got);
    held.erase(0, k);
  }
  AppendAnsiAsUtf8(held, cp, got);
  Check(got == whole, "AppendAnsiAsUtf8 in pieces == AppendAnsiAsUtf8 whole");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 1) return 0;
  constexpr CodePage kPages[] = {936, 932, 949, 950, 1252};
  const CodePage cp = kPages[data[0] % 5];
  const std::size_t piece = 1 + data[0] / 5 % 16;
  const fuzz::Bytes bytes(data + 1, size - 1);
  const auto units = fuzz::Units(data + 1, size - 1);
  CheckAnsiToText(bytes, cp);
  CheckBytesRoundTrip(Text(units.view()), cp);
  const ByteString want = TextToAnsi(Utf8ToUtf16(bytes), cp);
  Check(Utf8ToAnsi(bytes, cp) == want,
        "Utf8ToAnsi(b) == TextToAnsi(Utf8ToUtf16(b))");
  using enum internal::Utf8ToAnsiRoute;
  for (const auto route : {kChars, kSse2, kAvx2, kAvx512}) {
    if (!internal::CanUtf8ToAnsiBy(route)) continue;
    ByteString buffer;
    Check(internal::Utf8ToAnsiIntoBy(route, bytes, cp, buffer) == want,
          "every route of Utf8ToAnsi == TextToAnsi(Utf8ToUtf16(b))");
  }
  std::string shown = "kept";
  AppendAnsiAsUtf8(bytes, cp, shown);
  Check(shown == "kept" + Utf16ToUtf8(AnsiToText(bytes, cp)),
        "AppendAnsiAsUtf8(b) appends Utf16ToUtf8(AnsiToText(b))");
  CheckInPieces(bytes, cp, piece, shown);
  return 0;
}
