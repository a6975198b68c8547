// Decoding of the configuration document.
//
// The JSON syntax is checked by nlohmann/json's SAX parser, which is
// iterative, so deeply nested values cannot exhaust the stack. The handler
// below maps the parser's events onto Config as they arrive. It keeps no
// recursion either: the shape it fills is at most four levels deep
// (document, db_list, entry, table), and values it does not want are
// skipped with a depth counter.
#include <algorithm>
#include <array>
#include <cstddef>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/config.hpp"
#include "config/config_keys.hpp"
#include "config/key_folding.hpp"
#include "config/key_suggestion.hpp"
#include "config/team_keys.hpp"
#include "model/model_style.hpp"
#include "text/go_quote.hpp"
#include "text/json_repair.hpp"
#include "text/json_syntax.hpp"

namespace tabulon {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

using Field = ConfigField;
using FieldKey = ConfigKey;

constexpr auto kConfigKeys = keyTexts(kDocumentKeys);
constexpr auto kItemKeys = keyTexts(kEntryKeys);

// A key as it goes into a member path: as written when it is plain text,
// in double quotes with escapes when it holds a control character, a quote,
// a dot or a bracket, so that the path stays one unambiguous line.
std::string displayKey(std::string_view key) {
  const bool plain = !key.empty() && std::ranges::none_of(key, [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F || c == '"' || c == '.' || c == '[' || c == ']' || c == ' ';
  });
  return plain ? std::string(key) : quoteText(key);
}

// An exact match wins over a match without regard to case, so a key equal
// to a field's key byte for byte can never be taken by another field.
Field selectField(std::span<const FieldKey> fields, std::string_view key) {
  for (const auto& f : fields) {
    if (f.key == key) return f.field;
  }
  const std::u32string folded = foldKeyCase(key);
  for (const auto& f : fields) {
    if (foldKeyCase(f.key) == folded) return f.field;
  }
  return Field::kNone;
}

enum class Kind { kNull, kBoolean, kNumber, kText, kObject, kArray };

std::string_view kindName(Kind kind) {
  switch (kind) {
    case Kind::kNull:
      return "null";
    case Kind::kBoolean:
      return "a boolean";
    case Kind::kNumber:
      return "a number";
    case Kind::kText:
      return "a string";
    case Kind::kObject:
      return "an object";
    case Kind::kArray:
      return "an array";
  }
  return "a value";
}

// One value event of the parser: its kind, and what it holds when that is
// text (moved out when stored) or a boolean. Numbers are only told apart
// from other kinds, never stored.
struct Value {
  Kind kind;
  std::string* text = nullptr;
  bool boolean = false;
};

// The structure the handler is currently inside. Arrays count the elements
// seen so far, so that the array's end can cut the list to that length.
// `path` names the structure for messages, with the keys as written:
// "", "db_list", "db_list[0]", "db_list[0].table".
enum class Frame { kConfig, kDbList, kItem, kTable };
struct Level {
  Frame frame;
  std::string path;
  std::size_t count = 0;
};

class ConfigHandler final : public Json::json_sax_t {
 public:
  explicit ConfigHandler(std::vector<UnknownKey>* unknown_keys) : unknown_keys_(unknown_keys) {}

  bool null() override { return value({Kind::kNull}); }
  bool boolean(bool flag) override { return value({Kind::kBoolean, nullptr, flag}); }
  bool number_integer(number_integer_t) override { return value({Kind::kNumber}); }
  bool number_unsigned(number_unsigned_t) override { return value({Kind::kNumber}); }
  bool number_float(number_float_t, const string_t&) override { return value({Kind::kNumber}); }
  bool string(string_t& text) override { return value({Kind::kText, &text}); }
  bool binary(binary_t&) override { return failWith("binary value in a JSON text"); }
  bool start_object(std::size_t) override { return value({Kind::kObject}); }
  bool start_array(std::size_t) override { return value({Kind::kArray}); }
  bool end_object() override { return end(); }
  bool end_array() override { return end(); }

