// Standard UTF-8 (RFC 3629) to and from UTF-16.
#ifndef QUORVANE_UTF8_H
#define QUORVANE_UTF8_H

#include <algorithm>
#include <string>
#include <string_view>

namespace quorvane {

// The halves of a UTF-16 surrogate pair (Unicode, chapter 3, D71 and D73).
constexpr bool IsHighSurrogate(char16_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Calls f(piece) on consecutive pieces of `text`, each `units` long or one
// longer, so that no piece ends between the halves of a pair. Converting the
// pieces one at a time then gives what converting the whole text gives, in
// UTF-8 and in every code page here (each maps one character at a time), so
// a large text can be converted without its converted form existing whole.
// f returns false to stop early. `units` must not be 0.
template <class F>
void ForEachTextPiece(std::u16string_view text, std::size_t units, F&& f) {
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = std::min(text.size(), start + units);
    // Only a high half with its low half after it: a lone high half's next
    // unit may be the high half of a pair of its own.
    if (end < text.size() && IsHighSurrogate(text[end - 1]) &&
        IsLowSurrogate(text[end])) {
      ++end;
    }
    if (!f(text.substr(start, end - start))) return;
    start = end;
  }
}

// For text that arrives in pieces: the length of `text` less a high
// surrogate at its end, whose partner may open the next piece. Converting
// that much now and the rest with what follows gives what converting the
// whole gives.
constexpr std::size_t Utf16WholePrefix(std::u16string_view text) {
  return !text.empty() && IsHighSurrogate(text.back()) ? text.size() - 1
                                                       : text.size();
}

// For bytes that arrive in pieces: the length of `bytes` less a sequence at
// its end that is shorter than its lead byte says, which the bytes that
// follow may complete. Utf8ToUtf16 of that much, then of the rest joined to
// what follows, gives Utf8ToUtf16 of the whole (a lead byte always starts a
// new character, so cutting before one changes nothing). Never more than
// three bytes are left over.
[[nodiscard]] std::size_t Utf8WholePrefix(std::string_view bytes);

// True when every byte is below 0x80: such bytes are the same in UTF-8 and
// in every code page here.
[[nodiscard]] bool IsAscii(std::string_view bytes);

// True when `bytes` is well-formed UTF-8 (RFC 3629; no overlong forms, no
// surrogates, nothing past U+10FFFF): then Utf16ToUtf8(Utf8ToUtf16(bytes))
// is `bytes` itself. A sequence cut at the end is ill-formed.
[[nodiscard]] bool IsWellFormedUtf8(std::string_view bytes);

// One character read from UTF-8, and the bytes it took.
struct Utf8Char {
  char32_t code_point;  // U+FFFD for an ill-formed sequence
  std::size_t length;   // 1 to 4
};

namespace internal {
Utf8Char DecodeUtf8CharSlowly(const unsigned char* s, std::size_t n);
}  // namespace internal

// The character that starts the n bytes at s (n >= 1), as Utf8ToUtf16 reads
// it: a well-formed sequence (Unicode Table 3-7) gives its code point;
// anything else gives U+FFFD and the length of its maximal subpart.
// Well-formed sequences are decoded here, the ranges of Table 3-7 checked on
// the decoded value (at least 0x800 and no surrogate for three bytes,
// 0x10000..0x10FFFF for four); the rest goes to the general decoder.
// Always inlined: it sits in the inner loop of every decoder.
[[nodiscard, gnu::always_inline]] inline Utf8Char DecodeUtf8Char(
    const unsigned char* s, std::size_t n) {
  const unsigned lead = s[0];
  if (lead < 0x80) return {lead, 1};
  const auto continues = [](unsigned char b) { return (b & 0xC0) == 0x80; };
  if (lead >= 0xC2 && lead <= 0xDF) {
    if (n >= 2 && continues(s[1])) {
      return {(lead & 0x1Fu) << 6 | (s[1] & 0x3Fu), 2};
    }
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    if (n >= 3 && continues(s[1]) && continues(s[2])) {
      const char32_t c =
          (lead & 0x0Fu) << 12 | (s[1] & 0x3Fu) << 6 | (s[2] & 0x3Fu);
      if (c >= 0x800 && (c & 0xF800) != 0xD800) return {c, 3};
    }
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    if (n >= 4 && continues(s[1]) && continues(s[2]) && continues(s[3])) {
      const char32_t c = (lead & 0x07u) << 18 | (s[1] & 0x3Fu) << 12 |
                         (s[2] & 0x3Fu) << 6 | (s[3] & 0x3Fu);
      if (c >= 0x10000 && c <= 0x10FFFF) return {c, 4};
    }
  }
  return internal::DecodeUtf8CharSlowly(s, n);
}

// Encodes UTF-16 as UTF-8, joining surrogate pairs into one four-byte
// sequence. A lone surrogate is written as U+FFFD (EF BF BD).
[[nodiscard]] std::string Utf16ToUtf8(std::u16string_view text);

// Utf16ToUtf8(text) appended to `out`, without a string of its own.
void AppendUtf16AsUtf8(std::u16string_view text, std::string& out);

// Decodes UTF-8. Each maximal subpart of an ill-formed sequence (Unicode,
// chapter 3, "U+FFFD Substitution of Maximal Subparts"; Table 3-8) becomes
// one U+FFFD, and decoding resumes at the byte after it, so a bad sequence
// never swallows the bytes that follow. Overlong forms and surrogates are
// ill-formed. Zero bytes are decoded like any other.
[[nodiscard]] std::u16string Utf8ToUtf16(std::string_view bytes);

// Utf8ToUtf16(bytes) appended to `out`, without a string of its own.
void AppendUtf8AsUtf16(std::string_view bytes, std::u16string& out);

}  // namespace quorvane

#endif
