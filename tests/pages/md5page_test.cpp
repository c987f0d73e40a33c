// The Md5 page's conversion of the typed line as the window and quorvane-cli
// run it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "constants.h"
#include "piece_edge_texts.h"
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

// The window's digest is made a piece at a time: on seeded random texts
// (QUORVANE_SEED) thick with characters the code page lacks, surrogate
// halves and pairs, line breaks and double-byte characters, a few units
// either side of its 16 K pieces, digest and count must be those of the
// whole input's bytes (ConvertMd5Page, Md5PageUnmappable); a failure is
// shrunk to a short text.
TEST(Md5PageTest, CountedInPiecesAsTheWholeBytes) {
  constexpr CodePage kPages[] = {874,  932,  936,  949,  950,  1250,
                                 1251, 1252, 1253, 1254, 1255, 1256,
                                 1257, 1258, 65001};
  const std::u16string units[] = {
      u"a",      u"Z",      u" ",      u"?",      u"\r\n",   u"\n",
      u"é",      u"ß",      u"€",      u"Ж",      u"中",     u"乐",
      u"ｶ",      u"한",     u"ก",      u"\xD83D", u"\xDE00", u"😀",
      u"\xDBFF", u"\xDC00", u"\xDFFF", u"\x0100", u"\x2603", u"\xFFFD"};
  // "" when the pieces give the whole bytes' digest and count.
  const auto differs = [](const std::u16string& in, CodePage cp) {
    const CountedText got = ConvertMd5PageCounted(in, cp);
    if (got.text != ConvertMd5Page(in, cp)) return std::string("digest");
    const std::size_t lacked = Md5PageUnmappable(in, cp);
    if (got.unmappable != lacked) {
      return "counted " + std::to_string(got.unmappable) + ", want " +
             std::to_string(lacked);
    }
    return std::string();
  };
  ExpectPiecesAsTheWhole(kPages, units, differs);
}

}  // namespace
}  // namespace quorvane
