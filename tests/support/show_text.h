// UTF-16 text as a failure message shows it: printable ASCII as it is, every
// other unit as \uXXXX, so breaks, marks and halves of pairs can be read.
#ifndef QUORVANE_TESTS_SHOW_TEXT_H
#define QUORVANE_TESTS_SHOW_TEXT_H

#include <cstdio>
#include <string>
#include <string_view>

namespace quorvane {

inline std::string Show(std::u16string_view text) {
  std::string out;
  for (const char16_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(c));
      out += hex;
    }
  }
  return out;
}

}  // namespace quorvane

#endif  // QUORVANE_TESTS_SHOW_TEXT_H
