#include "link/link_params.hpp"

#include <unicode/uchar.h>

#include <charconv>
#include <cstdint>
#include <vector>

#include "link/duration.hpp"
#include "link/link_messages.hpp"
#include "link/time_zone.hpp"
#include "text/go_quote.hpp"
#include "text/percent.hpp"
#include "text/utf8.hpp"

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

Result<std::int64_t> parseInt64(std::string_view value, const Redaction& shown) {
  const std::string prefix = std::string(msg::kParseInt) + quoteText(shown.show(value));
  // from_chars takes a "-" but no "+", and nothing but digits may follow the
  // sign.
  std::string_view number = value;
  if (number.starts_with('+')) number.remove_prefix(1);
  const std::string_view digits = number.starts_with('-') ? number.substr(1) : number;
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return fail(prefix + std::string(msg::kInvalidSyntax));
  }
  std::int64_t parsed = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), parsed);
  if (ec == std::errc::result_out_of_range) return fail(prefix + std::string(msg::kOutOfRange));
  return parsed;
}

// Lower-cases with the simple Unicode mappings, so that for instance the
// Kelvin sign reads as "k"; ill-formed bytes read as U+FFFD.
std::string toLowerSimple(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    const char32_t c = decodeUtf8(s, pos);
    appendUtf8(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
  }
  return out;
}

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
  std::string lower = toLowerSimple(value);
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
    const auto parsed = parseInt64(value, shown);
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
