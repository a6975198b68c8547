// Decoding of the configuration document.
//
// The JSON syntax is checked by nlohmann/json's SAX parser, which is
// iterative, so deeply nested values cannot exhaust the stack. The handler
// below maps the parser's events onto Config as they arrive. It keeps no
// recursion either: the shape it fills is at most four levels deep
// (document, db_list, entry, table), and values it does not want are
// skipped with a depth counter.
#include <unicode/uchar.h>

#include <cstddef>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "run/config.hpp"
#include "text/json_repair.hpp"
#include "text/utf8.hpp"

namespace tabulon {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

enum class Field { kNone, kDbList, kOutputDir, kModuleName, kPkg, kLink, kDbName, kTable, kConst };

struct FieldKey {
  std::string_view key;
  Field field;
};

constexpr FieldKey kConfigFields[] = {
    {"db_list", Field::kDbList},
    {"output_dir", Field::kOutputDir},
    {"module_name", Field::kModuleName},
};

constexpr FieldKey kItemFields[] = {
    {"pkg", Field::kPkg},     {"link", Field::kLink},   {"db_name", Field::kDbName},
    {"table", Field::kTable}, {"const", Field::kConst},
};

// The field's own JSON key in double quotes, for messages.
std::string quotedKey(Field field) {
  std::string_view key;
  for (const auto& f : kConfigFields) {
    if (f.field == field) key = f.key;
  }
  for (const auto& f : kItemFields) {
    if (f.field == field) key = f.key;
  }
  std::string quoted = "\"";
  quoted += key;
  quoted += '"';
  return quoted;
}

// Simple case folding, code point by code point. Keys reach here as
// well-formed UTF-8 (the parser decoded them from repaired text).
std::u32string foldCase(std::string_view text) {
  std::u32string folded;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto c = static_cast<UChar32>(decodeUtf8(text, pos));
    folded += static_cast<char32_t>(u_foldCase(c, U_FOLD_CASE_DEFAULT));
  }
  return folded;
}

// An exact match wins over a match without regard to case, so a key equal
// to a field's key byte for byte can never be taken by another field.
Field selectField(std::span<const FieldKey> fields, std::string_view key) {
  for (const auto& f : fields) {
    if (f.key == key) return f.field;
  }
  const std::u32string folded = foldCase(key);
  for (const auto& f : fields) {
    if (foldCase(f.key) == folded) return f.field;
  }
  return Field::kNone;
}

enum class Kind { kNull, kBoolean, kNumber, kText, kObject, kArray };

std::string_view kindName(Kind kind) {
  switch (kind) {
    case Kind::kNull:
      return "null";
    case Kind::kBoolean:
      return "boolean";
    case Kind::kNumber:
      return "number";
    case Kind::kText:
      return "text";
    case Kind::kObject:
      return "object";
    case Kind::kArray:
      return "array";
  }
  return "value";
}

// The structure the handler is currently inside. Arrays count the elements
// seen so far, so that the array's end can cut the list to that length.
enum class Frame { kConfig, kDbList, kItem, kTable };
struct Level {
  Frame frame;
  std::size_t count = 0;
};

class ConfigHandler final : public Json::json_sax_t {
 public:
  bool null() override { return value(Kind::kNull, nullptr); }
  bool boolean(bool) override { return value(Kind::kBoolean, nullptr); }
  bool number_integer(number_integer_t) override { return value(Kind::kNumber, nullptr); }
  bool number_unsigned(number_unsigned_t) override { return value(Kind::kNumber, nullptr); }
  bool number_float(number_float_t, const string_t&) override {
    return value(Kind::kNumber, nullptr);
  }
  bool string(string_t& text) override { return value(Kind::kText, &text); }
  bool binary(binary_t&) override { return failWith("binary value in a JSON text"); }
  bool start_object(std::size_t) override { return value(Kind::kObject, nullptr); }
  bool start_array(std::size_t) override { return value(Kind::kArray, nullptr); }
  bool end_object() override { return end(); }
  bool end_array() override { return end(); }

  bool key(string_t& key) override {
    if (skip_depth_ > 0) return true;
    const bool in_config = levels_.back().frame == Frame::kConfig;
    pending_ = in_config ? selectField(kConfigFields, key) : selectField(kItemFields, key);
    return true;
  }

