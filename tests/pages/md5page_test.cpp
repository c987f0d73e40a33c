// The Md5 page's conversion of the typed line as the window and quorvane-cli
// run it.
#include <gtest/gtest.h>

#include "constants.h"
#include "md5page.h"
#include "quorvane/utf8.h"

namespace quorvane {
namespace {

// Digests from md5sum over the bytes named in each comment.
TEST(Md5PageTest, DigestsTheCodePageBytesUpToTheFirstNul) {
  const struct {
    std::u16string in;
    CodePage cp;
    const char* want;
  } cases[] = {
      {u"", 1252, kEmptyMd5},
      {u"abc", 1252, "900150983cd24fb0d6963f7d28e17f72"},    // RFC 1321
      {u"café", 1252, "961f50f6282239d09e48f812c1ca7276"},   // 63 61 66 E9
      {u"café", 65001, "07117fe4a1ebd544965dc19573183da2"},  // its UTF-8
      {u"中文", kGbk, "bcce109775e8e1972e9f5fcda3e12895"},   // D6 D0 CE C4
      {u"中文", 1252, "ea03fcb8c47822bce772cf6c07d0ebbb"},   // "??"
      {std::u16string(u"a\0b", 3), 1252,
       "0cc175b9c0f1b6a831c399e269772661"},  // "a"
  };
  for (const auto& c : cases) {
    const Text got = ConvertMd5Page(c.in, c.cp);
    EXPECT_EQ(Utf16ToUtf8(got), c.want)
        << "ConvertMd5Page(\"" << Utf16ToUtf8(c.in) << "\", " << c.cp << ")";
  }
}

}  // namespace
}  // namespace quorvane
