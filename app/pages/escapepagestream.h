// The "Escape" page's conversion for input that arrives in pieces.
#ifndef QUORVANE_ESCAPEPAGESTREAM_H
#define QUORVANE_ESCAPEPAGESTREAM_H

#include "escapepage.h"
#include "pagestream.h"
#include "quorvane/escape.h"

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
  // Unescapes UTF-8 straight to UTF-8 (UnEscapeUtf8Piece); false, with
  // the rest of the input moved to pending_, at a form it leaves to the
  // units.
  bool UnEscapeBytes(std::string_view utf8, bool last, std::string& out);
  // Moves `rest`, the input not yet unescaped, to pending_, and unescapes
  // unit by unit from there on; returns false.
  bool ToUnits(std::string_view rest);

  EscapeMode mode_;
  // Unescaping goes byte by byte until a form whose digits are not ASCII
  // hex digits (an error, or the input's end): from there on, unit by unit
  // as the page does.
  bool by_units_ = false;
  std::string held_bytes_;  // bytes of a form cut from the last piece
  std::string scratch_;     // the input's bytes with U+FFFD for bad UTF-8
  UnEscapeUtf8State state_;
  Text pending_;  // units of a form cut from the last piece
  Text result_;
  bool cut_ = false;  // the output reached a U+0000
};

}  // namespace quorvane

#endif
