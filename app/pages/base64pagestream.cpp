#include "base64pagestream.h"

#include <stdexcept>

namespace quorvane {

namespace {

bool DoubleByte(CodePage cp) {
  return cp == 932 || cp == 936 || cp == 949 || cp == 950;
}

}  // namespace

Base64PageStream::Base64PageStream(Base64Mode mode, CodePage cp)
    : mode_(mode),
      cp_(cp),
      ahead_(
          [mode, cp](std::string_view in, std::string& scratch) {
            if (mode == Base64Mode::Encode) return AnsiBytes(in, cp, scratch);
            scratch.clear();
            AppendAnsiAsUtf8(in, cp, scratch);
            return std::string_view(scratch);
          },
          // Decoding back from a double-byte code page only: encoding
          // converts each read as it comes, on this thread, which costs
          // less CPU than handing batches across (the measured target).
          mode == Base64Mode::Decode && DoubleByte(cp)) {
  if (!IsSupportedCodePage(cp)) {
    throw std::invalid_argument("unsupported code page " + std::to_string(cp));
  }
}

void Base64PageStream::Gathered(std::string_view added, bool last,
                                std::string& out) {
  // The encoding is ASCII: its bytes are its UTF-8.
  ahead_.Added(added.size(), last, last,
               [&](std::string_view bytes) { encoder_.Feed(bytes, out); });
  if (last) encoder_.Finish(out);
}

void Base64PageStream::GatheredInto(std::string_view added, bool last,
                                    OutBytes& out) {
  ahead_.Added(added.size(), last, last,
               [&](std::string_view bytes) { encoder_.Feed(bytes, out); });
  if (last) encoder_.Finish(out);
}

void Base64PageStream::Convert(std::string_view utf8, bool last,
                               std::string& out) {
  // Decoding only: encoding gathers its input (Gathered).
  const std::string_view bytes = AnsiBytes(utf8, cp_, scratch_);
  decoded_.clear();
  decoder_.Feed(bytes, decoded_);
  if (last) decoder_.Finish(decoded_);
  // The page reads the bytes back as text up to the first zero byte.
  const std::size_t zero = decoded_.find('\0');
  const bool cut = zero != std::string::npos;
  const std::string_view whole = std::string_view(decoded_).substr(0, zero);
  if (DoubleByte(cp_)) {
    AnsiOut(whole, cp_, last || cut, out, ahead_);
  } else {
    AnsiOut(whole, cp_, last || cut, out);
  }
  if (cut) SetDone();
}

}  // namespace quorvane
