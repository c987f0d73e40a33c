// The fuzz targets' check of the pages' conversions in pieces, as
// quorvane-cli runs them: fed in pieces of any size, a PageStream must give
// what the page function gives on the whole input.
#ifndef QUORVANE_STREAM_CHECK_H
#define QUORVANE_STREAM_CHECK_H

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "pagestream.h"
#include "quorvane/escape.h"
#include "quorvane/utf8.h"

namespace quorvane::fuzz {

// Output, or nothing when the conversion threw ConvertError.
inline std::optional<std::string> StreamedOutput(PageStream& stream,
                                                 std::string_view input,
                                                 std::size_t piece) {
  std::string out;
  try {
    for (std::size_t at = 0; at < input.size() && !stream.Done();
         at += piece) {
      // Each piece from its own exact buffer, so a read past it is caught.
      const Bytes exact(input.data() + at, std::min(piece, input.size() - at));
      stream.Feed(exact, out);
    }
    stream.Finish(out);
  } catch (const ConvertError&) {
    return std::nullopt;
  }
  return out;
}

// `input` (UTF-8 bytes) through `stream` in pieces of `piece` bytes equals
// the UTF-8 of `page` on the whole input, errors included.
inline void CheckStreamed(PageStream& stream, std::string_view input,
                          std::size_t piece,
                          const std::function<Text(std::u16string_view)>& page,
                          const char* what) {
  std::optional<std::string> whole;
  try {
    whole = Utf16ToUtf8(page(Utf8ToUtf16(input)));
  } catch (const ConvertError&) {
  }
  Check(StreamedOutput(stream, input, piece) == whole, what);
}

}  // namespace quorvane::fuzz

#endif
