// ICU's converters as the code pages use them: with Windows' replacements
// for what a code page lacks, opened on demand, one stretch at a time.
#ifndef QUORVANE_CODEC_ICU_CONVERTER_H
#define QUORVANE_CODEC_ICU_CONVERTER_H

#include <unicode/ucnv.h>

#include <cstddef>
#include <memory>

#include "quorvane/codepage.h"

namespace quorvane::internal {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// ICU's converter for one of kCodePages, giving '?' for each character the
// code page lacks and U+FFFD for each byte sequence it does not define, as
// Windows does without flags. Null for a code page not in kCodePages or one
// ICU cannot open.
[[nodiscard]] Converter OpenConverter(CodePage cp);

// Opens the code page's converter on first need; for the stretches the
// tables leave to ICU.
class LazyConverter {
 public:
  explicit LazyConverter(CodePage cp) : cp_(cp) {}
  // Null when ICU cannot open it.
  UConverter* get() {
    if (!c_) c_ = OpenConverter(cp_);
    return c_.get();
  }

 private:
  CodePage cp_;
  Converter c_;
};

// Converts the `count` bytes at `in` as one stretch, from a reset state,
// writing at `out` and moving it on; false when the output does not fit.
[[nodiscard]] bool IcuToUnicode(UConverter* c, const char* in,
                                std::size_t count, char16_t*& out,
                                char16_t* out_end);

// IcuToUnicode the other way: `count` units to bytes.
[[nodiscard]] bool IcuFromUnicode(UConverter* c, const char16_t* in,
                                  std::size_t count, char*& out, char* out_end);

}  // namespace quorvane::internal

#endif
