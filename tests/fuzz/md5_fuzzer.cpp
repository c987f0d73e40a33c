// MD5Buffer and MD5Context against OpenSSL's MD5.
// Input: two bytes that choose where MD5Context's input is cut into three
// pieces, then the bytes to hash.
#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "md5pagestream.h"
#include "stream_check.h"
#include "quorvane/md5.h"

using namespace quorvane;
using fuzz::Check;

namespace {

MD5Digest Reference(const void* data, std::size_t size) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  Check(EVP_Digest(data, size, md, &length, EVP_md5(), nullptr) == 1 &&
            length == 16,
        "OpenSSL hashes");
  std::uint32_t w[4];
  for (int i = 0; i < 4; ++i) {
    w[i] = std::uint32_t{md[4 * i]} | std::uint32_t{md[4 * i + 1]} << 8 |
           std::uint32_t{md[4 * i + 2]} << 16 |
           std::uint32_t{md[4 * i + 3]} << 24;
  }
  return {w[0], w[1], w[2], w[3]};
}

std::string Hex(const MD5Digest& d) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::uint32_t w : {d.a, d.b, d.c, d.d}) {
    for (int byte = 0; byte < 4; ++byte, w >>= 8) {
      out += kHex[(w >> 4) & 15];
      out += kHex[w & 15];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 2) return 0;
  const fuzz::Bytes bytes(data + 2, size - 2);
  const std::size_t n = bytes.size();
  const MD5Digest want = Reference(bytes.data(), n);

  if (n != 0) {
    Check(MD5Buffer(bytes.data(), static_cast<std::uint32_t>(n)) == want,
          "MD5Buffer == OpenSSL MD5");
  }
  Check(MD5Hex(want) == Hex(want), "MD5Hex: 32 digits in byte order");

  // Length 0 means up to the first zero byte: a C string.
  const std::string c_string(bytes.view().substr(0, bytes.view().find('\0')));
  const MD5Digest want_c = Reference(c_string.data(), c_string.size());
  Check(MD5Buffer(c_string.c_str(), 0) == want_c,
        "MD5Buffer(s, 0) == MD5 of the C string");
  Check(MD5String(c_string.c_str()) == Hex(want_c), "MD5String");

  // The same bytes in three pieces, each from its own exact buffer.
  const std::size_t cut1 = n * data[0] / 255;
  const std::size_t cut2 = cut1 + (n - cut1) * data[1] / 255;
  MD5Context context;
  for (auto [from, to] : {std::pair{std::size_t{0}, cut1}, std::pair{cut1, cut2},
                          std::pair{cut2, n}}) {
    const fuzz::Bytes piece(bytes.data() + from, to - from);
    context.Update(to == from ? nullptr : piece.data(), to - from);
  }
  Check(context.Final() == want, "MD5Context in pieces == OpenSSL MD5");

  // The Md5 page's digest of the bytes read as UTF-8 text, in pieces of 1
  // to 64 bytes as quorvane-cli reads them.
  const CodePage cp = fuzz::kCodePages[data[1] & 3];
  Md5PageStream stream(cp);
  fuzz::CheckStreamed(
      stream, bytes, (data[0] & 63) + 1u,
      [&](std::u16string_view t) { return ConvertMd5Page(t, cp); },
      "Md5 page in pieces == on the whole input");
  return 0;
}