  bool key(string_t& key) override {
    if (skip_depth_ > 0) return true;
    if (!capture_stack_.empty()) {
      capture_key_ = key;
      return true;
    }
    const bool in_config = levels_.back().frame == Frame::kConfig;
    const std::span<const FieldKey> fields = in_config ? std::span<const FieldKey>(kDocumentKeys)
                                                       : std::span<const FieldKey>(kEntryKeys);
    const std::span<const std::string_view> keys =
        in_config ? std::span<const std::string_view>(kConfigKeys)
                  : std::span<const std::string_view>(kItemKeys);
    pending_ = selectField(fields, key);
    pending_path_ = in_config ? displayKey(key) : levels_.back().path + "." + displayKey(key);
    if (pending_ == Field::kNone && unknown_keys_) {
      unknown_keys_->push_back({pending_path_, closestKey(keys, key)});
    }
    return true;
  }

  // Positions count bytes of the text after the repairs, where a replaced
  // byte has become three; the caller finds the place in the original.
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception&) override {
    syntax_error_ = true;
    return failWith("syntax error at byte " + std::to_string(position));
  }

  bool syntaxError() const { return syntax_error_; }

  bool failed() const { return error_.has_value(); }

  // The decoded document, or the first failure.
  Result<Config> result() && {
    if (error_) return fail(std::move(*error_));
    return std::move(config_);
  }

 private:
  bool failWith(std::string message) {
    if (!error_) error_ = std::move(message);
    return false;
  }

  // "member <path>: expected <wanted>, found <kind>".
  bool wrongKind(Kind kind, const std::string& path, std::string_view wanted) {
    std::string message = path.empty() ? "" : "member " + path + ": ";
    message += "expected ";
    message += wanted;
    message += ", found ";
    message += kindName(kind);
    return failWith(std::move(message));
  }

  static bool isContainer(Kind kind) { return kind == Kind::kObject || kind == Kind::kArray; }

  // The entry being filled; only valid while inside a db_list element.
  ListItem& currentItem() { return config_.DbLisit[levels_[1].count - 1]; }

  bool value(const Value& v) {
    const Kind kind = v.kind;
    if (skip_depth_ > 0) {
      if (isContainer(kind)) ++skip_depth_;
      return true;
    }
    if (!capture_stack_.empty()) return captureValue(v);
    if (levels_.empty()) {
      if (kind == Kind::kObject) levels_.push_back({Frame::kConfig, ""});
      if (kind == Kind::kObject || kind == Kind::kNull) return true;
      return wrongKind(kind, "", "an object or null at the top level");
    }
    switch (levels_.back().frame) {
      case Frame::kConfig:
      case Frame::kItem:
        return memberValue(v);
      case Frame::kDbList:
        return dbListElement(kind);
      case Frame::kTable:
        return tableElement(kind, v.text);
    }
    return true;
  }

  bool memberValue(const Value& v) {
    const Field field = pending_;
    pending_ = Field::kNone;
    switch (field) {
      case Field::kNone:
        if (isContainer(v.kind)) skip_depth_ = 1;
        return true;
      case Field::kDbList:
      case Field::kTable:
        return listValue(field, v.kind);
      case Field::kOutputDir:
      case Field::kModuleName:
      case Field::kStyle:
      case Field::kPkg:
      case Field::kLink:
      case Field::kLinkEnv:
      case Field::kDbName:
      case Field::kConst:
      case Field::kItemStyle:
        return textValue(field, v);
      case Field::kHandles:
      case Field::kJsonTags:
      case Field::kTypes:
      case Field::kStructNames:
      case Field::kRename:
      case Field::kExclude:
      case Field::kRelations:
        return startCapture(field, v);
    }
    return true;
  }

  // The value of an idiomatic style's key is gathered whole, to a bounded
  // depth, and then decoded by decodeTeamKey.
  static Json jsonOf(const Value& v) {
    switch (v.kind) {
      case Kind::kNull:
        return nullptr;
      case Kind::kBoolean:
        return v.boolean;
      case Kind::kNumber:
        return 0;
      case Kind::kText:
        return std::move(*v.text);
      case Kind::kObject:
        return Json::object();
      case Kind::kArray:
        return Json::array();
    }
    return nullptr;
  }

  bool startCapture(Field field, const Value& v) {
    capture_ = jsonOf(v);
    capture_field_ = field;
    capture_path_ = pending_path_;
    capture_in_item_ = levels_.back().frame == Frame::kItem;
    if (isContainer(v.kind)) {
      capture_stack_.push_back(&capture_);
      return true;
    }
    return finishCapture();
  }

