// The UTF-8 decoder and encoder, against ICU's conversions with U+FFFD
// substitution (which also replace each maximal subpart by one U+FFFD).
// Input: the bytes to decode; the same bytes read as UTF-16 units are
// encoded.
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "icu_oracle.h"
#include "quorvane/utf8.h"

using namespace quorvane;
using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const fuzz::Bytes bytes(data, size);
  const std::u16string text = Utf8ToUtf16(bytes);
  const oracle::IcuUtf8Decoded icu = oracle::IcuDecodeUtf8(bytes);
  Check(icu.ok, "ICU decodes");
  const int32_t substitutions = icu.substitutions;
  Check(text == icu.text, "Utf8ToUtf16 == ICU's decoding with U+FFFD");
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
  const std::optional<std::string> icu_utf8 = oracle::IcuEncodeUtf8(units);
  Check(icu_utf8.has_value(), "ICU encodes");
  Check(utf8 == *icu_utf8, "Utf16ToUtf8 == ICU's encoding with U+FFFD");
  const std::u16string back = Utf8ToUtf16(utf8);
  Check(back.size() == units.size(), "lone surrogates become one U+FFFD each");
  if (fuzz::IsWellFormed(units)) {
    Check(back == units.view(), "Utf8ToUtf16(Utf16ToUtf8(t)) == t");
  }
  return 0;
}
