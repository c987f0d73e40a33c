#include "md5page.h"

#include "quorvane/md5.h"

namespace quorvane {

Text ConvertMd5Page(std::u16string_view input, CodePage cp) {
  const std::string digest = MD5String(TextToAnsi(input, cp).c_str());
  return Text(digest.begin(), digest.end());
}

std::size_t Md5PageUnmappable(std::u16string_view input, CodePage cp) {
  return CountUnmappable(UpToNul(input), cp);
}

}  // namespace quorvane
