#include "md5page.h"

#include "quorvane/md5.h"
#include "quorvane/utf8.h"

namespace quorvane {

namespace {

// The digest as the page shows it, of `bytes` up to the first zero byte.
Text DigestText(const ByteString& bytes) {
  const std::string digest = MD5String(bytes.c_str());
  return Text(digest.begin(), digest.end());
}

}  // namespace

Text ConvertMd5Page(std::u16string_view input, CodePage cp) {
  return DigestText(TextToAnsi(input, cp));
}

// The window's route: the bytes made a piece at a time into a block kept
// in the cache, hashed and their '?' counted there, where the whole input's
// bytes took fresh memory and three walks after the conversion.
CountedText ConvertMd5PageCounted(std::u16string_view input, CodePage cp) {
  MD5Context md5;
  std::size_t marks = 0;
  ForEachTextPiece(input, 16 * 1024, [&](std::u16string_view piece) {
    const ByteString bytes = TextToAnsi(piece, cp);
    const std::size_t zero = bytes.find('\0');
    const std::string_view digested = std::string_view(bytes).substr(0, zero);
    md5.Update(digested.data(), digested.size());
    marks += CountQuestionMarks(digested);
    return zero == ByteString::npos;
  });
  const std::string digest = MD5Hex(md5.Final());
  return {Text(digest.begin(), digest.end()),
          LackedCharacters(input, true, marks, cp)};
}

std::size_t Md5PageUnmappable(std::u16string_view input, CodePage cp) {
  return CountUnmappable(UpToNul(input), cp);
}

}  // namespace quorvane
