/*
 * Keeps each file's record (key, struct name, table, live flag) back to back in string chunks,
 * addressed by a 32-bit Id of chunk and offset. Two open-addressing indexes, one hashed by struct
 * name and one by file key, hold Id + 1 per slot. add marks the key's earlier live record
 * forgotten, appends the new one and inserts it into both indexes. Lookups probe from the hash up
 * to the first empty slot, skipping records that are no longer live.
 */
#include "run/package_files.hpp"

#include <algorithm>
#include <cstring>
#include <functional>

namespace tabulon {
namespace {

// A record: [file key: 8][struct length: 4][table length: 4][live: 1], then
// the struct name and the table name.
constexpr std::size_t kHeaderBytes = 17;
// The live flag follows the 8-byte key and the two 4-byte lengths.
constexpr std::size_t kLiveByte = 16;

std::uint64_t hashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }

template <typename T>
T load(const char* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <typename T>
void store(char* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

}  // namespace

PackageFiles::Record PackageFiles::record(Id id) const {
  // For example, Id 0x00030010 is chunk 3, offset 16.
  const char* at = chunks_[id >> 16].data() + (id & 0xffff);
  const auto struct_size = load<std::uint32_t>(at + 8);
  const auto table_size = load<std::uint32_t>(at + 12);
  const char* text = at + kHeaderBytes;
  return Record{.file_key = load<std::uint64_t>(at),
                .live = at[kLiveByte] != 0,
                .struct_name = {text, struct_size},
                .table = {text + struct_size, table_size}};
}

// Clears the flag in place; the record stays in both indexes, so probes still pass over it.
void PackageFiles::markForgotten(Id id) { chunks_[id >> 16][(id & 0xffff) + kLiveByte] = 0; }

PackageFiles::Id PackageFiles::append(std::uint64_t file_key, std::string_view struct_name,
                                      std::string_view table) {
  const std::size_t size = kHeaderBytes + struct_name.size() + table.size();
  // A record larger than a chunk gets a chunk of its own, at offset 0.
  if (chunks_.empty() || chunks_.back().size() + size > kChunkBytes) {
    // Reserving at least the record's size and only appending while the total fits means the chunk
    // never reallocates, so views returned into it stay valid.
    chunks_.emplace_back().reserve(std::max(size, kChunkBytes));
  }
  std::string& chunk = chunks_.back();
  // The offset fits in 16 bits: a record is appended only while the chunk stays within 65536
  // bytes, and a larger one starts its own chunk at 0.
  const auto id = static_cast<Id>(((chunks_.size() - 1) << 16) | chunk.size());
  char header[kHeaderBytes];
  store(header, file_key);
  store(header + 8, static_cast<std::uint32_t>(struct_name.size()));
  store(header + 12, static_cast<std::uint32_t>(table.size()));
  header[kLiveByte] = 1;
  chunk.append(header, kHeaderBytes).append(struct_name).append(table);
  return id;
}

std::optional<std::string_view> PackageFiles::tableDeclaring(std::string_view struct_name,
                                                             std::uint64_t file_key) const {
  return tableDeclaring(struct_name, file_key, [](std::string_view) { return true; });
}

std::optional<std::string_view> PackageFiles::tableDeclaring(
    std::string_view struct_name, std::uint64_t file_key,
    const std::function<bool(std::string_view table)>& counts) const {
  if (by_struct_.empty()) return std::nullopt;
  const std::size_t mask = by_struct_.size() - 1;
  // The loop ends because the index is never more than three quarters full, and the mask works
  // because its size is 64 doubled.
  for (std::size_t i = hashOf(struct_name) & mask; by_struct_[i] != 0; i = (i + 1) & mask) {
    const Record r = record(by_struct_[i] - 1);
    // A file never counts as declaring its own struct.
    if (r.live && r.struct_name == struct_name && r.file_key != file_key && counts(r.table)) {
      return r.table;
    }
  }
  return std::nullopt;
}

std::optional<PackageFiles::Id> PackageFiles::liveFile(std::uint64_t file_key) const {
  if (by_file_.empty()) return std::nullopt;
  const std::size_t mask = by_file_.size() - 1;
  for (std::size_t i = file_key & mask; by_file_[i] != 0; i = (i + 1) & mask) {
    const Record r = record(by_file_[i] - 1);
    if (r.live && r.file_key == file_key) return by_file_[i] - 1;
  }
  return std::nullopt;
}

std::optional<std::string_view> PackageFiles::tableWriting(std::uint64_t file_key) const {
  if (const auto id = liveFile(file_key)) return record(*id).table;
  return std::nullopt;
}

void PackageFiles::insert(Index& index, Id id, std::uint64_t hash, bool by_struct) {
  const auto place = [](Index& into, Id slot_value, std::uint64_t key_hash) {
    const std::size_t mask = into.size() - 1;
    std::size_t i = key_hash & mask;
    while (into[i] != 0) i = (i + 1) & mask;
    into[i] = slot_value;
  };
  // At most three quarters full, so that probing stays short.
  if (4 * (records_ + 1) > 3 * index.size()) {
    Index grown(std::max<std::size_t>(64, 2 * index.size()), 0);
    for (const Id slot : index) {
      if (slot == 0) continue;
      const Record r = record(slot - 1);
      // Slots hold only Ids, so each key is recomputed from its record.
      place(grown, slot, by_struct ? hashOf(r.struct_name) : r.file_key);
    }
    index.swap(grown);
  }
  place(index, id + 1, hash);
}

void PackageFiles::add(std::uint64_t file_key, std::string_view struct_name,
                       std::string_view table) {
  if (full()) return;
  // The earlier record is forgotten before appending, so liveFile finds only the earlier one.
  if (const auto replaced = liveFile(file_key)) markForgotten(*replaced);
  const Id id = append(file_key, struct_name, table);
  insert(by_struct_, id, hashOf(struct_name), true);
  insert(by_file_, id, file_key, false);
  ++records_;
}

}  // namespace tabulon
