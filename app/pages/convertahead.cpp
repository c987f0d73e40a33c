#include "convertahead.h"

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
  Slot& gathering = slots_[gather_];
  if (!second_thread_) {
    use(convert_(utf8, gathering.scratch));
    return;
  }
  if (queued_ == 0 && gathering.input.empty() && IsAscii(utf8)) {
    use(utf8);  // ASCII is itself: nothing to convert or copy
    return;
  }
  gathering.input.append(utf8);
  if (gathering.input.size() < kBatch && !flush) return;
  if (flush && queued_ == 0) {
    // Nothing in flight: the last batch, or the only one, is converted
    // here, with no thread to wait for.
    const std::string_view bytes = convert_(gathering.input, gathering.scratch);
    use(bytes);
    gathering.input.clear();
    return;
  }
  if (!gathering.input.empty()) Submit();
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
  if (slot.error) {
    slot.input.clear();
    std::rethrow_exception(std::exchange(slot.error, nullptr));
  }
  use(slot.bytes);
  slot.input.clear();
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
      slot.bytes = convert_(slot.input, slot.scratch);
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
