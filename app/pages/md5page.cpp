#include "md5page.h"

#include "quorvane/md5.h"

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

CountedText ConvertMd5PageCounted(std::u16string_view input, CodePage cp) {
  const ByteString bytes = TextToAnsi(input, cp);
  const std::string_view digested =
      std::string_view(bytes).substr(0, bytes.find('\0'));
  return {DigestText(bytes),
          LackedCharacters(input, true, CountQuestionMarks(digested), cp)};
}

std::size_t Md5PageUnmappable(std::u16string_view input, CodePage cp) {
  return CountUnmappable(UpToNul(input), cp);
}

}  // namespace quorvane
