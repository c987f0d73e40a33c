// Base64 encoding and lenient decoding, of bytes and of text.
// Input: one selector byte (bits 0-1 code page for the text routines, the
// rest how often noise is put into encoded text), then the bytes; the same
// bytes read as UTF-16 units are the text.
#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "base64pagestream.h"
#include "fuzz_support.h"
#include "stream_check.h"
#include "quorvane/base64.h"

using namespace quorvane;
using fuzz::Check;

namespace {

constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// OpenSSL's base64, with CR LF after every 76th character.
std::string ReferenceEncode(std::string_view bytes) {
  std::string block(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(
      reinterpret_cast<unsigned char*>(block.data()),
      reinterpret_cast<const unsigned char*>(bytes.data()),
      static_cast<int>(bytes.size()));
  block.resize(static_cast<std::size_t>(length));
  std::string out;
  for (std::size_t i = 0; i < block.size(); i += 76) {
    out += block.substr(i, 76);
    if (i + 76 <= block.size()) out += "\r\n";
  }
  return out;
}

// The lenient decoding as base64.h states it, one character at a time.
std::string ReferenceDecode(std::string_view chars) {
  std::string out;
  unsigned x[4] = {};
  int k = 0;
  for (char c : chars) {
    const char* hit = c == '\0' ? nullptr : std::strchr(kAlphabet, c);
    if (c != '=' && hit == nullptr) continue;
    x[k++] = c == '=' ? 64 : static_cast<unsigned>(hit - kAlphabet);
    if (k < 4) continue;
    k = 0;
    out += static_cast<char>(4 * x[0] + x[1] / 16);
    if (x[2] == 64) continue;
    out += static_cast<char>(16 * x[1] + x[2] / 4);
    if (x[3] != 64) out += static_cast<char>(64 * x[2] + x[3]);
  }
  if (k >= 2) {
    x[k] = 0;
    out += static_cast<char>(4 * x[0] + x[1] / 16);
    if (k == 3) out += static_cast<char>(16 * x[1] + x[2] / 4);
  }
  return out;
}

// `encoded` with a run of bytes outside the alphabet after every `every`
// characters.
std::string WithNoise(std::string_view encoded, std::size_t every) {
  static constexpr std::string_view kNoise("\n\t -!\0\xFF", 8);
  std::string out;
  for (std::size_t i = 0; i < encoded.size(); i += every) {
    out += encoded.substr(i, every);
    out += kNoise.substr(0, i % kNoise.size() + 1);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const CodePage cp = fuzz::kCodePages[data[0] & 3];
  const std::size_t every = (data[0] >> 2) + 1u;
  const fuzz::Bytes bytes(data + 1, size - 1);

  Check(Base64Decode(bytes) == ReferenceDecode(bytes),
        "Base64Decode follows its stated rules");
  for (const auto route : {internal::Base64DecodeRoute::kGroups,
                           internal::Base64DecodeRoute::kBlocks64}) {
    if (!internal::CanBase64DecodeBy(route)) continue;
    Base64Decoder decoder(route);
    std::string decoded;
    decoder.Feed(bytes, decoded);
    decoder.Finish(decoded);
    Check(decoded == ReferenceDecode(bytes),
          "every route of Base64Decoder follows the stated rules");
  }
  const std::string encoded = Base64Encode(bytes);
  Check(encoded == ReferenceEncode(bytes), "Base64Encode == OpenSSL's");
  using enum internal::Base64EncodeRoute;
  for (const auto route : {kGroups, kSsse3, kAvx2, kAvx512}) {
    if (!internal::CanBase64EncodeBy(route)) continue;
    Check(internal::Base64EncodeBy(route, bytes) == encoded,
          "every route of Base64Encode == Base64Encode");
  }
  const fuzz::Bytes exact(encoded.data(), encoded.size());
  Check(Base64Decode(exact) == bytes.view(), "decode(encode(b)) == b");
  Check(Base64Decode(WithNoise(encoded, every)) == bytes.view(),
        "decoding skips bytes outside the alphabet");

  // The bytes as quorvane-cli reads them, in pieces of 1 to 64 bytes.
  for (Base64Mode mode : {Base64Mode::Encode, Base64Mode::Decode}) {
    Base64PageStream stream(mode, cp);
    fuzz::CheckStreamed(
        stream, bytes, every,
        [&](std::u16string_view t) { return ConvertBase64Page(t, mode, cp); },
        "Base64 page in pieces == on the whole input");
  }

  const auto text = fuzz::Units(data + 1, size - 1);
  (void)Base64DecodeText(text, cp);
  const Text encoded_text = Base64EncodeText(text, cp);
  const std::string text_bytes = Base64Encode(TextToAnsi(text, cp));
  Check(encoded_text == Text(text_bytes.begin(), text_bytes.end()),
        "Base64EncodeText encodes the text's bytes in the code page");
  Check(Base64DecodeText(encoded_text, cp) ==
            AnsiToText(TextToAnsi(text, cp), cp),
        "text: decode(encode(t)) == t through the code page");
  return 0;
}
