#include "quorvane/escape.h"

// Placeholder until escaping lands.
namespace quorvane {
Text EscapeText(std::u16string_view, std::u16string_view) { throw std::logic_error("escape: not built yet"); }
Text UnEscapeText(std::u16string_view) { throw std::logic_error("escape: not built yet"); }
}  // namespace quorvane
