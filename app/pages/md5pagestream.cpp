#include "md5pagestream.h"

#include <stdexcept>

namespace quorvane {

namespace {

CodePage Supported(CodePage cp) {
  if (!IsSupportedCodePage(cp)) {
    throw std::invalid_argument("unsupported code page " + std::to_string(cp));
  }
  return cp;
}

}  // namespace

Md5PageStream::Md5PageStream(CodePage cp)
    : ahead_(
          [cp = Supported(cp)](std::string_view utf8, std::string& scratch) {
            return AnsiBytes(utf8, cp, scratch);
          },
          // Each read converted as it comes, on this thread: a second
          // thread overlapped the conversion with MD5 but cost more CPU
          // (the batches crossing between cores), and CPU is what is
          // measured against md5sum.
          false) {}

void Md5PageStream::Convert(std::string_view, bool, std::string&) {
  // Every piece is gathered (Gatherer).
}

void Md5PageStream::Gathered(std::string_view added, bool last,
                             std::string& out) {
  // A zero byte in the input is U+0000, the only character whose bytes
  // hold one: there the digest is due, so that piece is not held back.
  const bool zero = added.find('\0') != std::string_view::npos;
  ahead_.Added(added.size(), last || zero, last, [&](std::string_view bytes) {
    if (Done()) return;
    const std::size_t at = bytes.find('\0');
    bytes = bytes.substr(0, at);
    context_.Update(bytes.data(), bytes.size());
    if (at == std::string_view::npos) return;
    out += MD5Hex(context_.Final());
    SetDone();
  });
  if (last && !Done()) {
    out += MD5Hex(context_.Final());
    SetDone();
  }
}

}  // namespace quorvane