  // Positions count bytes of the text after the string repairs, where a
  // replaced byte has become three.
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception&) override {
    return failWith("syntax error at byte " + std::to_string(position));
  }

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

  bool wrongKind(Kind kind, std::string_view target) {
    return failWith("cannot decode " + std::string(kindName(kind)) + " into " +
                    std::string(target));
  }

  static bool isContainer(Kind kind) { return kind == Kind::kObject || kind == Kind::kArray; }

  // The entry being filled; only valid while inside a db_list element.
  ListItem& currentItem() { return config_.DbLisit[levels_[1].count - 1]; }

  bool value(Kind kind, string_t* text) {
    if (skip_depth_ > 0) {
      if (isContainer(kind)) ++skip_depth_;
      return true;
    }
    if (levels_.empty()) {
      if (kind == Kind::kObject) levels_.push_back({Frame::kConfig});
      if (kind == Kind::kObject || kind == Kind::kNull) return true;
      return wrongKind(kind, "the configuration (object)");
    }
    switch (levels_.back().frame) {
      case Frame::kConfig:
      case Frame::kItem:
        return memberValue(kind, text);
      case Frame::kDbList:
        return dbListElement(kind);
      case Frame::kTable:
        return tableElement(kind, text);
    }
    return true;
  }

  bool memberValue(Kind kind, string_t* text) {
    const Field field = pending_;
    pending_ = Field::kNone;
    switch (field) {
      case Field::kNone:
        if (isContainer(kind)) skip_depth_ = 1;
        return true;
      case Field::kDbList:
      case Field::kTable:
        if (kind == Kind::kNull) {
          if (field == Field::kDbList) {
            config_.DbLisit.clear();
          } else {
            currentItem().Table.clear();
          }
          return true;
        }
        if (kind != Kind::kArray) return wrongKind(kind, quotedKey(field) + " (list)");
        levels_.push_back({field == Field::kDbList ? Frame::kDbList : Frame::kTable});
        return true;
      default:
        break;
    }
    if (kind == Kind::kNull) return true;
    if (kind != Kind::kText) return wrongKind(kind, quotedKey(field) + " (text)");
    *textField(field) = std::move(*text);
    return true;
  }

  std::string* textField(Field field) {
    switch (field) {
      case Field::kOutputDir:
        return &config_.OutputDir;
      case Field::kModuleName:
        return &config_.ModuleName;
      case Field::kPkg:
        return &currentItem().Pkg;
      case Field::kLink:
        return &currentItem().Link;
      case Field::kDbName:
        return &currentItem().DBName;
      default:
        return &currentItem().Const;
    }
  }

  // An element of a repeated list lands on the element an earlier
  // occurrence left at the same position, if any.
  bool dbListElement(Kind kind) {
    if (kind != Kind::kNull && kind != Kind::kObject) {
      return wrongKind(kind, "an element of \"db_list\" (object)");
    }
    const std::size_t index = levels_.back().count++;
    if (index == config_.DbLisit.size()) config_.DbLisit.emplace_back();
    if (kind == Kind::kObject) levels_.push_back({Frame::kItem});
    return true;
  }

  bool tableElement(Kind kind, string_t* text) {
    if (kind != Kind::kNull && kind != Kind::kText) {
      return wrongKind(kind, "an element of \"table\" (text)");
    }
    auto& table = currentItem().Table;
    const std::size_t index = levels_.back().count++;
    if (index == table.size()) table.emplace_back();
    if (kind == Kind::kText) table[index] = std::move(*text);
    return true;
  }

  bool end() {
    if (skip_depth_ > 0) {
      --skip_depth_;
      return true;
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
  std::size_t skip_depth_ = 0;
  std::optional<std::string> error_;
};

}  // namespace

Result<Config> decodeConfig(std::string_view document) {
  // The parser would skip a byte-order mark silently; the document format
  // does not allow one.
  if (document.starts_with(kByteOrderMark)) return fail("byte-order mark before the value");
  // The parser takes a NUL byte for the end of the input, which would let
  // anything after it pass unseen. JSON allows a raw NUL nowhere: outside a
  // string it is no token, inside one it is a control character.
  if (const auto nul = document.find('\0'); nul != std::string_view::npos) {
    return fail("NUL byte at byte " + std::to_string(nul + 1));
  }
  // Numbers are never stored, only told apart from other kinds, so one the
  // parser cannot convert may stand in as 0.
  const std::string repaired = replaceOverflowingNumbers(repairJsonStrings(document));
  ConfigHandler handler;
  bool parsed = false;
  try {
    parsed = Json::sax_parse(repaired.begin(), repaired.end(), &handler, Json::input_format_t::json,
                             /*strict=*/true,
                             /*ignore_comments=*/false);
  } catch (const std::exception& e) {
    return fail(std::string("JSON reader failed: ") + e.what());
  }
  if (!parsed && !handler.failed()) return fail("JSON reader stopped without a reason");
  return std::move(handler).result();
}

}  // namespace tabulon
