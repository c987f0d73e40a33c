// A page's conversion for input that arrives in pieces, as quorvane-cli
// reads it: UTF-8 bytes in, the UTF-8 of what the page's output shows out.
#ifndef QUORVANE_PAGESTREAM_H
#define QUORVANE_PAGESTREAM_H

#include <span>
#include <string>
#include <string_view>

#include "convertahead.h"
#include "quorvane/codepage.h"
#include "quorvane/outbytes.h"

namespace quorvane {

// Joined, the outputs of every Feed and of Finish equal the UTF-8 of the
// page function's result on the UTF-8 decoding of the pieces joined, however
// the input is cut. Memory stays at about one piece: nothing grows with the
// input.
class PageStream {
 public:
  virtual ~PageStream() = default;

  // Converts the next piece (any bytes; a character may be cut across
  // pieces) and appends to `out` the output it completes. Throws what the
  // page function throws (ConvertError), at the same place in the input.
  void Feed(std::string_view bytes, std::string& out);

  // Converts what was held back for the next piece; the output is then
  // complete.
  void Finish(std::string& out);

  // Room for a piece of `size` bytes where the stream keeps its input, so
  // that a read into it copies nothing; valid until the next call.
  std::span<char> Room(std::size_t size);
  // Feed of the first `n` bytes written into Room().
  void FeedRoom(std::size_t n, std::string& out);

  // True for a stream that can write its output straight into room that is
  // not zeroed first; then FeedRoom and Finish may be given an OutBytes.
  [[nodiscard]] virtual bool WritesOutBytes() const { return false; }
  void FeedRoom(std::size_t n, OutBytes& out);
  void Finish(OutBytes& out);

  // True once the output is complete whatever follows (the page cuts its
  // text at a U+0000): Feed then ignores its input and Finish adds nothing.
  [[nodiscard]] bool Done() const { return done_; }

 protected:
  // Converts `utf8`, which never ends inside a character; `last` marks the
  // end of the input.
  virtual void Convert(std::string_view utf8, bool last, std::string& out) = 0;

  // A stream that gathers its input in batches of its own gives them here;
  // then every piece goes into `Gatherer()->Room` as it comes, cut
  // characters and all, and Gathered is called in place of Convert with
  // the bytes just added (empty, with `last`, at the end).
  virtual ConvertAhead* Gatherer() { return nullptr; }
  virtual void Gathered(std::string_view /*added*/, bool /*last*/,
                        std::string& /*out*/) {}
  // Gathered into OutBytes, for a stream that WritesOutBytes.
  virtual void GatheredInto(std::string_view /*added*/, bool /*last*/,
                            OutBytes& /*out*/) {}

  // Called by Convert once it has written all the output there will be.
  void SetDone() { done_ = true; }

  // The input's UTF-8 as the page sees it (the bytes of its text: each
  // ill-formed sequence is the bytes of U+FFFD; well-formed input is
  // itself), or its bytes in `cp`.
  // May return `utf8` itself or a view of `scratch`.
  static std::string_view Utf8Bytes(std::string_view utf8,
                                    std::string& scratch);
  static std::string_view AnsiBytes(std::string_view utf8, CodePage cp,
                                    std::string& scratch);

  // Output stages that hold back a cut character: `bytes` as UTF-8 (each
  // ill-formed sequence becomes U+FFFD), `bytes` in code page `cp`, or
  // `text`, each appended to `out` as UTF-8. `last` flushes what is held.
  void Utf8Out(std::string_view bytes, bool last, std::string& out);
  void AnsiOut(std::string_view bytes, CodePage cp, bool last,
               std::string& out);
  // AnsiOut with the conversion of what is whole on `ahead`'s thread, a
  // batch behind; `ahead` converts with AppendAnsiAsUtf8 in `cp`.
  void AnsiOut(std::string_view bytes, CodePage cp, bool last, std::string& out,
               ConvertAhead& ahead);
  void TextOut(std::u16string_view text, bool last, std::string& out);

 private:
  std::string held_;         // input: a character cut at the piece's end
  std::string room_;         // Room() of a stream that does not gather
  char* room_at_ = nullptr;  // where Room() was last given
  std::string out_held_;     // Utf8Out / AnsiOut: the same for their bytes
  Text text_held_;           // TextOut: a high surrogate
  bool done_ = false;
};

}  // namespace quorvane

#endif
