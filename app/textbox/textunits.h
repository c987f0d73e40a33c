// The units a text box holds and the rules it reads them by, in one place
// for the buffer, the layout, the view and what accessibility tools see.
#ifndef QUORVANE_TEXTBOX_TEXTUNITS_H
#define QUORVANE_TEXTBOX_TEXTUNITS_H

#include <string>
#include <string_view>

namespace quorvane {

// Text as a text box holds it: UTF-16 code units (the codecs' Text, the same
// type, so the window hands texts over without a copy).
using Text = std::u16string;

// The part of `text` before its first U+0000, where a text box's text ends.
[[nodiscard]] constexpr std::u16string_view BeforeNul(
    std::u16string_view text) {
  return text.substr(0, text.find(u'\0'));
}

}  // namespace quorvane

#endif
