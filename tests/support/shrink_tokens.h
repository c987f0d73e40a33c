// Shrinking for seeded random differential tests built from tokens.
#pragma once

#include <cstddef>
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

}  // namespace quorvane
