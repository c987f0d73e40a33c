// Bytes of output gathered in storage that is not zeroed before it is
// written.
#ifndef QUORVANE_OUTBYTES_H
#define QUORVANE_OUTBYTES_H

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "quorvane/check.h"

namespace quorvane {

// Output that grows at its end like a std::string, but whose room is handed
// out unwritten: std::string::resize zeroes every byte it adds, which an
// encoder then writes over (about 5% of base64-encode's CPU). A writer asks
// for Room(n), writes there and says how much it wrote (Wrote), which must
// not be more than it asked for.
class OutBytes {
 public:
  // `n` bytes past the end, unwritten; valid until the next call.
  char* Room(std::size_t n) {
    if (capacity_ - size_ < n) Grow(size_ + n);
    room_ = n;
    return data_.get() + size_;
  }
  // Adds the first `n` bytes written into the last Room().
  void Wrote(std::size_t n) {
    QUORVANE_DCHECK(n <= room_);
    size_ += n;
    room_ = 0;
  }
  void Append(std::string_view bytes) {
    // An empty view may point nowhere, and so may fresh storage; memcpy
    // must see neither.
    if (bytes.empty()) return;
    std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
    Wrote(bytes.size());
  }
  void clear() { size_ = 0; }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] std::string_view view() const { return {data_.get(), size_}; }

 private:
  void Grow(std::size_t least) {
    const std::size_t capacity = std::max(least, 2 * capacity_);
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ != 0) std::memcpy(grown.get(), data_.get(), size_);
    data_ = std::move(grown);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t room_ = 0;  // asked for by the last Room()
};

}  // namespace quorvane

#endif
