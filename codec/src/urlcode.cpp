#include "quorvane/urlcode.h"

#include <array>
#include <cstring>

#include "quorvane/check.h"
#include "quorvane/utf8.h"

namespace quorvane {
namespace {

// What UrlEncode writes for each byte: up to three characters and how many.
struct EncodedByte {
  char text[3];
  unsigned char length;
};

constexpr bool IsKept(unsigned c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z');
}

constexpr std::array<EncodedByte, 256> MakeEncodeTable() {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::array<EncodedByte, 256> table{};
  for (unsigned c = 0; c < 256; ++c) {
    if (IsKept(c)) {
      table[c] = {{static_cast<char>(c), 0, 0}, 1};
    } else if (c == ' ') {
      table[c] = {{'+', 0, 0}, 1};
    } else {
      table[c] = {{'%', kHex[c >> 4], kHex[c & 15]}, 3};
    }
  }
  return table;
}

constexpr std::array<EncodedByte, 256> kEncodeTable = MakeEncodeTable();

constexpr std::array<signed char, 256> MakeHexTable() {
  std::array<signed char, 256> table{};
  for (unsigned c = 0; c < 256; ++c) {
    table[c] = (c >= '0' && c <= '9')   ? static_cast<signed char>(c - '0')
               : (c >= 'a' && c <= 'f') ? static_cast<signed char>(c - 'a' + 10)
               : (c >= 'A' && c <= 'F') ? static_cast<signed char>(c - 'A' + 10)
                                        : -1;
  }
  return table;
}

constexpr std::array<signed char, 256> kHexTable = MakeHexTable();

}  // namespace

std::size_t UrlCode::UrlEncodeInto(std::string_view bytes, char* out) {
  char* p = out;
  for (unsigned char c : bytes) {
    const EncodedByte& e = kEncodeTable[c];
    // Branch-free: always store three, the length decides how many count.
    // So the output needs two bytes beyond the encoded length; 3n always
    // suffices.
    std::memcpy(p, e.text, 3);
    p += e.length;
  }
  return static_cast<std::size_t>(p - out);
}

std::size_t UrlCode::UrlEncodedSize(std::string_view bytes) {
  std::size_t size = 0;
  for (unsigned char c : bytes) size += kEncodeTable[c].length;
  return size;
}

ByteString UrlCode::UrlEncode(std::string_view bytes) {
  // Size exactly: touching fresh memory costs more than a counting pass.
  // Two spare bytes for the last unconditional three-byte store.
  const std::size_t size = UrlEncodedSize(bytes);
  ByteString out(size + 2, '\0');
  const std::size_t written = UrlEncodeInto(bytes, out.data());
  QUORVANE_DCHECK(written == size);
  out.resize(written);
  return out;
}

std::size_t UrlCode::UrlDecodeInto(std::string_view encoded, char* out) {
  const auto* s = reinterpret_cast<const unsigned char*>(encoded.data());
  const std::size_t n = encoded.size();
  char* p = out;
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c == '%' && i + 2 < n) {
      const int high = kHexTable[s[i + 1]];
      const int low = kHexTable[s[i + 2]];
      if ((high | low) >= 0) {
        *p++ = static_cast<char>((high << 4) | low);
        i += 3;
        continue;
      }
    }
    *p++ = c == '+' ? ' ' : static_cast<char>(c);
    ++i;
  }
  return static_cast<std::size_t>(p - out);
}

ByteString UrlCode::UrlDecode(std::string_view encoded) {
  ByteString out(encoded.size(), '\0');
  const std::size_t written = UrlDecodeInto(encoded, out.data());
  QUORVANE_DCHECK(written <= encoded.size());
  out.resize(written);
  return out;
}

ByteString UrlCode::UrlEncodeUtf8(std::u16string_view text) {
  return UrlEncode(Utf16ToUtf8(text));
}

Text UrlCode::UrlDecodeUtf8(std::string_view encoded) {
  return Utf8ToUtf16(UrlDecode(encoded));
}

ByteString UrlCode::AnsiToUtf8(std::string_view ansi, CodePage cp) {
  ByteString out;
  AppendAnsiAsUtf8(ansi, cp, out);
  return out;
}

ByteString UrlCode::Utf8ToAnsi(std::string_view utf8, CodePage cp) {
  return quorvane::Utf8ToAnsi(utf8, cp);
}

int UrlCode::HexDigitValue(char c) {
  return kHexTable[static_cast<unsigned char>(c)];
}

std::optional<unsigned char> UrlCode::HexPairToByte(char high, char low) {
  const int h = HexDigitValue(high);
  const int l = HexDigitValue(low);
  if (h < 0 || l < 0) return std::nullopt;
  return static_cast<unsigned char>((h << 4) | l);
}

}  // namespace quorvane
