/*
 * Resolves what each database entry takes from the document-wide settings and loads the
 * configuration file. entryStyle and entryTeamOptions let a value the entry gives override the
 * document's, and loadConfig reads the file under a size cap, decodes it, and wraps either failure
 * into a ConfigFailure whose cause names the file.
 */
#include "config/config.hpp"

#include "config/read_file.hpp"

namespace tabulon {
namespace {

// Far above any real configuration, and small enough to read at once.
constexpr std::size_t kMaxConfigBytes = 4 << 20;

}  // namespace

std::string_view entryStyle(const ListItem& item, const Config& config) {
  return item.Style.empty() ? config.Style : item.Style;
}

std::vector<std::string_view> givenTeamKeys(const TeamKeys& keys) {
  std::vector<std::string_view> given;
  if (keys.Handles) given.emplace_back("handles");
  if (keys.JsonTags) given.emplace_back("json_tags");
  if (keys.Types) given.emplace_back("types");
  if (keys.StructNames) given.emplace_back("struct_names");
  if (keys.Renames) given.emplace_back("rename");
  if (keys.Exclude) given.emplace_back("exclude");
  if (keys.Relations) given.emplace_back("relations");
  return given;
}

TeamOptions entryTeamOptions(const ListItem& item, const Config& config) {
  TeamOptions options;
  // The document's keys are applied first and the entry's second, so a key the entry gives
  // replaces the document's whole value; a key given by neither keeps TeamOptions' default.
  for (const TeamKeys* keys : {&config.Team, &item.Team}) {
    if (keys->Handles) options.Handles = *keys->Handles;
    if (keys->JsonTags) options.JsonTags = *keys->JsonTags;
    if (keys->Types) options.Types = *keys->Types;
    if (keys->StructNames) options.StructNames = *keys->StructNames;
    if (keys->Renames) options.Renames = *keys->Renames;
    if (keys->Exclude) options.Exclude = *keys->Exclude;
    if (keys->Relations) options.Relations = *keys->Relations;
  }
  return options;
}

std::expected<Config, ConfigFailure> loadConfig(const char* path,
                                                std::vector<UnknownKey>* unknown_keys) {
  std::string_view name = path;
  // Only one leading "./" is removed; a path of exactly "./" leaves the name empty, so the path as
  // given is opened instead.
  if (name.starts_with("./")) name.remove_prefix(2);
  // The same file, so that messages name it as the user knows it.
  auto bytes = readWholeFile(name.empty() ? std::string(path) : std::string(name), kMaxConfigBytes);
  if (!bytes) {
    // The read error's message already names the file, so it becomes the cause unchanged.
    return std::unexpected(ConfigFailure{"read config file error", bytes.error().message});
  }
  auto config = decodeConfig(*bytes, unknown_keys);
  if (!config) {
    // A place "line:column" follows the name directly, like a compiler's.
    const Error& error = config.error();
    return std::unexpected(
        ConfigFailure{"unmarshal config file error",
                      std::string(name) + (error.place ? ":" : ": ") + placedMessage(error)});
  }
  return std::move(*config);
}

}  // namespace tabulon
