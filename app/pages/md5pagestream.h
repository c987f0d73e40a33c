// The "Md5" page's digest of the typed text, for input that arrives in
// pieces.
#ifndef QUORVANE_MD5PAGESTREAM_H
#define QUORVANE_MD5PAGESTREAM_H

#include "convertahead.h"
#include "md5page.h"
#include "pagestream.h"
#include "quorvane/md5.h"

namespace quorvane {

// ConvertMd5Page in pieces (see PageStream): the 32 digits come at the end,
// or at the first zero byte, where the page's digest stops reading. Each
// read lands in ConvertAhead's room and goes to the code page as it comes
// (in 65001 it is only checked, in place), a cut character kept for the
// next.
// Throws std::invalid_argument for an unsupported code page.
class Md5PageStream : public PageStream {
 public:
  explicit Md5PageStream(CodePage cp);

 protected:
  void Convert(std::string_view utf8, bool last, std::string& out) override;
  ConvertAhead* Gatherer() override { return &ahead_; }
  void Gathered(std::string_view added, bool last, std::string& out) override;

 private:
  MD5Context context_;
  ConvertAhead ahead_;  // the input's bytes in the code page
};

}  // namespace quorvane

#endif
