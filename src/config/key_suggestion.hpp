// Suggestions for a configuration key that matches no known key.
#ifndef TABULON_CONFIG_KEY_SUGGESTION_HPP_
#define TABULON_CONFIG_KEY_SUGGESTION_HPP_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace tabulon {

// The number of single-byte edits (insert, delete, replace, swap of two
// neighbours) that turn `a` into `b`, ASCII letters compared without case.
std::size_t editDistance(std::string_view a, std::string_view b);

// The key of `known` closest to `key`, when it is close enough to be a
// likely typing mistake (up to one edit per three letters of the known key,
// at least one); the first of equally close keys; empty otherwise.
std::string closestKey(std::span<const std::string_view> known, std::string_view key);

}  // namespace tabulon

#endif  // TABULON_CONFIG_KEY_SUGGESTION_HPP_
