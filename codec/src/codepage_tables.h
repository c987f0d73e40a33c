// Per-code-page tables built from ICU: what each character, byte and byte
// pair converts to, and which characters the code page lacks.
#ifndef QUORVANE_CODEC_CODEPAGE_TABLES_H
#define QUORVANE_CODEC_CODEPAGE_TABLES_H

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "codepage_info.h"

namespace quorvane::internal {

// Where a table below holds this, the converter itself must be asked: what
// it gives there depends on what follows, or does not fit an entry.
inline constexpr std::uint16_t kAskIcu = 0xFFFF;

// A lead byte and a byte that does not make a character with it: the lead
// byte alone is U+FFFD, and the byte after it starts the next character
// (ASCII is itself). So no byte is lost to a lead byte before it.
inline constexpr char16_t kLeadAlone = 0xFFFE;

// What a code page's converter gives, character by character, so the
// conversions look characters up instead of calling ICU for each. Found once
// by converting every character (and every byte and byte pair) alone with
// the converter the conversions used to call for everything; an entry is
// kept only where ICU finished that character on its own, holding nothing
// back for what follows, so the tables give exactly what ICU gives. Where an
// entry is kAskIcu, ICU converts the rest of the stretch from there.
struct Tables {
  const CodePageInfo* info = nullptr;
  std::size_t max_bytes = 1;  // most bytes a character becomes
  // For each BMP unit from 0x80 on but the surrogates: its byte b, or its
  // two bytes as (b1 << 8) | b2 (b1 is never 0).
  std::array<std::uint16_t, 0x10000> to_bytes;
  // Characters beyond the BMP the code page may map, sorted (none so far);
  // the others become one '?'. With ask_astral, ICU is asked for them all.
  std::vector<char32_t> astral;
  bool ask_astral = false;
  // For each byte from 0x80 on that is not a lead byte: its unit.
  std::array<char16_t, 0x100> to_unit;
  // Double-byte code pages only: for a lead byte and the byte after it,
  // at (lead << 8) | next, their unit, or kLeadAlone where the code page
  // does not define the pair.
  std::unique_ptr<std::array<char16_t, 0x10000>> pair_to_unit;
  // The BMP characters the code page lacks, where ICU writes '?' in their
  // place (surrogates are not set), and the characters of `astral` it maps.
  std::bitset<0x10000> lacks;
  std::vector<char32_t> astral_mapped;
  // Double-byte code pages, for the streams' way back to UTF-8 only: each
  // pair's unit as UTF-8, its bytes from the lowest, their count in the
  // top byte; 0 where pair_to_unit has no unit or a surrogate. Built on
  // first use by PairUtf8 (0.1 ms), so the window never builds it.
  mutable std::once_flag pair_utf8_once;
  mutable std::unique_ptr<std::array<std::uint32_t, 0x10000>> pair_utf8;

  // pair_utf8, built if it is not yet (thread-safe). Double-byte code
  // pages only.
  const std::array<std::uint32_t, 0x10000>& PairUtf8() const;

  bool AsksForAstral(char32_t s) const {
    return ask_astral || std::binary_search(astral.begin(), astral.end(), s);
  }
  bool MapsAstral(char32_t s) const {
    return std::binary_search(astral_mapped.begin(), astral_mapped.end(), s);
  }
};

// The tables of `cp`, built on first use (a few milliseconds; thread-safe).
// Throws std::invalid_argument for a code page not in kCodePages or one ICU
// cannot open.
[[nodiscard]] const Tables& RequireTables(CodePage cp);

}  // namespace quorvane::internal

#endif
