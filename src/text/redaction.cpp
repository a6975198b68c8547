/*
 * Implements Redaction: offsetOf finds a piece by pointer within the covered text, hides compares
 * that offset with the hidden length, and show and visibleRest build on hides.
 */
#include "text/redaction.hpp"

#include <algorithm>
#include <functional>

namespace tabulon {

Redaction::Redaction(std::string_view whole, std::size_t hidden)
    : whole_(whole), hidden_(std::min(hidden, whole.size())) {}

std::size_t Redaction::offsetOf(std::string_view piece) const {
  // std::less gives a total order over pointers into different objects.
  const std::less<const char*> before;
  const char* begin = whole_.data();
  const char* end = begin + whole_.size();
  // A start equal to end is allowed, so an empty piece at the very end still gets an offset.
  if (before(piece.data(), begin) || before(end, piece.data())) return std::string_view::npos;
  const auto offset = static_cast<std::size_t>(piece.data() - begin);
  // offset is at most whole_.size() here, so the subtraction cannot wrap.
  if (piece.size() > whole_.size() - offset) return std::string_view::npos;
  return offset;
}

bool Redaction::hides(std::string_view piece) const {
  if (hidden_ == 0 || piece.empty()) return false;
  const std::size_t offset = offsetOf(piece);
  return offset == std::string_view::npos || offset < hidden_;
}

std::string_view Redaction::visibleRest(std::string_view piece) const {
  if (!hides(piece)) return piece;
  const std::size_t offset = offsetOf(piece);
  if (offset == std::string_view::npos) return {};
  // Example: with hidden_ 5, a piece at offset 3 of length 6 skips 2 bytes and keeps 4; a piece
  // wholly inside the hidden part keeps none.
  const std::size_t skip = std::min(hidden_ - offset, piece.size());
  return piece.substr(skip);
}

std::string Redaction::show(std::string_view piece) const {
  if (!hides(piece)) return std::string(piece);
  std::string shown(kHiddenText);
  shown += visibleRest(piece);
  return shown;
}

}  // namespace tabulon
