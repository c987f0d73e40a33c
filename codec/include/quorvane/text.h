// The two string types every layer passes around, apart from the code
// pages that convert between them.
#ifndef QUORVANE_TEXT_H
#define QUORVANE_TEXT_H

#include <string>
#include <string_view>

namespace quorvane {

// Text as the window's controls hold it: UTF-16 code units.
using Text = std::u16string;
// An 8-bit string with an explicit length; may hold zero bytes.
using ByteString = std::string;

// The text before the first U+0000: what a text control shows. Text
// without one is returned whole.
[[nodiscard]] constexpr std::u16string_view UpToNul(std::u16string_view text) {
  return text.substr(0, text.find(u'\0'));
}

}  // namespace quorvane

#endif
