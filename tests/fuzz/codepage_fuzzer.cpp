// The code-page conversions for 936, 932, 950 and 1252.
// Input: one selector byte (bits 0-1 code page), then the bytes to convert;
// the same bytes read as UTF-16 units are converted the other way, and the
// bytes go straight from UTF-8 to the code page and back.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 1) return 0;
  const CodePage cp = fuzz::kCodePages[data[0] & 3];
  const fuzz::Bytes bytes(data + 1, size - 1);
  const auto units = fuzz::Units(data + 1, size - 1);
  CheckAnsiToText(bytes, cp);
  CheckBytesRoundTrip(Text(units.view()), cp);
  Check(Utf8ToAnsi(bytes, cp) == TextToAnsi(Utf8ToUtf16(bytes), cp),
        "Utf8ToAnsi(b) == TextToAnsi(Utf8ToUtf16(b))");
  std::string shown = "kept";
  AppendAnsiAsUtf8(bytes, cp, shown);
  Check(shown == "kept" + Utf16ToUtf8(AnsiToText(bytes, cp)),
        "AppendAnsiAsUtf8(b) appends Utf16ToUtf8(AnsiToText(b))");
  return 0;
}
