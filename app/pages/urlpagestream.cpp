#include "urlpagestream.h"

#include <stdexcept>

#include "quorvane/urlcode.h"

namespace quorvane {

UrlPageStream::UrlPageStream(UrlMode mode, UrlCharset charset, CodePage cp)
    : mode_(mode), charset_(charset), cp_(cp) {
  if (!IsSupportedCodePage(cp)) {
    throw std::invalid_argument("unsupported code page " + std::to_string(cp));
  }
}

void UrlPageStream::Convert(std::string_view utf8, bool last,
                            std::string& out) {
  std::string_view bytes = charset_ == UrlCharset::Ansi
                               ? AnsiBytes(utf8, cp_, scratch_)
                               : Utf8Bytes(utf8, scratch_);
  const std::size_t zero = bytes.find('\0');
  const bool cut = zero != std::string_view::npos;
  bytes = bytes.substr(0, zero);
  last |= cut;
  if (mode_ == UrlMode::Encode) {
    // UrlEncodeInto stores three bytes for every byte it reads.
    const std::size_t at = out.size();
    out.resize(at + 3 * bytes.size());
    out.resize(at + UrlCode::UrlEncodeInto(bytes, out.data() + at));
    if (cut) SetDone();
    return;
  }
  std::string_view in = bytes;
  if (!pending_.empty()) {
    pending_.append(bytes);
    in = pending_;
  }
  // A "%" is never one of a form's digits, so the input can be cut before
  // one; a "%" in the last two places waits for its digits.
  std::size_t take = in.size();
  if (!last) {
    for (std::size_t k : {2, 1}) {
      if (in.size() >= k && in[in.size() - k] == '%') {
        take = in.size() - k;
        break;
      }
    }
  }
  decoded_.resize(take);
  decoded_.resize(UrlCode::UrlDecodeInto(in.substr(0, take), decoded_.data()));
  if (in.data() == pending_.data()) {
    pending_.erase(0, take);
  } else {
    pending_.assign(in.substr(take));
  }
  // A decoded "%00" ends the text as well.
  std::string_view result = decoded_;
  const std::size_t decoded_zero = result.find('\0');
  const bool decoded_cut = decoded_zero != std::string_view::npos;
  result = result.substr(0, decoded_zero);
  last |= decoded_cut;
  if (charset_ == UrlCharset::Ansi) {
    AnsiOut(result, cp_, last, out);
  } else {
    Utf8Out(result, last, out);
  }
  if (cut || decoded_cut) SetDone();
}

}  // namespace quorvane
