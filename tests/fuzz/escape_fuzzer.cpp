// EscapeText and UnEscapeText, and the Escape page.
// Input: one selector byte (bit 0: read the rest as UTF-8 rather than as
// UTF-16 units; bit 1: escape with a kept set made of the text's first
// selector / 4 units instead of the page's), then the text.
#include <cstdint>
#include <optional>
#include <string>

#include "escapepage.h"
#include "escapepagestream.h"
#include "fuzz_support.h"
#include "stream_check.h"
#include "quorvane/escape.h"
#include "quorvane/utf8.h"

using namespace quorvane;
using fuzz::Check;

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() &&
         s.substr(s.size() - suffix.size()) == suffix;
}

// UnEscapeText, or nothing when it throws the hex conversion error.
std::optional<Text> TryUnEscape(std::u16string_view text) {
  try {
    return UnEscapeText(text);
  } catch (const ConvertError& e) {
    // what() is a C string: digits that hold U+0000 cut it short.
    const std::string_view message = e.what();
    Check(StartsWith(message, "''0x"), "ConvertError names the digits");
    Check(EndsWith(message, "'' is not a valid integer value") ||
              text.find(u'\0') != text.npos,
          "ConvertError says what is wrong");
    return std::nullopt;
  }
}

std::optional<Text> TryUnEscapePage(std::u16string_view text) {
  try {
    return ConvertEscapePage(text, EscapeMode::UnEscape);
  } catch (const ConvertError&) {
    return std::nullopt;
  }
}

void CheckEscape(std::u16string_view text, std::u16string_view kept) {
  const Text escaped = EscapeText(text, kept);
  for (char16_t c : escaped) {
    Check(c < 0x80 || kept.find(c) != kept.npos,
          "EscapeText: only ASCII and kept units");
  }
  // A kept "%", or a "\u" already in the text, would read as a form.
  if (kept.find(u'%') != kept.npos || text.find(u"\\u") != text.npos) return;
  const std::optional<Text> back = TryUnEscape(escaped);
  Check(back && *back == text, "UnEscapeText(EscapeText(t)) == t");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const unsigned selector = data[0];
  const fuzz::Exact<char16_t> text =
      selector & 1
          ? [&] {
              const Text t = Utf8ToUtf16(fuzz::Bytes(data + 1, size - 1));
              return fuzz::Exact<char16_t>(t.data(), t.size());
            }()
          : fuzz::Units(data + 1, size - 1);

  const std::optional<Text> unescaped = TryUnEscape(text);
  Check(!unescaped || unescaped->size() <= text.size(),
        "UnEscapeText never grows");
  const std::optional<Text> page = TryUnEscapePage(text);
  Check(page.has_value() == unescaped.has_value() &&
            (!page || *page == UpToNul(*unescaped)),
        "Escape page unescapes as UnEscapeText, cut at U+0000");

  Check(ConvertEscapePage(text, EscapeMode::Escape) ==
            EscapeText(text, kEscapeKeptSet),
        "Escape page escapes with its kept set");
  // The bytes as quorvane-cli reads them, in pieces of 1 to 64 bytes.
  const fuzz::Bytes bytes(data + 1, size - 1);
  for (EscapeMode mode : {EscapeMode::Escape, EscapeMode::UnEscape}) {
    EscapePageStream stream(mode);
    fuzz::CheckStreamed(
        stream, bytes, (selector >> 2) + 1u,
        [&](std::u16string_view t) { return ConvertEscapePage(t, mode); },
        "Escape page in pieces == on the whole input");
  }
  // Each route the processor has gives what the units give.
  if (fuzz::IsWellFormed(text)) {
    const std::string utf8 = Utf16ToUtf8(text);
    std::optional<std::string> want;
    if (unescaped) want = Utf16ToUtf8(UpToNul(*unescaped));
    for (auto route : {internal::UnEscapeRoute::kBlocks16,
                       internal::UnEscapeRoute::kBlocks64}) {
      if (!internal::CanUnEscapeBy(route)) continue;
      UnEscapeUtf8State state;
      std::string got;
      const auto taken =
          internal::UnEscapeUtf8PieceBy(route, utf8, true, state, got);
      Check(!taken || (want && got == *want),
            "UnEscapeUtf8Piece's routes == the units, where they decide");
    }
  }
  for (auto route : {internal::EscapeRoute::kBytes,
                     internal::EscapeRoute::kBlocks16}) {
    if (!internal::CanEscapeBy(route)) continue;
    std::string got;
    internal::AppendEscapedUtf8By(route, bytes, kEscapeKeptSet, got);
    Check(got == Utf16ToUtf8(EscapeText(Utf8ToUtf16(bytes), kEscapeKeptSet)),
          "each AppendEscapedUtf8 route == EscapeText of the decoded bytes");
  }
  if (selector & 2) {
    const std::size_t k = std::min<std::size_t>(selector >> 2, text.size());
    const fuzz::Exact<char16_t> kept(text.data(), k);
    CheckEscape(text, kept);
    std::string escaped;
    AppendEscapedUtf8(bytes, kept, escaped);
    Check(escaped == Utf16ToUtf8(EscapeText(Utf8ToUtf16(bytes), kept)),
          "AppendEscapedUtf8 == UTF-8 of EscapeText of the decoded bytes");
  } else {
    CheckEscape(text, kEscapeKeptSet);
  }
  return 0;
}
