// The "Url" page's conversion for input that arrives in pieces.
#ifndef QUORVANE_URLPAGESTREAM_H
#define QUORVANE_URLPAGESTREAM_H

#include "pagestream.h"
#include "urlpage.h"

namespace quorvane {

// ConvertUrlPage in pieces (see PageStream). Decoding holds back a "%"
// whose two digits have not come yet; both modes are done at the first
// zero byte, where the page's text ends. Throws std::invalid_argument for an
// unsupported code page.
class UrlPageStream : public PageStream {
 public:
  UrlPageStream(UrlMode mode, UrlCharset charset, CodePage cp);

 protected:
  void Convert(std::string_view utf8, bool last, std::string& out) override;

 private:
  UrlMode mode_;
  UrlCharset charset_;
  CodePage cp_;
  std::string scratch_;  // the input's bytes
  std::string pending_;  // a "%" and at most one digit, cut from the last piece
  std::string decoded_;
};

}  // namespace quorvane

#endif