  bool captureValue(const Value& v) {
    Json& parent = *capture_stack_.back();
    Json* slot = nullptr;
    if (parent.is_object()) {
      slot = &(parent[capture_key_] = jsonOf(v));
    } else {
      parent.push_back(jsonOf(v));
      slot = &parent.back();
    }
    if (!isContainer(v.kind)) return true;
    if (capture_stack_.size() >= kTeamValueDepth) {
      return failWith("member " + capture_path_ + ": nested deeper than the key takes");
    }
    capture_stack_.push_back(slot);
    return true;
  }

  bool finishCapture() {
    TeamKeys& keys = capture_in_item_ ? currentItem().Team : config_.Team;
    auto decoded = decodeTeamKey(capture_field_, capture_, capture_path_, keys);
    capture_ = nullptr;
    if (!decoded) return failWith(decoded.error().message);
    return true;
  }

  // "db_list" or "table": an array to step into, or null for an empty list.
  bool listValue(Field field, Kind kind) {
    if (kind == Kind::kNull) {
      if (field == Field::kDbList) {
        config_.DbLisit.clear();
      } else {
        currentItem().Table.clear();
      }
      return true;
    }
    if (kind != Kind::kArray) {
      return wrongKind(kind, pending_path_,
                       field == Field::kDbList ? "an array of objects" : "an array of strings");
    }
    levels_.push_back({field == Field::kDbList ? Frame::kDbList : Frame::kTable, pending_path_});
    return true;
  }

  // A member that holds text; null leaves the field as it is.
  bool textValue(Field field, const Value& v) {
    if (v.kind == Kind::kNull) return true;
    if (v.kind != Kind::kText) return wrongKind(v.kind, pending_path_, "a string");
    if ((field == Field::kStyle || field == Field::kItemStyle) &&
        (v.text->empty() || !findModelStyle(*v.text))) {
      return unknownStyle(*v.text);
    }
    storeText(field, std::move(*v.text));
    return true;
  }

  // The value of a "style" member that names no model style; the empty
  // text names none either.
  bool unknownStyle(std::string_view name) {
    std::string message =
        "member " + pending_path_ + ": " + quoteText(name) + " is not a style (accepted: ";
    const auto styles = modelStyles();
    for (std::size_t i = 0; i < styles.size(); ++i) {
      if (i > 0) message += ", ";
      message += quoteText(styles[i]->name());
    }
    return failWith(message + ")");
  }

  // Every field is listed, so that a new one cannot go unhandled unseen;
  // the fields that hold no text never reach here.
  void storeText(Field field, std::string text) {
    switch (field) {
      case Field::kOutputDir:
        config_.OutputDir = std::move(text);
        return;
      case Field::kModuleName:
        config_.ModuleName = std::move(text);
        return;
      case Field::kStyle:
        config_.Style = std::move(text);
        return;
      case Field::kItemStyle:
        currentItem().Style = std::move(text);
        return;
      case Field::kPkg:
        currentItem().Pkg = std::move(text);
        return;
      case Field::kLink:
        currentItem().Link = std::move(text);
        return;
      case Field::kLinkEnv:
        currentItem().LinkEnv = std::move(text);
        return;
      case Field::kDbName:
        currentItem().DBName = std::move(text);
        return;
      case Field::kConst:
        currentItem().Const = std::move(text);
        return;
      case Field::kNone:
      case Field::kDbList:
      case Field::kTable:
      case Field::kHandles:
      case Field::kJsonTags:
      case Field::kTypes:
      case Field::kStructNames:
      case Field::kRename:
      case Field::kExclude:
      case Field::kRelations:
        return;
    }
  }

  // An element of a repeated list lands on the element an earlier
  // occurrence left at the same position, if any.
  bool dbListElement(Kind kind) {
    const std::size_t index = levels_.back().count++;
    const std::string path = levels_.back().path + "[" + std::to_string(index) + "]";
    if (kind != Kind::kNull && kind != Kind::kObject) return wrongKind(kind, path, "an object");
    if (index == config_.DbLisit.size()) config_.DbLisit.emplace_back();
    if (kind == Kind::kObject) levels_.push_back({Frame::kItem, path});
    return true;
  }

