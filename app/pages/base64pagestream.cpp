#include "base64pagestream.h"

#include <stdexcept>

namespace quorvane {

Base64PageStream::Base64PageStream(Base64Mode mode, CodePage cp)
    : mode_(mode),
      cp_(cp),
      ahead_([mode, cp](std::string_view in, std::string& scratch) {
        if (mode == Base64Mode::Encode) return AnsiBytes(in, cp, scratch);
        scratch.clear();
        AppendAnsiAsUtf8(in, cp, scratch);
        return std::string_view(scratch);
      }) {
  if (!IsSupportedCodePage(cp)) {
    throw std::invalid_argument("unsupported code page " + std::to_string(cp));
  }
}

void Base64PageStream::Convert(std::string_view utf8, bool last,
                               std::string& out) {
  if (mode_ == Base64Mode::Encode) {
    // The encoding is ASCII: its bytes are its UTF-8.
    ahead_.Put(utf8, last,
               [&](std::string_view bytes) { encoder_.Feed(bytes, out); });
    if (last) encoder_.Finish(out);
    return;
  }
  const std::string_view bytes = AnsiBytes(utf8, cp_, scratch_);
  decoded_.clear();
  decoder_.Feed(bytes, decoded_);
  if (last) decoder_.Finish(decoded_);
  // The page reads the bytes back as text up to the first zero byte.
  const std::size_t zero = decoded_.find('\0');
  const bool cut = zero != std::string::npos;
  AnsiOut(std::string_view(decoded_).substr(0, zero), cp_, last || cut, out,
          ahead_);
  if (cut) SetDone();
}

}  // namespace quorvane
