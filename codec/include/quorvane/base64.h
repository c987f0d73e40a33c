// Base64 (RFC 4648 section 4) in lines of 76 characters (RFC 2045), with
// lenient decoding.
#ifndef QUORVANE_BASE64_H
#define QUORVANE_BASE64_H

#include <string>
#include <string_view>

#include "quorvane/codepage.h"
#include "quorvane/outbytes.h"

namespace quorvane {

// Encodes bytes as RFC 4648 base64 ("=" padded); CR LF follows every 76th
// output character, the last line included when it is full (RFC 2045 line
// length). Never fails.
[[nodiscard]] std::string Base64Encode(std::string_view bytes);

// Decodes leniently: every byte other than A-Z a-z 0-9 + / = is skipped,
// the rest are cut into groups of four with "=" counting as 64 in the
// arithmetic, so a pad never ends the data. A group yields one byte when its
// third character is "=", two when only its fourth is, else three; a short
// last group of two or three characters yields one or two bytes, a single
// one nothing. For well-formed input this is RFC 4648 decoding. Never fails.
[[nodiscard]] std::string Base64Decode(std::string_view chars);

// Base64Encode's characters as text, each as one unit. Never fails.
[[nodiscard]] Text Base64EncodeToText(std::string_view bytes);

// Base64Encode of the text's bytes in code page `cp` (TextToAnsi: a
// character `cp` lacks becomes its default character). Throws
// std::invalid_argument for an unsupported code page.
[[nodiscard]] Text Base64EncodeText(std::u16string_view text, CodePage cp);

// Base64Decode of the text's bytes in code page `cp`, read back as text in
// `cp` up to the first zero byte (AnsiToText). Throws std::invalid_argument
// for an unsupported code page.
[[nodiscard]] Text Base64DecodeText(std::u16string_view text, CodePage cp);

// Base64Encode for bytes that arrive in pieces: the outputs of every Feed
// and of Finish, joined, equal Base64Encode of the pieces joined. Holds
// fewer than one line's bytes between calls.
class Base64Encoder {
 public:
  // Appends to `out` the encoding of every whole 76-character line that the
  // bytes so far make, each with its CR LF.
  void Feed(std::string_view bytes, std::string& out);
  // The same into room that is not zeroed first.
  void Feed(std::string_view bytes, OutBytes& out);

  // Appends the encoding of the rest. The encoder is then empty again.
  void Finish(std::string& out);
  void Finish(OutBytes& out);

 private:
  // How many characters Feed of `n` more bytes writes.
  [[nodiscard]] std::size_t FeedSize(std::size_t n) const;
  // Feed's characters written at `out`; returns where they end.
  char* FeedInto(std::string_view bytes, char* out);

  ByteString pending_;  // bytes short of a whole line
};

// Base64Decode for characters that arrive in pieces: the outputs of every
// Feed and of Finish, joined, equal Base64Decode of the pieces joined. Holds
// at most three values of a group between calls. Never fails.
namespace internal {
// The ways Base64Decoder reads characters, the fastest the processor can
// run picked once: a group at a time (anywhere), or 64 characters at a
// time where they hold no "=" (AVX-512 with VBMI and VBMI2), the rest a
// group at a time. Both give the same bytes; tests compare them.
enum class Base64DecodeRoute { kGroups, kBlocks64 };

// True where this processor can run `route`.
[[nodiscard]] bool CanBase64DecodeBy(Base64DecodeRoute route);
}  // namespace internal

class Base64Decoder {
 public:
  Base64Decoder();
  // By `route`, which must be one CanBase64DecodeBy allows.
  explicit Base64Decoder(internal::Base64DecodeRoute route);

  // Appends to `out` the bytes of every group the characters complete.
  void Feed(std::string_view chars, std::string& out);

  // Appends the bytes of a short last group. The decoder is then empty.
  void Finish(std::string& out);

 private:
  unsigned values_[4] = {};  // of the group being gathered
  std::size_t k_ = 0;        // how many it has
  bool blocks_ = false;      // by 64-character blocks
};

// Base64EncodeText for text that arrives in pieces (quorvane-cli streams
// its input): the outputs of every Feed and of Finish, joined, equal
// Base64EncodeText of the pieces joined. Memory stays at one piece.
class Base64TextEncoder {
 public:
  // Throws std::invalid_argument for an unsupported code page.
  explicit Base64TextEncoder(CodePage cp);

  // Appends to `out` the encoding of every whole 76-character line that the
  // text so far makes.
  void Feed(std::u16string_view text, std::string& out);

  // Appends the encoding of the rest. The encoder is then empty again.
  void Finish(std::string& out);

 private:
  CodePage cp_;
  // A high surrogate at the end of a piece waits for its partner, since the
  // code page sees the pair as one character.
  char16_t held_ = 0;
  Base64Encoder bytes_;
};

namespace internal {

// The ways Base64Encode encodes whole lines, the fastest the processor can
// run picked once: a group of three bytes at a time from a table
// (anywhere), twelve bytes at a time (SSSE3), 24 (AVX2), a line at a time
// (AVX-512 VBMI). All give the same characters; tests compare each with
// the first.
enum class Base64EncodeRoute { kGroups, kSsse3, kAvx2, kAvx512 };

// True where this processor can run `route`.
[[nodiscard]] bool CanBase64EncodeBy(Base64EncodeRoute route);

// Base64Encode by `route`, which must be one CanBase64EncodeBy allows.
[[nodiscard]] std::string Base64EncodeBy(Base64EncodeRoute route,
                                         std::string_view bytes);

}  // namespace internal
}  // namespace quorvane

#endif
