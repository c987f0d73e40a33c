// Seeded random texts across the 16 K pieces in which the pages walk a
// large input, for tests that a route by pieces gives the whole input's
// result.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <utility>

#include "quorvane/codepage.h"
#include "quorvane/utf8.h"

namespace quorvane {

// Runs `differs(text, cp)` ("" when the pieces give the whole input's
// result, else what differs) on 60 texts of 16 to 48 K units drawn from
// `units`, each in a code page drawn from `pages`. Every other text has
// surrogate halves a few units either side of the first piece's edge, and
// now and then a U+0000. QUORVANE_SEED repeats a run; a failure is shrunk to
// a short text and reported with its seed and code page.
template <class Differs>
void ExpectPiecesAsTheWhole(std::span<const CodePage> pages,
                            std::span<const std::u16string> units,
                            Differs differs) {
  constexpr std::size_t kPiece = 16 * 1024;
  const char* seed_text = std::getenv("QUORVANE_SEED");
  const unsigned seed =
      seed_text != nullptr ? static_cast<unsigned>(std::atoi(seed_text)) : 7;
  std::mt19937 random(seed);
  for (int round = 0; round < 60; ++round) {
    const CodePage cp = pages[random() % pages.size()];
    const std::size_t length = kPiece * (1 + random() % 3) - 8 + random() % 16;
    std::u16string in;
    while (in.size() < length) in += units[random() % units.size()];
    if (round % 2 == 0) {
      for (std::size_t at = kPiece - 3; at < kPiece + 3; ++at) {
        in[at] = static_cast<char16_t>(random() % 2 == 0
                                           ? 0xD800 + random() % 0x400
                                           : 0xDC00 + random() % 0x400);
      }
    }
    // A U+0000 ends the bytes.
    if (round % 10 == 9) in[random() % in.size()] = u'\0';
    std::string why = differs(in, cp);
    if (why.empty()) continue;
    // Halves, then quarters and so on, dropped while it still fails.
    for (std::size_t chunk = in.size() / 2; chunk > 0; chunk /= 2) {
      for (std::size_t at = 0; at + chunk <= in.size();) {
        std::u16string shorter = in;
        shorter.erase(at, chunk);
        if (std::string still = differs(shorter, cp); !still.empty()) {
          in = std::move(shorter);
          why = std::move(still);
        } else {
          at += chunk;
        }
      }
    }
    ADD_FAILURE() << "seed " << seed << " (QUORVANE_SEED), code page " << cp
                  << ", \"" << Utf16ToUtf8(in) << "\": " << why;
    return;
  }
}

}  // namespace quorvane
