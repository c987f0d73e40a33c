// The "Escape" page's conversion for input that arrives in pieces.
#ifndef QUORVANE_ESCAPEPAGESTREAM_H
#define QUORVANE_ESCAPEPAGESTREAM_H

#include "escapepage.h"
#include "pagestream.h"

namespace quorvane {

// ConvertEscapePage in pieces (see PageStream). Unescaping holds back a
// form cut across pieces. Its output ends at the first U+0000, but it reads
// on, since a malformed form anywhere in the input is an error on the page.
// That error (ConvertError) comes when the form is read, so the output of
// earlier pieces has been given out by then.
class EscapePageStream : public PageStream {
 public:
  explicit EscapePageStream(EscapeMode mode) : mode_(mode) {}

 protected:
  void Convert(std::string_view utf8, bool last, std::string& out) override;

 private:
  EscapeMode mode_;
  Text pending_;  // units of a form cut from the last piece
  Text result_;
  bool cut_ = false;  // the output reached a U+0000
};

}  // namespace quorvane

#endif
