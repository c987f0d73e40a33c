// A stream's input converted to a code page on a second thread, a batch
// ahead of the page's own work on the batch before (MD5, Base64), so the
// two overlap on a machine with a core to spare.
#ifndef QUORVANE_CONVERTAHEAD_H
#define QUORVANE_CONVERTAHEAD_H

#include <array>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "quorvane/codepage.h"

namespace quorvane {

// Gathers pieces of UTF-8 (whole characters) into batches of kBatch bytes,
// has a worker thread convert each batch with `convert` while the caller
// uses the one before, and hands the caller each batch's bytes in order.
// Used in order, the batches' bytes joined are `convert` of the pieces
// joined, when `convert` of two texts joined is the two converted joined
// (as every code page's is, cut between characters), and when `convert`
// gives ASCII as itself. A piece of ASCII with nothing gathered or in
// flight is used as it is, and a single batch, the whole input, is
// converted on the calling thread: ASCII input and small inputs start no
// thread.
// Memory: two batches of input and their converted bytes, about 1 MiB.
class ConvertAhead {
 public:
  // The bytes of `utf8`: a view of it or of `scratch`. May throw; the
  // exception reaches the caller of Put.
  using Converter = std::function<std::string_view(std::string_view utf8,
                                                   std::string& scratch)>;
  // Takes each batch's bytes, in order.
  using Use = std::function<void(std::string_view bytes)>;

  static constexpr std::size_t kBatch = 256 << 10;

  // Without `second_thread`, every piece is converted and used as it comes,
  // on the calling thread: for conversions too cheap to pay for the copy
  // into a batch and the handing over.
  ConvertAhead(Converter convert, bool second_thread);
  // Stops the worker, after the batch it is converting.
  ~ConvertAhead();
  ConvertAhead(const ConvertAhead&) = delete;
  ConvertAhead& operator=(const ConvertAhead&) = delete;

  // Adds `utf8` to the batch being gathered. A full batch goes to the
  // worker, and the batch before it, once converted, to `use`. With `flush`
  // (the input's end, or a piece the page's output may end in) every batch
  // is converted and used before Put returns, so nothing is held back.
  // Rethrows what `convert` threw, for the batch it threw on.
  void Put(std::string_view utf8, bool flush, const Use& use);

  // Room for `size` more bytes of UTF-8 at the end of the batch being
  // gathered, so that a read into it copies nothing; valid until the next
  // call. Added then takes the bytes put there.
  std::span<char> Room(std::size_t size);
  // Put of the `n` bytes just written into Room(), which may end inside a
  // character: a full batch goes on up to its last whole character, and
  // the rest starts the next one. With `last` (the input's end) a cut
  // character is converted as it stands.
  void Added(std::size_t n, bool flush, bool last, const Use& use);

 private:
  enum class State { kFree, kQueued, kDone };
  struct Slot {
    std::string input;  // its first `size` bytes are the batch
    std::size_t size = 0;
    std::string scratch;
    std::string_view bytes;
    std::exception_ptr error;
    State state = State::kFree;
  };

  void Gathered(std::size_t before, bool flush, bool last, const Use& use);
  void Submit();
  void UseOldest(const Use& use);
  void Work(std::size_t next);

  Converter convert_;
  bool second_thread_;
  std::array<Slot, 2> slots_;
  std::size_t gather_ = 0;  // the slot being gathered
  std::size_t oldest_ = 0;  // the oldest queued slot, when any are
  std::size_t queued_ = 0;  // slots queued or done, not yet used
  std::string carry_;       // a character cut at a batch's end, for the next
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  std::thread worker_;  // started with the second batch
};

}  // namespace quorvane

#endif
