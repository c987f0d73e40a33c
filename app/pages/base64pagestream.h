// The "Base64" page's conversion for input that arrives in pieces.
#ifndef QUORVANE_BASE64PAGESTREAM_H
#define QUORVANE_BASE64PAGESTREAM_H

#include "base64page.h"
#include "convertahead.h"
#include "pagestream.h"
#include "quorvane/base64.h"

namespace quorvane {

// ConvertBase64Page in pieces (see PageStream). Decoding is done at the
// first zero byte it yields, where the page's text ends. Encoding reads
// into ConvertAhead's room and converts each read as it comes; decoding
// in a double-byte code page has a second thread (ConvertAhead) take the
// decoded bytes to UTF-8 while the decoder goes on, so its output comes a
// batch behind the input.
// Throws std::invalid_argument for an unsupported code page.
class Base64PageStream : public PageStream {
 public:
  Base64PageStream(Base64Mode mode, CodePage cp);

  // Encoding writes its characters into room that is not zeroed first.
  [[nodiscard]] bool WritesOutBytes() const override {
    return mode_ == Base64Mode::Encode;
  }

 protected:
  void Convert(std::string_view utf8, bool last, std::string& out) override;
  // Encoding gathers its input (ConvertAhead); decoding does not.
  ConvertAhead* Gatherer() override {
    return mode_ == Base64Mode::Encode ? &ahead_ : nullptr;
  }
  void Gathered(std::string_view added, bool last, std::string& out) override;
  void GatheredInto(std::string_view added, bool last, OutBytes& out) override;

 private:
  Base64Mode mode_;
  CodePage cp_;
  Base64Encoder encoder_;
  Base64Decoder decoder_;
  std::string scratch_;  // decoding: the input's bytes in the code page
  ConvertAhead ahead_;   // encoding: the same; decoding: the output's UTF-8
  std::string decoded_;
};

}  // namespace quorvane

#endif
