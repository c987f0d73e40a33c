#include "quorvane/base64.h"

#include <stdexcept>

// Placeholder until Base64 lands.
namespace quorvane {
std::string Base64Encode(std::string_view) { throw std::logic_error("base64: not built yet"); }
std::string Base64Decode(std::string_view) { throw std::logic_error("base64: not built yet"); }
Text Base64EncodeText(std::u16string_view, CodePage) { throw std::logic_error("base64: not built yet"); }
Text Base64DecodeText(std::u16string_view, CodePage) { throw std::logic_error("base64: not built yet"); }
}  // namespace quorvane
