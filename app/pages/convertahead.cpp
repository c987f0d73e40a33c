#include "convertahead.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "quorvane/utf8.h"

namespace quorvane {

ConvertAhead::ConvertAhead(Converter convert, bool second_thread)
    : convert_(std::move(convert)), second_thread_(second_thread) {}

ConvertAhead::~ConvertAhead() {
  if (!worker_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void ConvertAhead::Put(std::string_view utf8, bool flush, const Use& use) {
  if (!second_thread_) {
    use(convert_(utf8, slots_[gather_].scratch));
    return;
  }
  const std::span<char> room = Room(utf8.size());
  if (!utf8.empty()) std::memcpy(room.data(), utf8.data(), utf8.size());
  // Whole pieces: nothing is cut at a batch's end.
  Added(utf8.size(), flush, true, use);
}

std::span<char> ConvertAhead::Room(std::size_t size) {
  Slot& gathering = slots_[gather_];
  if (!carry_.empty()) {
    // The batch is new: its slot was free or used by now.
    if (gathering.input.size() < carry_.size() + kBatch) {
      gathering.input.resize(carry_.size() + kBatch);
    }
    std::memcpy(gathering.input.data(), carry_.data(), carry_.size());
    gathering.size = carry_.size();
    carry_.clear();
  }
  // Grown, never shrunk, so a read is not cleared first.
  if (gathering.input.size() < gathering.size + size) {
    gathering.input.resize(std::max(gathering.size + size, kBatch));
  }
  return {gathering.input.data() + gathering.size, size};
}

void ConvertAhead::Added(std::size_t n, bool flush, bool last, const Use& use) {
  if (!carry_.empty()) Room(0);  // no room was asked for: the input's end
  Slot& gathering = slots_[gather_];
  const std::size_t before = gathering.size;
  gathering.size += n;
  if (!second_thread_) {
    // Converted as it comes, up to its last whole character.
    const std::string_view in(gathering.input.data(), gathering.size);
    const std::size_t k = last ? in.size() : Utf8WholePrefix(in);
    use(convert_(in.substr(0, k), gathering.scratch));
    carry_.assign(in.substr(k));
    gathering.size = 0;
    return;
  }
  Gathered(before, flush, last, use);
}

void ConvertAhead::Gathered(std::size_t before, bool flush, bool last,
                            const Use& use) {
  Slot& gathering = slots_[gather_];
  const std::string_view in(gathering.input.data(), gathering.size);
  if (queued_ == 0 && before == 0 && IsAscii(in)) {
    // ASCII is itself: nothing to convert, and read where it lies.
    use(in);
    gathering.size = 0;
    return;
  }
  if (gathering.size < kBatch && !flush) return;
  // The batch ends at its last whole character (all of it at the input's
  // end); a cut one waits for the rest of its bytes in the next batch.
  const std::size_t k = last ? in.size() : Utf8WholePrefix(in);
  carry_.assign(in.substr(k));
  gathering.size = k;
  if (flush && queued_ == 0) {
    // Nothing in flight: the last batch, or the only one, is converted
    // here, with no thread to wait for.
    const std::string_view bytes = convert_(in.substr(0, k), gathering.scratch);
    use(bytes);
    gathering.size = 0;
    return;
  }
  if (gathering.size != 0) Submit();
  // Two batches in flight: the worker takes the newer while the caller
  // uses the older. At the end, every one.
  while (queued_ == 2 || (flush && queued_ > 0)) UseOldest(use);
}

void ConvertAhead::Submit() {
  if (!worker_.joinable()) {
    worker_ = std::thread([this, first = gather_] { Work(first); });
  }
  {
    const std::lock_guard lock(mutex_);
    slots_[gather_].state = State::kQueued;
    if (queued_ == 0) oldest_ = gather_;
    ++queued_;
  }
  changed_.notify_all();
  gather_ ^= 1;
}

void ConvertAhead::UseOldest(const Use& use) {
  Slot& slot = slots_[oldest_];
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return slot.state == State::kDone; });
    // Free for the worker's purposes: it converts only queued slots.
    slot.state = State::kFree;
    --queued_;
    oldest_ ^= 1;
  }
  slot.size = 0;
  if (slot.error) std::rethrow_exception(std::exchange(slot.error, nullptr));
  use(slot.bytes);
}

void ConvertAhead::Work(std::size_t next) {
  // Batches are queued into the two slots by turns from `next`, the slot of
  // the first; the worker takes them in the same turns.
  for (;;) {
    Slot& slot = slots_[next];
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock,
                    [&] { return stop_ || slot.state == State::kQueued; });
      if (stop_) return;
    }
    try {
      slot.bytes = convert_(std::string_view(slot.input.data(), slot.size),
                            slot.scratch);
    } catch (...) {
      slot.error = std::current_exception();
    }
    {
      const std::lock_guard lock(mutex_);
      slot.state = State::kDone;
    }
    changed_.notify_all();
    next ^= 1;
  }
}

}  // namespace quorvane
