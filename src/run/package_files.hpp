// The model files a run has written into one Go package, kept compactly,
// since a run may write a hundred thousand of them: for each file, the table
// it was written for and the struct name that its package-level names
// derive from.
#ifndef TABULON_RUN_PACKAGE_FILES_HPP_
#define TABULON_RUN_PACKAGE_FILES_HPP_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabulon {

class PackageFiles {
 public:
  // The table of the file, other than the one keyed `file_key`, whose
  // struct is `struct_name`; empty when there is none.
  std::optional<std::string_view> tableDeclaring(std::string_view struct_name,
                                                 std::uint64_t file_key) const;

  // As above, among the files whose table `counts` accepts.
  std::optional<std::string_view> tableDeclaring(
      std::string_view struct_name, std::uint64_t file_key,
      const std::function<bool(std::string_view table)>& counts) const;

  // The table of the file keyed `file_key`; empty when there is none.
  std::optional<std::string_view> tableWriting(std::uint64_t file_key) const;

  // Records that the file keyed `file_key` was written for `table`, with
  // struct `struct_name`; a file written before under that key is
  // forgotten, for its text was replaced. Does nothing once full().
  void add(std::uint64_t file_key, std::string_view struct_name, std::string_view table);

  // Whether no more files can be recorded, their names having filled the
  // 4 GiB that records are addressed in.
  bool full() const { return chunks_.size() >= kMaxChunks; }

 private:
  // Records are stored back to back in chunks that are never reallocated,
  // so that memory grows by one chunk at a time.
  static constexpr std::size_t kChunkBytes = 1 << 16;
  static constexpr std::size_t kMaxChunks = 1 << 16;

  struct Record {
    std::uint64_t file_key;
    bool live;
    std::string_view struct_name;
    std::string_view table;
  };
  // A record's place: its chunk in the high 16 bits, its offset in the low.
  using Id = std::uint32_t;

  // Open addressing with linear probing; a slot holds a record's Id + 1, or
  // 0 when empty. Records are never removed from an index: a forgotten file
  // stays in it, marked as no longer live.
  using Index = std::vector<Id>;

  Record record(Id id) const;
  void markForgotten(Id id);
  Id append(std::uint64_t file_key, std::string_view struct_name, std::string_view table);
  // The live record keyed `file_key`, if any.
  std::optional<Id> liveFile(std::uint64_t file_key) const;
  void insert(Index& index, Id id, std::uint64_t hash, bool by_struct);

  std::vector<std::string> chunks_;
  Index by_struct_;
  Index by_file_;
  std::size_t records_ = 0;
};

}  // namespace tabulon

#endif  // TABULON_RUN_PACKAGE_FILES_HPP_
