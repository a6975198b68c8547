#include "link/link_params.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#include "link/duration.hpp"
#include "link/link_messages.hpp"
#include "link/time_zone.hpp"
#include "text/integer.hpp"
#include "text/percent.hpp"
#include "text/unicode.hpp"

namespace tabulon {
namespace {

struct BoolParam {
  std::string_view key;
  bool LinkSettings::*member;
};

constexpr BoolParam kBoolParams[] = {
    {"allowAllFiles", &LinkSettings::allowAllFiles},
    {"allowCleartextPasswords", &LinkSettings::allowCleartextPasswords},
    {"allowFallbackToPlaintext", &LinkSettings::allowFallbackToPlaintext},
    {"allowNativePasswords", &LinkSettings::allowNativePasswords},
    {"allowOldPasswords", &LinkSettings::allowOldPasswords},
    {"checkConnLiveness", &LinkSettings::checkConnLiveness},
    {"clientFoundRows", &LinkSettings::clientFoundRows},
    {"columnsWithAlias", &LinkSettings::columnsWithAlias},
    {"compress", &LinkSettings::compress},
    {"interpolateParams", &LinkSettings::interpolateParams},
    {"multiStatements", &LinkSettings::multiStatements},
    {"parseTime", &LinkSettings::parseTime},
    {"rejectReadOnly", &LinkSettings::rejectReadOnly},
};

struct DurationParam {
  std::string_view key;
  Duration LinkSettings::*member;
};

// timeTruncate is absent: its error is wrapped differently.
constexpr DurationParam kDurationParams[] = {
    {"readTimeout", &LinkSettings::readTimeout},
    {"timeout", &LinkSettings::timeout},
    {"writeTimeout", &LinkSettings::writeTimeout},
};

namespace msg = link_messages;

// Percent-decodes a value in query form; a bad escape fails with `context`
// before the escape's message.
Result<std::string> decodeValue(std::string_view value, std::string_view context,
                                const Redaction& shown) {
  auto decoded = percentDecode(value, PercentForm::kQuery, shown);
  if (!decoded) return fail(std::string(context) + decoded.error().message);
  return decoded;
}

Result<std::string> tlsText(std::string_view value, const Redaction& shown) {
  if (const auto as_bool = parseLinkBool(value)) return *as_bool ? "true" : "false";
  std::string lower = lowerCaseText(value);
  if (lower == "skip-verify" || lower == "preferred") return lower;
  return decodeValue(value, msg::kBadTlsName, shown);
}

std::vector<std::string> splitAtCommas(std::string_view value) {
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t comma = value.find(',', start);
    parts.emplace_back(value.substr(start, comma - start));
    if (comma == std::string_view::npos) return parts;
    start = comma + 1;
  }
}

// Applies a parameter of kBoolParams or kDurationParams; std::nullopt for
// any other key.
std::optional<Result<void>> applyTableParam(std::string_view key, std::string_view value,
                                            LinkSettings& settings, const Redaction& shown) {
  for (const BoolParam& param : kBoolParams) {
    if (key != param.key) continue;
    const auto parsed = parseLinkBool(value, shown);
    if (!parsed) return Result<void>(std::unexpected(parsed.error()));
    settings.*param.member = *parsed;
    return Result<void>{};
  }
  for (const DurationParam& param : kDurationParams) {
    if (key != param.key) continue;
    const auto parsed = parseDuration(value, shown);
    if (!parsed) return Result<void>(std::unexpected(parsed.error()));
    settings.*param.member = *parsed;
    return Result<void>{};
  }
  return std::nullopt;
}

Result<void> applyParam(std::string_view key, std::string_view value, LinkSettings& settings,
                        ParamTexts& texts, const Redaction& shown) {
  if (auto applied = applyTableParam(key, value, settings, shown)) return *applied;
  if (key == "timeTruncate") {
    const auto parsed = parseDuration(value, shown);
    if (!parsed) {
      return fail(std::string(msg::kTimeTruncate) + shown.show(value) +
                  std::string(msg::kTimeTruncateError) + parsed.error().message);
    }
    settings.timeTruncate = *parsed;
  } else if (key == "charset") {
    settings.charset = splitAtCommas(value);
  } else if (key == "collation") {
    settings.collation = std::string(value);
    texts.collation_raw = value;
  } else if (key == "connectionAttributes") {
    auto decoded = decodeValue(value, msg::kBadAttributes, shown);
    if (!decoded) return std::unexpected(decoded.error());
    settings.connectionAttributes = std::move(*decoded);
  } else if (key == "loc") {
    auto decoded = decodeValue(value, "", shown);
    if (!decoded) return std::unexpected(decoded.error());
    if (auto zone = checkTimeZone(*decoded, showDecoded(value, *decoded, shown)); !zone) {
      return zone;
    }
    settings.loc = std::move(*decoded);
  } else if (key == "maxAllowedPacket") {
    const auto parsed = parseInt64(value, shown.show(value));
    if (!parsed) return std::unexpected(parsed.error());
    settings.maxAllowedPacket = *parsed;
  } else if (key == "serverPubKey") {
    auto decoded = decodeValue(value, msg::kBadPubKeyName, shown);
    if (!decoded) return std::unexpected(decoded.error());
    settings.serverPubKey = std::move(*decoded);
    texts.pub_key_raw = value;
  } else if (key == "strict") {
    return fail(std::string(msg::kStrictRemoved));
  } else if (key == "tls") {
    auto text = tlsText(value, shown);
    if (!text) return std::unexpected(text.error());
    texts.tls = std::move(*text);
    texts.tls_raw = value;
  } else {
    auto decoded = decodeValue(value, "", shown);
    if (!decoded) return std::unexpected(decoded.error());
    settings.SessionSettings.insert_or_assign(std::string(key), std::move(*decoded));
  }
  return {};
}

}  // namespace

Result<bool> parseLinkBool(std::string_view value, const Redaction& shown) {
  if (value == "1" || value == "true" || value == "TRUE" || value == "True") return true;
  if (value == "0" || value == "false" || value == "FALSE" || value == "False") return false;
  return fail(std::string(msg::kInvalidBool) + shown.show(value));
}

std::string showDecoded(std::string_view raw, const std::string& decoded, const Redaction& shown) {
  if (!shown.hides(raw)) return decoded;
  // The rest starts at the hidden part's end, which no escape spans when
  // the whole value decoded.
  const auto rest = percentDecode(shown.visibleRest(raw), PercentForm::kQuery);
  return std::string(kHiddenText) + (rest ? *rest : "");
}

Result<void> applyLinkParams(std::string_view list, LinkSettings& settings, ParamTexts& texts,
                             const Redaction& shown) {
  for (std::size_t start = 0;;) {
    const std::size_t amp = list.find('&', start);
    const std::string_view piece = list.substr(start, amp - start);
    if (const std::size_t eq = piece.find('='); eq != std::string_view::npos) {
      auto applied = applyParam(piece.substr(0, eq), piece.substr(eq + 1), settings, texts, shown);
      if (!applied) return applied;
    }
    if (amp == std::string_view::npos) return {};
    start = amp + 1;
  }
}

}  // namespace tabulon
