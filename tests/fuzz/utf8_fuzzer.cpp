// The UTF-8 decoder and encoder, against ICU's conversions with U+FFFD
// substitution (which also replace each maximal subpart by one U+FFFD).
// Input: the bytes to decode; the same bytes read as UTF-16 units are
// encoded.
#include <unicode/ustring.h>

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "quorvane/utf8.h"

using namespace quorvane;
using fuzz::Check;

namespace {

std::u16string IcuDecode(std::string_view bytes, int32_t* substitutions) {
  std::u16string out(bytes.size() + 1, u'\0');
  int32_t length = 0;
  UErrorCode err = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()),
                       static_cast<int32_t>(out.size()), &length,
                       bytes.data(), static_cast<int32_t>(bytes.size()),
                       0xFFFD, substitutions, &err);
  Check(U_SUCCESS(err), "ICU decodes");
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::string IcuEncode(std::u16string_view text) {
  std::string out(3 * text.size() + 1, '\0');
  int32_t length = 0;
  UErrorCode err = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length,
                     reinterpret_cast<const UChar*>(text.data()),
                     static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                     &err);
  Check(U_SUCCESS(err), "ICU encodes");
  out.resize(static_cast<std::size_t>(length));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const fuzz::Bytes bytes(data, size);
  const std::u16string text = Utf8ToUtf16(bytes);
  int32_t substitutions = 0;
  Check(text == IcuDecode(bytes, &substitutions),
        "Utf8ToUtf16 == ICU's decoding with U+FFFD");
  Check(text.size() <= bytes.size(), "Utf8ToUtf16 never grows");
  if (substitutions == 0) {
    Check(Utf16ToUtf8(text) == bytes.view(),
          "Utf16ToUtf8(Utf8ToUtf16(b)) == b for well-formed b");
  }
  Check(IsWellFormedUtf8(bytes) == (substitutions == 0),
        "IsWellFormedUtf8 agrees with ICU");
  // Cut where Utf8WholePrefix says, the two parts decode as the whole.
  const std::size_t whole = Utf8WholePrefix(bytes);
  Check(bytes.size() - whole <= 3, "Utf8WholePrefix holds at most 3 bytes");
  Check(Utf8ToUtf16(bytes.view().substr(0, whole)) +
                Utf8ToUtf16(bytes.view().substr(whole)) ==
            text,
        "decoding cut at Utf8WholePrefix == decoding the whole");

  const auto units = fuzz::Units(data, size);
  const std::string utf8 = Utf16ToUtf8(units);
  Check(utf8 == IcuEncode(units), "Utf16ToUtf8 == ICU's encoding with U+FFFD");
  const std::u16string back = Utf8ToUtf16(utf8);
  Check(back.size() == units.size(), "lone surrogates become one U+FFFD each");
  if (fuzz::IsWellFormed(units)) {
    Check(back == units.view(), "Utf8ToUtf16(Utf16ToUtf8(t)) == t");
  }
  return 0;
}
