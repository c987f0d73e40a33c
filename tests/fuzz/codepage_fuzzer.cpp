// The code-page conversions for 936, 932, 950 and 1252.
// Input: one selector byte (bits 0-1 code page), one byte that scales the
// output room given to AnsiToWide and WideToAnsi, then the bytes to convert;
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

void CheckWithRoom(const fuzz::Bytes& bytes, std::u16string_view units,
                   unsigned scale, CodePage cp) {
  const std::size_t n = bytes.size();
  Text wide(n, u'\0');
  wide.resize(AnsiToWide(cp, wide.data(), wide.size(), bytes.data(), n));
  Check(wide.empty() == (n == 0), "AnsiToWide: n units are room enough");
  fuzz::Exact<char16_t> room(n * scale / 255);
  const std::size_t got =
      AnsiToWide(cp, room.data(), room.size(), bytes.data(), n);
  Check(got == 0 || std::u16string_view(room.data(), got) == wide,
        "AnsiToWide: all or nothing");

  const std::size_t m = units.size();
  std::string narrow(2 * m, '\0');
  narrow.resize(WideToAnsi(cp, narrow.data(), narrow.size(), units.data(), m));
  Check(narrow.empty() == (m == 0), "WideToAnsi: 2 bytes a unit are enough");
  fuzz::Bytes room2(2 * m * scale / 255);
  const std::size_t got2 =
      WideToAnsi(cp, room2.data(), room2.size(), units.data(), m);
  Check(got2 == 0 || std::string_view(room2.data(), got2) == narrow,
        "WideToAnsi: all or nothing");
  Check(narrow == TextToAnsi(units, cp), "TextToAnsi is WideToAnsi");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 2) return 0;
  const CodePage cp = fuzz::kCodePages[data[0] & 3];
  const unsigned scale = data[1];
  const fuzz::Bytes bytes(data + 2, size - 2);
  const auto units = fuzz::Units(data + 2, size - 2);
  CheckAnsiToText(bytes, cp);
  CheckBytesRoundTrip(Text(units.view()), cp);
  CheckWithRoom(bytes, units, scale, cp);
  Check(Utf8ToAnsi(bytes, cp) == TextToAnsi(Utf8ToUtf16(bytes), cp),
        "Utf8ToAnsi(b) == TextToAnsi(Utf8ToUtf16(b))");
  std::string shown = "kept";
  AppendAnsiAsUtf8(bytes, cp, shown);
  Check(shown == "kept" + Utf16ToUtf8(AnsiToText(bytes, cp)),
        "AppendAnsiAsUtf8(b) appends Utf16ToUtf8(AnsiToText(b))");
  return 0;
}
