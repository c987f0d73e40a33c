// Text (UTF-16, as the codecs use it) to QString and back.
#ifndef QUORVANE_TEXTBOX_QTEXT_H
#define QUORVANE_TEXTBOX_QTEXT_H

#include <string_view>

#include <QString>

#include "textunits.h"

namespace quorvane {

// UTF-16 text to QString and back, unit for unit.
[[nodiscard]] QString ToQString(std::u16string_view text);
[[nodiscard]] Text ToText(const QString& text);
// The units of `text` in place, valid while it lives unchanged.
[[nodiscard]] inline std::u16string_view ViewOf(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.constData()),
          static_cast<std::size_t>(text.size())};
}
// Units [from, to) of `text` as a QString; the caller keeps
// 0 <= from <= to <= size.
[[nodiscard]] QString Slice(std::u16string_view text, qsizetype from,
                            qsizetype to);

}  // namespace quorvane

#endif
