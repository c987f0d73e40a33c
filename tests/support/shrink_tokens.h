// Shrinking for seeded random differential tests built from tokens.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane {

// The tokens one after another.
inline std::string JoinTokens(const std::vector<std::string_view>& tokens) {
  std::string joined;
  for (std::string_view token : tokens) joined += token;
  return joined;
}

// What `difference` reports for the joined tokens (empty: no difference),
// after dropping every token whose loss keeps a difference, so that a
// failure reads as a small reproducer. `tokens` is left shrunk.
template <class Difference>
[[nodiscard]] std::string ShrunkDifference(
    std::vector<std::string_view>& tokens, Difference difference) {
  std::string found = difference(JoinTokens(tokens));
  if (found.empty()) return found;
  for (std::size_t k = 0; k < tokens.size();) {
    std::vector<std::string_view> fewer = tokens;
    fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(k));
    std::string shorter = difference(JoinTokens(fewer));
    if (shorter.empty()) {
      ++k;
    } else {
      tokens = std::move(fewer);
      found = std::move(shorter);
    }
  }
  return found;
}

// Runs `rounds` random lists of up to `most` tokens, each token picked by
// `pick(random)` from a generator seeded with `seed`, through `difference`;
// the first that differs, shrunk, reads "round N, shrunk: ...". Empty when
// none differs.
template <class Pick, class Difference>
[[nodiscard]] std::string FirstShrunkDifference(unsigned seed, int rounds,
                                                int most, Pick pick,
                                                Difference difference) {
  std::mt19937 random(seed);
  for (int round = 0; round < rounds; ++round) {
    std::vector<std::string_view> picked;
    for (int k = std::uniform_int_distribution<int>(0, most)(random); k > 0;
         --k) {
      picked.push_back(pick(random));
    }
    std::string found = ShrunkDifference(picked, difference);
    if (!found.empty()) {
      return "round " + std::to_string(round) + ", shrunk: " + found;
    }
  }
  return {};
}

}  // namespace quorvane
