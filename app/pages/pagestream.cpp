/*
 * Cuts input that arrives in arbitrary pieces into whole characters before a derived class
 * converts it, and does the same for the bytes or text that class puts out. Feed and Finish pass
 * input through TakeWhole to Convert or, when Gatherer returns an object, through that object's
 * room to Gathered with cut characters left in. Room must come before each FeedRoom, which uses up
 * the pointer it left. Once done_ is set, feeding and finishing do nothing.
 */
#include "pagestream.h"

#include <algorithm>
#include <cstring>

#include "quorvane/check.h"
#include "quorvane/utf8.h"

namespace quorvane {
namespace {

// Joins `held` (the cut end of the last piece) and `bytes`, takes what
// `whole_prefix` says is whole (everything when `last`), and keeps the rest
// in `held` for next time. Calls f with the whole part.
template <class WholePrefix, class F>
void TakeWhole(std::string& held, std::string_view bytes, bool last,
               WholePrefix whole_prefix, F f) {
  // With nothing held, f reads the caller's bytes in place and only the cut tail is copied.
  if (held.empty()) {
    const std::size_t k = last ? bytes.size() : whole_prefix(bytes);
    f(bytes.substr(0, k));
    held.assign(bytes.substr(k));
    return;
  }
  // In UTF-8, E2 82 held and AC 41 arriving join to four whole bytes, so f gets them all and
  // nothing stays held.
  held.append(bytes);
  const std::size_t k = last ? held.size() : whole_prefix(held);
  f(std::string_view(held).substr(0, k));
  held.erase(0, k);
}

}  // namespace

void PageStream::Feed(std::string_view bytes, std::string& out) {
  if (done_) return;
  if (Gatherer() != nullptr) {
    // A read's size at a time, so the batch's room stays small.
    constexpr std::size_t kMost = 64 << 10;
    // Gathered may set done_ partway, and the rest is then dropped. Otherwise 150000 bytes go in
    // as 65536, 65536 and 18928.
    while (!bytes.empty() && !done_) {
      const std::size_t n = std::min(bytes.size(), kMost);
      std::memcpy(Room(n).data(), bytes.data(), n);
      FeedRoom(n, out);
      bytes.remove_prefix(n);
    }
    return;
  }
  TakeWhole(held_, bytes, false, Utf8WholePrefix,
            [&](std::string_view whole) { Convert(whole, false, out); });
}

void PageStream::Finish(std::string& out) {
  if (done_) return;
  if (Gatherer() != nullptr) {
    Gathered({}, true, out);
    done_ = true;
    return;
  }
  std::string rest;
  rest.swap(held_);
  // Convert runs even when nothing was held, since `last` is what tells a stream to flush its own
  // state.
  Convert(rest, true, out);
  done_ = true;
}

std::span<char> PageStream::Room(std::size_t size) {
  if (ConvertAhead* ahead = Gatherer()) {
    room_at_ = ahead->Room(size).data();
  } else {
    if (room_.size() < size) room_.resize(size);
    room_at_ = room_.data();
  }
  return {room_at_, size};
}

void PageStream::FeedRoom(std::size_t n, std::string& out) {
  if (done_) return;
  const std::string_view added(room_at_, n);
  room_at_ = nullptr;
  if (Gatherer() != nullptr) {
    Gathered(added, false, out);
  } else {
    // `added` views room_, not held_, so TakeWhole can append to held_ without moving the bytes it
    // reads.
    Feed(added, out);
  }
}

void PageStream::FeedRoom(std::size_t n, OutBytes& out) {
  QUORVANE_DCHECK(WritesOutBytes() && Gatherer() != nullptr);
  if (done_) return;
  const std::string_view added(room_at_, n);
  room_at_ = nullptr;
  GatheredInto(added, false, out);
}

void PageStream::Finish(OutBytes& out) {
  QUORVANE_DCHECK(WritesOutBytes() && Gatherer() != nullptr);
  if (done_) return;
  GatheredInto({}, true, out);
  done_ = true;
}

std::string_view PageStream::Utf8Bytes(std::string_view utf8,
                                       std::string& scratch) {
  if (IsWellFormedUtf8(utf8)) return utf8;
  scratch = Utf16ToUtf8(Utf8ToUtf16(utf8));
  return scratch;
}

std::string_view PageStream::AnsiBytes(std::string_view utf8, CodePage cp,
                                       std::string& scratch) {
  // ASCII is itself in every code page here, and in 65001 the bytes are
  // the text's own UTF-8: no copy of either.
  if (cp == kUtf8CodePage) return Utf8Bytes(utf8, scratch);
  if (IsAscii(utf8)) return utf8;
  return Utf8ToAnsiInto(utf8, cp, scratch);
}

void PageStream::Utf8Out(std::string_view bytes, bool last, std::string& out) {
  TakeWhole(out_held_, bytes, last, Utf8WholePrefix,
            [&](std::string_view whole) {
              std::string scratch;
              out.append(Utf8Bytes(whole, scratch));
            });
}

void PageStream::AnsiOut(std::string_view bytes, CodePage cp, bool last,
                         std::string& out) {
  TakeWhole(
      out_held_, bytes, last,
      [cp](std::string_view b) { return AnsiWholePrefix(b, cp); },
      [&](std::string_view whole) {
        if (IsAscii(whole)) {
          out.append(whole);
        } else {
          AppendAnsiAsUtf8(whole, cp, out);
        }
      });
}

void PageStream::AnsiOut(std::string_view bytes, CodePage cp, bool last,
                         std::string& out, ConvertAhead& ahead) {
  TakeWhole(
      out_held_, bytes, last,
      [cp](std::string_view b) { return AnsiWholePrefix(b, cp); },
      [&](std::string_view whole) {
        // This runs even when no whole character is ready, so `last` still reaches `ahead` with an
        // empty view.
        ahead.Put(whole, last,
                  [&](std::string_view utf8) { out.append(utf8); });
      });
}

void PageStream::TextOut(std::u16string_view text, bool last,
                         std::string& out) {
  // D83D held and DE00 arriving are written together as one character; encoded apart, each would
  // be a lone surrogate.
  if (!text_held_.empty()) {
    text_held_.append(text);
    text = text_held_;
  }
  const std::size_t k = last ? text.size() : Utf16WholePrefix(text);
  AppendUtf16AsUtf8(text.substr(0, k), out);
  // `text` may be a view of text_held_, so the tail is copied out before text_held_ is replaced.
  Text rest(text.substr(k));
  text_held_.swap(rest);
}

}  // namespace quorvane
