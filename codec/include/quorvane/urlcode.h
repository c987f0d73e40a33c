// Percent-encoding of byte strings, on a legacy code page or on UTF-8.
#ifndef QUORVANE_URLCODE_H
#define QUORVANE_URLCODE_H

#include <cstddef>
#include <optional>
#include <string_view>

#include "quorvane/codepage.h"

namespace quorvane {

// Stateless: every operation is a static member that returns a new string
// (or writes the caller's buffer) and leaves its argument alone, so callers
// need no instance.
class UrlCode {
 public:
  // Percent-encodes every byte: ASCII letters and digits are kept, the space
  // becomes '+', every other byte (zero, '-', '.', '_', '~', CR, LF, TAB and
  // 0x80..0xFF included) becomes '%' and two uppercase hex digits, as in
  // RFC 3986 section 2.1. Never fails.
  [[nodiscard]] static ByteString UrlEncode(std::string_view bytes);

  // The length of UrlEncode(bytes).
  [[nodiscard]] static std::size_t UrlEncodedSize(std::string_view bytes);

  // UrlEncode into `out`, which must hold 3 * bytes.size() bytes, or the
  // encoded length plus two. Returns the encoded length.
  static std::size_t UrlEncodeInto(std::string_view bytes, char* out);

  // Percent-decodes as the WHATWG URL Standard's percent-decode does, and
  // reads '+' as a space. A '%' not followed by two hex digits (either case)
  // stays a literal '%' and decoding goes on with the next byte; every other
  // byte is copied. Never fails, never reads past the input.
  [[nodiscard]] static ByteString UrlDecode(std::string_view encoded);

  // UrlDecode into `out`, which must hold encoded.size() bytes. Returns the
  // number of bytes written.
  static std::size_t UrlDecodeInto(std::string_view encoded, char* out);

  // UrlEncode of the text's standard UTF-8 (RFC 3629) bytes; surrogate pairs
  // are joined, a lone surrogate is encoded as U+FFFD.
  [[nodiscard]] static ByteString UrlEncodeUtf8(std::u16string_view text);

  // UrlDecode, then the bytes read as UTF-8: each maximal ill-formed subpart
  // becomes one U+FFFD.
  [[nodiscard]] static Text UrlDecodeUtf8(std::string_view encoded);

  // Bytes in code page `cp` to UTF-8, through text (AnsiToText rules).
  [[nodiscard]] static ByteString AnsiToUtf8(std::string_view ansi,
                                             CodePage cp);

  // UTF-8 to bytes in code page `cp`, through text (TextToAnsi rules).
  [[nodiscard]] static ByteString Utf8ToAnsi(std::string_view utf8,
                                             CodePage cp);

  // 0-15 for a hex digit of either case, -1 for anything else.
  [[nodiscard]] static int HexDigitValue(char c);

  // The byte two hex digits name, or nothing when either is not a digit.
  [[nodiscard]] static std::optional<unsigned char> HexPairToByte(char high,
                                                                  char low);
};

// UrlEncodedSize of TextToAnsi(text, cp) up to its first zero byte, found
// from the text alone, a table lookup a unit, without converting it: the
// size a caller needs before writing the encoded text once. Nothing in
// 65001 and where a character's bytes are left to ICU (they may depend on
// what follows). Throws std::invalid_argument for an unsupported code page.
[[nodiscard]] std::optional<std::size_t> AnsiUrlEncodedSize(
    std::u16string_view text, CodePage cp);

namespace internal {

// The ways UrlDecodeInto decodes, the fastest the processor can run picked
// once: a byte at a time (anywhere), sixteen bytes at a time (x86-64 with
// SSSE3), sixty-four (AVX-512 with VBMI2). All give the same bytes; tests
// compare each with the first.
enum class UrlDecodeRoute { kBytes, kSsse3, kAvx512 };

// True where this processor can run `route`.
[[nodiscard]] bool CanUrlDecodeBy(UrlDecodeRoute route);

// The ways UrlEncodeInto encodes, the fastest the processor can run picked
// once: a byte at a time, or with AVX-512 (VL, VBMI, VBMI2) the forms of 32
// bytes at once. Both give the same bytes and keep UrlEncodeInto's promise
// about room; tests compare them.
enum class UrlEncodeRoute { kBytes, kBlocks32 };

// True where this processor can run `route`.
[[nodiscard]] bool CanUrlEncodeBy(UrlEncodeRoute route);

// UrlEncodeInto by `route`, which must be one CanUrlEncodeBy allows.
std::size_t UrlEncodeIntoBy(UrlEncodeRoute route, std::string_view bytes,
                            char* out);

// UrlDecodeInto by `route`, which must be one CanUrlDecodeBy allows.
std::size_t UrlDecodeIntoBy(UrlDecodeRoute route, std::string_view encoded,
                            char* out);

}  // namespace internal
}  // namespace quorvane

#endif
