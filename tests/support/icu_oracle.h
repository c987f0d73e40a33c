// ICU as the oracle for our UTF-8 conversions, shared by the codec tests and
// the fuzz targets, with the hex dumps their failures print and Unicode's
// own examples of U+FFFD substitution. Header-only and Qt-free, so the fuzz
// build can use it.
#ifndef QUORVANE_TESTS_ICU_ORACLE_H
#define QUORVANE_TESTS_ICU_ORACLE_H

#include <unicode/ustring.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::oracle {

// Bytes as "E4 B8 AD"; "(none)" for none.
inline std::string Hex(std::string_view bytes) {
  std::string out;
  char buf[4];
  for (unsigned char b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", b);
    out += buf;
  }
  return out.empty() ? "(none)" : out.substr(0, out.size() - 1);
}

// UTF-16 units as "4E2D D83D"; "(none)" for none.
inline std::string Hex(std::u16string_view units) {
  std::string out;
  char buf[6];
  for (char16_t u : units) {
    std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(u));
    out += buf;
  }
  return out.empty() ? "(none)" : out.substr(0, out.size() - 1);
}

struct IcuUtf8Decoded {
  std::u16string text;
  int32_t substitutions = 0;
  bool ok = false;  // false: ICU failed, `text` means nothing
};

// ICU's UTF-8 decoding (u_strFromUTF8WithSub) with one U+FFFD for each
// maximal ill-formed subpart, as Unicode recommends.
inline IcuUtf8Decoded IcuDecodeUtf8(std::string_view bytes) {
  IcuUtf8Decoded d;
  d.text.resize(bytes.size() + 1);
  int32_t length = 0;
  UErrorCode err = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(d.text.data()),
                       static_cast<int32_t>(d.text.size()), &length,
                       bytes.data(), static_cast<int32_t>(bytes.size()),
                       0xFFFD, &d.substitutions, &err);
  d.ok = U_SUCCESS(err);
  d.text.resize(d.ok ? static_cast<std::size_t>(length) : 0);
  return d;
}

// ICU's UTF-8 encoding (u_strToUTF8WithSub), U+FFFD for a lone surrogate;
// nullopt when ICU fails.
inline std::optional<std::string> IcuEncodeUtf8(std::u16string_view text) {
  std::string out(3 * text.size() + 1, '\0');
  int32_t length = 0;
  UErrorCode err = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length,
                     reinterpret_cast<const UChar*>(text.data()),
                     static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                     &err);
  if (U_FAILURE(err)) return std::nullopt;
  out.resize(static_cast<std::size_t>(length));
  return out;
}

struct Utf8Vector {
  std::string bytes;
  std::u16string want;  // the text, each maximal subpart one U+FFFD
};

// Unicode, "U+FFFD Substitution of Maximal Subparts" (Table 3-8 and the
// examples around it), and a sequence cut short at the end.
inline const std::vector<Utf8Vector>& MaximalSubpartVectors() {
  constexpr char16_t R = 0xFFFD;
  static const std::vector<Utf8Vector> vectors = {
      {"a\xF1\x80\x80\xE1\x80\xC2" "b\x80" "c\x80\xBF" "d",
       {u'a', R, R, R, u'b', R, u'c', R, R, u'd'}},
      {"\xC0\xAF\xE0\x80\xBF\xF0\x81\x82\x41",
       {R, R, R, R, R, R, R, R, u'A'}},
      {"\xED\xA0\x80\xED\xBF\xBF\xED\xAF\x41",
       {R, R, R, R, R, R, R, R, u'A'}},
      {"\xF4\x91\x92\x93\xFF\x41\x80\xBF\x42",
       {R, R, R, R, R, u'A', R, R, u'B'}},
      {"\xE1\x80\xE2\xF0\x91\x92\xF1\xBF\x41", {R, R, R, R, u'A'}},
      {"\xE4\xB8", {R}},
  };
  return vectors;
}

}  // namespace quorvane::oracle

#endif
