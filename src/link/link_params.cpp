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

// timeTruncate is not here: its error is wrapped differently.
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

// The parameters with a rule of their own, one function each.
using ApplyParam = Result<void> (*)(std::string_view value, LinkSettings& settings,
                                    ParamTexts& texts, const Redaction& shown);

Result<void> applyTimeTruncate(std::string_view value, LinkSettings& settings, ParamTexts&,
                               const Redaction& shown) {
  const auto parsed = parseDuration(value, shown);
  if (!parsed) {
    return fail(std::string(msg::kTimeTruncate) + shown.show(value) +
                std::string(msg::kTimeTruncateError) + parsed.error().message);
  }
  settings.timeTruncate = *parsed;
  return {};
}

Result<void> applyCharset(std::string_view value, LinkSettings& settings, ParamTexts&,
                          const Redaction&) {
  settings.charset = splitAtCommas(value);
  return {};
}

Result<void> applyCollation(std::string_view value, LinkSettings& settings, ParamTexts& texts,
                            const Redaction&) {
  settings.collation = std::string(value);
  texts.collation_raw = value;
  return {};
}

Result<void> applyConnectionAttributes(std::string_view value, LinkSettings& settings, ParamTexts&,
                                       const Redaction& shown) {
  auto decoded = decodeValue(value, msg::kBadAttributes, shown);
  if (!decoded) return std::unexpected(decoded.error());
  settings.connectionAttributes = std::move(*decoded);
  return {};
}

Result<void> applyLoc(std::string_view value, LinkSettings& settings, ParamTexts&,
                      const Redaction& shown) {
  auto decoded = decodeValue(value, "", shown);
  if (!decoded) return std::unexpected(decoded.error());
  if (auto zone = checkTimeZone(*decoded, showDecoded(value, *decoded, shown)); !zone) {
    return zone;
  }
  settings.loc = std::move(*decoded);
  return {};
}

Result<void> applyMaxAllowedPacket(std::string_view value, LinkSettings& settings, ParamTexts&,
                                   const Redaction& shown) {
  const auto parsed = parseInt64(value, shown.show(value));
  if (!parsed) return std::unexpected(parsed.error());
  settings.maxAllowedPacket = *parsed;
  return {};
}

Result<void> applyServerPubKey(std::string_view value, LinkSettings& settings, ParamTexts& texts,
                               const Redaction& shown) {
  auto decoded = decodeValue(value, msg::kBadPubKeyName, shown);
  if (!decoded) return std::unexpected(decoded.error());
  settings.serverPubKey = std::move(*decoded);
  texts.pub_key_raw = value;
  return {};
}

// A parameter that no longer exists, refused rather than sent to the
// server as a session variable.
Result<void> refuseStrict(std::string_view, LinkSettings&, ParamTexts&, const Redaction&) {
  return fail(std::string(msg::kStrictRemoved));
}

Result<void> applyTls(std::string_view value, LinkSettings&, ParamTexts& texts,
                      const Redaction& shown) {
  auto text = tlsText(value, shown);
  if (!text) return std::unexpected(text.error());
  texts.tls = std::move(*text);
  texts.tls_raw = value;
  return {};
}

struct OwnRuleParam {
  std::string_view key;
  ApplyParam apply;
};

constexpr OwnRuleParam kOwnRuleParams[] = {
    {"charset", applyCharset},
    {"collation", applyCollation},
    {"connectionAttributes", applyConnectionAttributes},
    {"loc", applyLoc},
    {"maxAllowedPacket", applyMaxAllowedPacket},
    {"serverPubKey", applyServerPubKey},
    {"strict", refuseStrict},
    {"timeTruncate", applyTimeTruncate},
    {"tls", applyTls},
};

Result<void> applyParam(std::string_view key, std::string_view value, LinkSettings& settings,
                        ParamTexts& texts, const Redaction& shown) {
  for (const BoolParam& param : kBoolParams) {
    if (key != param.key) continue;
    const auto parsed = parseLinkBool(value, shown);
    if (!parsed) return std::unexpected(parsed.error());
    settings.*param.member = *parsed;
    return {};
  }
  for (const DurationParam& param : kDurationParams) {
    if (key != param.key) continue;
    const auto parsed = parseDuration(value, shown);
    if (!parsed) return std::unexpected(parsed.error());
    settings.*param.member = *parsed;
    return {};
  }
  for (const OwnRuleParam& param : kOwnRuleParams) {
    if (key == param.key) return param.apply(value, settings, texts, shown);
  }
  // Any other key is a session variable of the server.
  auto decoded = decodeValue(value, "", shown);
  if (!decoded) return std::unexpected(decoded.error());
  settings.SessionSettings.insert_or_assign(std::string(key), std::move(*decoded));
  return {};
}

}  // namespace

std::vector<std::string_view> linkParameterNames() {
  std::vector<std::string_view> names;
  for (const BoolParam& param : kBoolParams) names.push_back(param.key);
  for (const DurationParam& param : kDurationParams) names.push_back(param.key);
  for (const OwnRuleParam& param : kOwnRuleParams) names.push_back(param.key);
  return names;
}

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
