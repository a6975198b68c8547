#include "config/read_file.hpp"

#include <cerrno>

#include "output/path_error.hpp"
#include "output/regular_file.hpp"

namespace tabulon {

Result<std::string> readWholeFile(const std::string& path, std::size_t max_bytes) {
  auto bytes = readFileHead(path, max_bytes + 1);
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) return std::unexpected(pathError("open", path, ENOENT));
  if ((*bytes)->size() > max_bytes) return std::unexpected(pathError("read", path, EFBIG));
  return std::move(**bytes);
}

}  // namespace tabulon
