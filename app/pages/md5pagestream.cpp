#include "md5pagestream.h"

#include <stdexcept>

namespace quorvane {

Md5PageStream::Md5PageStream(CodePage cp) : cp_(cp) {
  if (!IsSupportedCodePage(cp)) {
    throw std::invalid_argument("unsupported code page " + std::to_string(cp));
  }
}

void Md5PageStream::Convert(std::string_view utf8, bool last,
                            std::string& out) {
  std::string_view bytes = AnsiBytes(utf8, cp_, scratch_);
  const std::size_t zero = bytes.find('\0');
  bytes = bytes.substr(0, zero);
  context_.Update(bytes.data(), bytes.size());
  if (!last && zero == std::string_view::npos) return;
  out += MD5Hex(context_.Final());
  SetDone();
}

}  // namespace quorvane
