// The "Escape" page's conversion.
#ifndef QUORVANE_ESCAPEPAGE_H
#define QUORVANE_ESCAPEPAGE_H

#include <optional>

#include "quorvane/text.h"

namespace quorvane {

enum class EscapeMode { Escape, UnEscape };

// Mode group item: 0 "Escape", 1 "UnEscape"; else none.
[[nodiscard]] std::optional<EscapeMode> EscapeModeFromIndex(int index);

// The text the output memo shows (cut at the first U+0000). Escaping uses
// the page's kept set. Throws ConvertError for a malformed form.
[[nodiscard]] Text ConvertEscapePage(std::u16string_view input,
                                     EscapeMode mode);

}  // namespace quorvane

#endif
