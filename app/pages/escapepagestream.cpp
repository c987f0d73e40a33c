#include "escapepagestream.h"

#include <algorithm>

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
  if (!by_units_) {
    if (UnEscapeBytes(utf8, last, out)) return;
  } else {
    AppendUtf8AsUtf16(utf8, pending_);
  }
  result_.clear();
  const std::size_t taken = UnEscapeTextPiece(pending_, last, result_);
  pending_.erase(0, taken);
  if (cut_) return;
  const std::size_t nul = result_.find(u'\0');
  cut_ = nul != Text::npos;
  TextOut(std::u16string_view(result_).substr(0, nul), last || cut_, out);
}

bool EscapePageStream::UnEscapeBytes(std::string_view utf8, bool last,
                                     std::string& out) {
  std::string_view in = Utf8Bytes(utf8, scratch_);
  if (!held_bytes_.empty()) {
    // The form held back, with the bytes that decide it: the piece itself
    // is then read where it is, not copied behind the form.
    const std::size_t held = held_bytes_.size();
    std::size_t head = std::min<std::size_t>(in.size(), 16);
    while (head < in.size() && (in[head] & 0xC0) == 0x80) ++head;  // whole
    const bool all = head == in.size();
    held_bytes_.append(in.substr(0, head));
    const auto taken = UnEscapeUtf8Piece(held_bytes_, last && all, state_, out);
    if (!taken) {
      held_bytes_.append(in.substr(head));
      return ToUnits(held_bytes_);
    }
    if (*taken >= held && !all) {
      in.remove_prefix(*taken - held);
      held_bytes_.clear();
    } else {
      held_bytes_.erase(0, *taken);
      if (all) return true;
      held_bytes_.append(in.substr(head));  // never, as held < 6
      in = held_bytes_;
    }
  }
  const auto taken = UnEscapeUtf8Piece(in, last, state_, out);
  if (!taken) return ToUnits(in);
  if (in.data() == held_bytes_.data()) {
    held_bytes_.erase(0, *taken);
  } else {
    held_bytes_.assign(in.substr(*taken));
  }
  return true;
}

bool EscapePageStream::ToUnits(std::string_view rest) {
  // A waiting high surrogate goes in front as a unit: it is copied, and
  // pairs with what follows as it would have.
  by_units_ = true;
  if (state_.high != 0) pending_.push_back(state_.high);
  AppendUtf8AsUtf16(rest, pending_);
  held_bytes_.clear();
  cut_ = state_.ended;
  return false;
}

}  // namespace quorvane
