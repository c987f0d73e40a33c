// %xx and \uxxxx escaping of UTF-16 text, and unescaping of %xx, %uxxxx and
// \uxxxx forms.
#ifndef QUORVANE_ESCAPE_H
#define QUORVANE_ESCAPE_H

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "quorvane/text.h"

namespace quorvane {

// The characters the Escape page copies unchanged besides letters and digits.
inline constexpr std::u16string_view kEscapeKeptSet =
    u"*+-./@_\\:[] ='\",{}?<>";

// A form whose digits are not hexadecimal. The message is, e.g.,
// "''0xzz'' is not a valid integer value", in UTF-8; it quotes the digits
// as they are, so it may hold a zero byte, where what() stops. message()
// holds all of it.
class ConvertError : public std::runtime_error {
 public:
  explicit ConvertError(const std::string& message)
      : std::runtime_error(message), message_(message) {}
  [[nodiscard]] const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// Escapes code unit by code unit: ASCII letters, digits and members of
// `kept` are copied; any other unit up to 0x7F becomes "%xx", and every unit
// from 0x80 on becomes "\uxxxx" (a surrogate pair as two forms). Hex digits
// are lower case; copied letters keep their case. Never fails.
[[nodiscard]] Text EscapeText(std::u16string_view text,
                              std::u16string_view kept);

// EscapeText of ASCII bytes (each byte is one unit below 0x80), written as
// bytes, since the escaped form of ASCII is ASCII. `out` must hold
// 3 * ascii.size() + 1 bytes. Returns the number written. Bytes from 0x80
// on are not ASCII: the caller converts such text as text.
std::size_t EscapeAsciiInto(std::string_view ascii, std::u16string_view kept,
                            char* out);

// The UTF-8 of EscapeText(Utf8ToUtf16(utf8), kept), appended to `out`
// without the text in between when `kept` is ASCII (the escaped form is
// then ASCII). Each ill-formed UTF-8 sequence is U+FFFD, as Utf8ToUtf16
// reads it. Never fails.
void AppendEscapedUtf8(std::string_view utf8, std::u16string_view kept,
                       std::string& out);

// Replaces "%xx", "%uxxxx" and "\uxxxx" (hex digits of either case; the "u"
// in lower case only) by the code unit they name, in one pass. A "%" or "\"
// with too few units behind it is copied. Throws ConvertError when the two
// or four units a form takes are not all hex digits; the message names
// "0x" and those units.
[[nodiscard]] Text UnEscapeText(std::u16string_view text);

// UnEscapeText for text that arrives in pieces. Appends to `out` the units
// of `text` that what follows it cannot change, and returns how many units
// of `text` it took; the rest (at most five, never holding a whole form) is
// to be passed again at the front of the next piece. With `last` it takes
// everything, as UnEscapeText does on the whole. Joined, the outputs equal
// UnEscapeText of the pieces joined. Throws ConvertError as UnEscapeText
// does, at the same form, and leaves `out` as it was.
std::size_t UnEscapeTextPiece(std::u16string_view text, bool last, Text& out);

// What UnEscapeUtf8Piece carries from one piece to the next.
struct UnEscapeUtf8State {
  char16_t high = 0;   // a high surrogate a form named, its partner unseen
  bool ended = false;  // a U+0000 came: nothing more is written
};

// UnEscapeTextPiece on the units of `utf8`, which must be well-formed UTF-8
// (RFC 3629) and hold whole characters, with the result appended to `out`
// as UTF-8 up to its first U+0000, with no UTF-16 in between: the bytes
// Utf16ToUtf8 gives for those units, a surrogate pair named by two forms
// joined and a lone surrogate written as U+FFFD. Returns how many bytes of
// `utf8` it took; the rest (at most six, never holding a whole form) is to
// be passed again at the front of the next piece. With `last` it takes
// everything. Joined over the pieces, the outputs equal the UTF-8 of
// UpToNul(UnEscapeText(the units of the pieces joined)).
// Returns nothing, with `out` and `state` as they were, at a form whose
// digits are not all ASCII hex digits: UnEscapeText fails there, or, near
// the end of the input, copies it; the caller then takes the rest (state's
// `high` put back in front of it as a unit) through UnEscapeTextPiece,
// which decides.
[[nodiscard]] std::optional<std::size_t> UnEscapeUtf8Piece(
    std::string_view utf8, bool last, UnEscapeUtf8State& state,
    std::string& out);

namespace internal {

// The ways UnEscapeUtf8Piece reads, the fastest the processor can run
// picked once: runs copied sixteen bytes at a time (SSE2; a byte at a time
// elsewhere) and forms one by one, or with AVX-512 (VBMI and VBMI2) every
// form of sixty-four bytes at once. All give the same result; tests compare
// them.
enum class UnEscapeRoute { kBlocks16, kBlocks64 };

// True where this processor can run `route`.
[[nodiscard]] bool CanUnEscapeBy(UnEscapeRoute route);

// The ways AppendEscapedUtf8 writes forms, the fastest the processor can
// run picked once: a character at a time, or with AVX-512 (VL, VBMI and
// VBMI2) the forms of sixteen bytes of ASCII and two- and three-byte
// sequences at once. Both give the same bytes; tests compare them.
enum class EscapeRoute { kBytes, kBlocks16 };

// True where this processor can run `route`.
[[nodiscard]] bool CanEscapeBy(EscapeRoute route);

// AppendEscapedUtf8 by `route`, which must be one CanEscapeBy allows.
void AppendEscapedUtf8By(EscapeRoute route, std::string_view utf8,
                         std::u16string_view kept, std::string& out);

// UnEscapeUtf8Piece by `route`, which must be one CanUnEscapeBy allows.
[[nodiscard]] std::optional<std::size_t> UnEscapeUtf8PieceBy(
    UnEscapeRoute route, std::string_view utf8, bool last,
    UnEscapeUtf8State& state, std::string& out);

}  // namespace internal
}  // namespace quorvane

#endif
