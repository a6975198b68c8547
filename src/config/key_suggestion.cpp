/*
 * Suggests a known key for a mistyped one. editDistance computes a case-insensitive
 * optimal-string-alignment distance, and closestKey keeps the nearest known key within a tolerance
 * scaled to that key's length.
 */
#include "config/key_suggestion.hpp"

#include <algorithm>
#include <vector>

namespace tabulon {

std::size_t editDistance(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  // d[i][j] holds the distance between the first i bytes of a and the first j bytes of b. Row and
  // column zero count pure deletions and insertions.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // This counts a swap of neighbours as one edit, so "ab" to "ba" costs 1 rather than 2.
      if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) &&
          lower(a[i - 2]) == lower(b[j - 1])) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

std::string closestKey(std::span<const std::string_view> known, std::string_view key) {
  // Very long keys are no typing mistakes, and the table grows with them.
  if (key.size() > 64) return "";
  std::string best;
  std::size_t best_distance = 0;
  for (const std::string_view candidate : known) {
    const std::size_t distance = editDistance(key, candidate);
    // For example, "output_dir" (10 bytes) tolerates 3 edits, while a key of 5 bytes or fewer
    // tolerates just 1.
    if (distance > std::max<std::size_t>(1, candidate.size() / 3)) continue;
    // The strict comparison keeps the earliest of equally close candidates.
    if (best.empty() || distance < best_distance) {
      best = candidate;
      best_distance = distance;
    }
  }
  return best;
}

}  // namespace tabulon
