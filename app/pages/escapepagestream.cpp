#include "escapepagestream.h"

#include "quorvane/escape.h"
#include "quorvane/utf8.h"

namespace quorvane {

void EscapePageStream::Convert(std::string_view utf8, bool last,
                               std::string& out) {
  if (mode_ == EscapeMode::Escape) {
    const std::size_t at = out.size();
    if (IsAscii(utf8)) {  // the common case, byte for byte
      out.resize(at + 3 * utf8.size() + 1);
      out.resize(at + EscapeAsciiInto(utf8, kEscapeKeptSet, out.data() + at));
      return;
    }
    AppendEscapedUtf8(utf8, kEscapeKeptSet, out);
    return;
  }
  AppendUtf8AsUtf16(utf8, pending_);
  result_.clear();
  const std::size_t taken = UnEscapeTextPiece(pending_, last, result_);
  pending_.erase(0, taken);
  if (cut_) return;
  const std::size_t nul = result_.find(u'\0');
  cut_ = nul != Text::npos;
  TextOut(std::u16string_view(result_).substr(0, nul), last || cut_, out);
}

}  // namespace quorvane