  bool tableElement(Kind kind, string_t* text) {
    const std::size_t index = levels_.back().count++;
    if (kind != Kind::kNull && kind != Kind::kText) {
      return wrongKind(kind, levels_.back().path + "[" + std::to_string(index) + "]", "a string");
    }
    auto& table = currentItem().Table;
    if (index == table.size()) table.emplace_back();
    if (kind == Kind::kText) table[index] = std::move(*text);
    return true;
  }

  bool end() {
    if (skip_depth_ > 0) {
      --skip_depth_;
      return true;
    }
    if (!capture_stack_.empty()) {
      capture_stack_.pop_back();
      return capture_stack_.empty() ? finishCapture() : true;
    }
    const Level level = levels_.back();
    levels_.pop_back();
    // The later array sets the length of a repeated list.
    if (level.frame == Frame::kDbList) config_.DbLisit.resize(level.count);
    if (level.frame == Frame::kTable) currentItem().Table.resize(level.count);
    return true;
  }

  Config config_;
  std::vector<Level> levels_;
  Field pending_ = Field::kNone;
  std::string pending_path_;
  std::size_t skip_depth_ = 0;
  Json capture_;
  std::vector<Json*> capture_stack_;
  std::string capture_key_;
  Field capture_field_ = Field::kNone;
  std::string capture_path_;
  bool capture_in_item_ = false;
  std::optional<std::string> error_;
  bool syntax_error_ = false;
  std::vector<UnknownKey>* unknown_keys_;
};

// An entry takes its link from one place. Checked on the whole document, so
// that repeated members have been applied.
Result<void> checkLinkSources(const Config& config) {
  for (std::size_t i = 0; i < config.DbLisit.size(); ++i) {
    const ListItem& item = config.DbLisit[i];
    if (!item.LinkEnv) continue;
    const std::string path = "db_list[" + std::to_string(i) + "]";
    if (!item.Link.empty()) {
      return fail("member " + path + ": link and link_env are both given; keep one");
    }
    const std::string& name = *item.LinkEnv;
    if (name.empty() || name.find_first_of(std::string_view("=\0", 2)) != std::string::npos) {
      return fail("member " + path + ".link_env: " + quoteText(name) +
                  " is not an environment variable name");
    }
  }
  return {};
}

}  // namespace

Result<Config> decodeConfig(std::string_view document, std::vector<UnknownKey>* unknown_keys) {
  // The parser would skip a byte-order mark silently; the document format
  // does not allow one.
  if (document.starts_with(kByteOrderMark))
    return failAt(TextPlace{}, "byte-order mark before the value");
  // The parser takes a NUL byte for the end of the input, which would let
  // anything after it pass unseen. JSON allows a raw NUL nowhere: outside a
  // string it is no token, inside one it is a control character.
  if (const auto nul = document.find('\0'); nul != std::string_view::npos) {
    return failAt(placeOf(document, nul), "NUL byte");
  }
  // Numbers are never stored, only told apart from other kinds, so one the
  // parser cannot convert may stand in as 0.
  const std::string repaired = repairJson(document);
  std::vector<UnknownKey> keys;
  ConfigHandler handler(unknown_keys ? &keys : nullptr);
  bool parsed = false;
  try {
    parsed = Json::sax_parse(repaired.begin(), repaired.end(), &handler, Json::input_format_t::json,
                             /*strict=*/true,
                             /*ignore_comments=*/false);
  } catch (const std::exception& e) {
    return fail(std::string("JSON reader failed: ") + e.what());
  }
  if (!parsed && !handler.failed()) return fail("JSON reader stopped without a reason");
  if (!parsed) {
    // A syntax error anywhere is reported before a value of the wrong kind
    // that the parser met earlier: the syntax is checked first. Its place
    // is found in the original text, where the user can see it.
    if (auto syntax = findJsonSyntaxError(document)) {
      return failAt(placeOf(document, syntax->offset), std::move(syntax->message));
    }
    // The parser and the syntax walk disagree; the parser's position is in
    // the repaired text and may be off by a few bytes.
    if (handler.syntaxError()) return std::move(handler).result();
  }
  auto result = std::move(handler).result();
  if (!result) return result;
  if (auto sources = checkLinkSources(*result); !sources) return std::unexpected(sources.error());
  if (auto team = checkTeamKeysHaveTheirStyle(*result); !team) return std::unexpected(team.error());
  if (unknown_keys) *unknown_keys = std::move(keys);
  return result;
}

}  // namespace tabulon
