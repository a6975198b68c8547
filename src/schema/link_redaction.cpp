/*
 * Masks the login part of a connection string in the texts that parse errors and set-up messages
 * show. The constructor records the last "@" and turns masking on only when it stands after the
 * last "/". hide recognizes each known message form by its fixed wording and passes each embedded
 * value to maskRaw, maskQuoted or maskDecoded, depending on whether the message shows it raw,
 * quoted or percent-decoded. Those three judge a value by where it stands in the string relative
 * to that "@". Quoted values are unescaped before the check and quoted again after it, and a form
 * that cannot be split as expected is shown whole as "***".
 */
#include "schema/link_redaction.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "link/duration.hpp"
#include "text/go_quote.hpp"
#include "text/hex.hpp"
#include "text/percent.hpp"
#include "text/utf8.hpp"

namespace tabulon {
namespace {

// The replacement for every masked text; a masked result keeps nothing from before the "@".
constexpr std::string_view kHidden = "***";

// The end of the double-quoted text starting at `s[0]`, just past its
// closing quote; nullopt when it does not close.
std::optional<std::size_t> quotedEnd(std::string_view s) {
  // A backslash skips the next character, so an escaped quote does not end the text: for "a\"b"x
  // the result is 6.
  if (s.empty() || s[0] != '"') return std::nullopt;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (s[i] == '\\') {
      ++i;
    } else if (s[i] == '"') {
      return i + 1;
    }
  }
  return std::nullopt;
}

// The bytes a double-quoted text of the tool's quoting functions stands for.
std::optional<std::string> unquote(std::string_view quoted) {
  // The first and last characters are taken as the quotes and dropped unchecked; a text shorter
  // than two cannot hold both.
  if (quoted.size() < 2) return std::nullopt;
  const std::string_view body = quoted.substr(1, quoted.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '\\') {
      out += body[i];
      continue;
    }
    // A backslash at the very end has nothing to escape, so the text is not a valid quoted form.
    if (++i >= body.size()) return std::nullopt;
    const char e = body[i];
    const std::string_view simple = "abfnrtv", meaning = "\a\b\f\n\r\t\v";
    if (const auto at = simple.find(e); at != std::string_view::npos) {
      out += meaning[at];
      continue;
    }
    const std::size_t digits = e == 'x' ? 2 : e == 'u' ? 4 : e == 'U' ? 8 : 0;
    if (digits == 0) {
      out += e;  // \" and backslash
      continue;
    }
    char32_t value = 0;
    for (std::size_t d = 1; d <= digits; ++d) {
      // A digit position past the end counts as invalid, so a short escape fails instead of
      // reading beyond the body.
      const int v = i + d < body.size() ? hexDigitValue(body[i + d]) : -1;
      if (v < 0) return std::nullopt;
      value = value * 16 + static_cast<char32_t>(v);
    }
    i += digits;
    if (e == 'x') {
      out += static_cast<char>(value);
    } else {
      appendUtf8(out, value);
    }
  }
  return out;
}

// The value spans of the parameters, in order.
std::vector<std::pair<std::size_t, std::size_t>> parameterValues(std::string_view link) {
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  // Parameters only follow a "?" after the last "/": in "u:p@tcp(h)/db?a=1&b=x=y" the spans are
  // "1" and "x=y".
  const std::size_t slash = link.rfind('/');
  if (slash == std::string_view::npos) return spans;
  const std::size_t question = link.find('?', slash);
  if (question == std::string_view::npos) return spans;
  std::size_t start = question + 1;
  // Using <= lets a trailing "&" or an empty query still be visited once; a piece with no "="
  // before its "&" adds no span.
  while (start <= link.size()) {
    const std::size_t end = std::min(link.find('&', start), link.size());
    const std::size_t equals = link.find('=', start);
    if (equals < end) spans.emplace_back(equals + 1, end);
    start = end + 1;
  }
  return spans;
}

}  // namespace

LinkRedaction::LinkRedaction(std::string_view link) : link_(link) {
  at_ = link.rfind('@');
  const std::size_t slash = link.rfind('/');
  active_ = at_ != std::string_view::npos && slash != std::string_view::npos && at_ > slash;
}

std::string LinkRedaction::maskRaw(std::string_view raw) const {
  if (raw.empty()) return std::string(raw);
  // Only the first occurrence of `raw` is checked, and a text found only at or after the "@" is
  // kept as it is.
  const std::size_t pos = link_.find(raw);
  if (pos == std::string::npos || pos >= at_) return std::string(raw);
  const std::size_t end = pos + raw.size();
  // A text reaching past the "@" keeps its tail from the "@" on: in "u:pa/ss@tcp(h)", "ss@tcp(h)"
  // becomes "***@tcp(h)".
  if (end <= at_) return std::string(kHidden);
  return std::string(kHidden) + link_.substr(at_, end - at_);
}

std::string LinkRedaction::maskQuoted(std::string_view quoted, bool duration_quote) const {
  const auto raw = unquote(quoted);
  // A quoted text that cannot be unquoted cannot be checked against the string, so it is hidden
  // whole.
  if (!raw) return std::string(kHidden);
  const std::string masked = maskRaw(*raw);
  // An unchanged value keeps its original quoting, escapes included, instead of being quoted
  // again.
  if (masked == *raw) return std::string(quoted);
  // duration_quote picks the quoting used by duration messages, so the masked value is quoted the
  // same way as the text it replaces.
  return duration_quote ? quoteDurationText(masked) : quoteText(masked);
}

std::string LinkRedaction::maskDecoded(std::string_view decoded) const {
  // The decoded value may not appear in the string as it stands, so it is compared with each
  // parameter's decoded value; the first parameter that matches and starts before the "@" decides.
  for (const auto& [start, end] : parameterValues(link_)) {
    const std::string_view raw = std::string_view(link_).substr(start, end - start);
    const auto value = percentDecode(raw, PercentForm::kQuery);
    if (!value || *value != decoded || start >= at_) continue;
    if (end <= at_) return std::string(kHidden);
    // The tail from the "@" is decoded too, so it reads like the decoded value the message showed;
    // if it does not decode, only "***" is left.
    const auto rest = percentDecode(link_.substr(at_, end - at_), PercentForm::kQuery);
    return std::string(kHidden) + (rest ? *rest : "");
  }
  // With no matching parameter, the value is looked up as raw text.
  return maskRaw(decoded);
}

std::string LinkRedaction::hideEscapeError(std::string_view message) const {
  constexpr std::string_view kEscape = "invalid URL escape ";
  if (!message.starts_with(kEscape)) return std::string(message);
  return std::string(kEscape) + maskQuoted(message.substr(kEscape.size()), false);
}

std::string LinkRedaction::hideDurationError(std::string_view message) const {
  // These two forms carry one quoted value right after the prefix.
  for (const std::string_view prefix :
       {"time: invalid duration ", "time: missing unit in duration "}) {
    if (message.starts_with(prefix)) {
      return std::string(prefix) + maskQuoted(message.substr(prefix.size()), true);
    }
  }
  constexpr std::string_view kUnit = "time: unknown unit ", kIn = " in duration ";
  if (!message.starts_with(kUnit)) return std::string(message);
  const std::string_view rest = message.substr(kUnit.size());
  const auto end = quotedEnd(rest);
  // The unknown-unit form holds two quoted texts, the unit and the whole value; if the first is
  // not followed by " in duration ", the message is kept as written.
  if (!end || !rest.substr(*end).starts_with(kIn)) return std::string(message);
  return std::string(kUnit) + maskQuoted(rest.substr(0, *end), true) + std::string(kIn) +
         maskQuoted(rest.substr(*end + kIn.size()), true);
}

std::string LinkRedaction::hide(std::string_view m) const {
  if (!active_) return std::string(m);
  constexpr std::string_view kNetwork = "default addr for network '", kUnknown = "' unknown";
  if (m.starts_with(kNetwork) && m.ends_with(kUnknown)) {
    const std::string_view network =
        m.substr(kNetwork.size(), m.size() - kNetwork.size() - kUnknown.size());
    return std::string(kNetwork) + maskRaw(network) + std::string(kUnknown);
  }
  constexpr std::string_view kDbname = "invalid dbname ";
  if (m.starts_with(kDbname)) {
    const std::string_view rest = m.substr(kDbname.size());
    const auto end = quotedEnd(rest);
    // A dbname message that does not split into a quoted name, ": " and an escape error is hidden
    // whole, since its parts cannot be told apart.
    if (!end || !rest.substr(*end).starts_with(": ")) return std::string(kHidden);
    return std::string(kDbname) + maskQuoted(rest.substr(0, *end), false) + ": " +
           hideEscapeError(rest.substr(*end + 2));
  }
  constexpr std::string_view kTruncate = "invalid timeTruncate value: ", kError = ", error: ";
  if (m.starts_with(kTruncate)) {
    // The value is written as it is and again, quoted, at the end.
    const std::string_view rest = m.substr(kTruncate.size());
    // The raw value may itself contain ", error: ", so each occurrence is tried until the text
    // before it, quoted as a duration, is what the message ends with; if none fits, everything
    // after the prefix is hidden.
    for (std::size_t at = rest.find(kError); at != std::string_view::npos;
         at = rest.find(kError, at + 1)) {
      const std::string_view value = rest.substr(0, at);
      if (rest.ends_with(quoteDurationText(value))) {
        return std::string(kTruncate) + maskRaw(value) + std::string(kError) +
               hideDurationError(rest.substr(at + kError.size()));
      }
    }
    return std::string(kTruncate) + std::string(kHidden);
  }
  constexpr std::string_view kInteger = "strconv.ParseInt: parsing ";
  if (m.starts_with(kInteger)) {
    const std::string_view rest = m.substr(kInteger.size());
    const auto end = quotedEnd(rest);
    if (!end) return std::string(kHidden);
    return std::string(kInteger) + maskQuoted(rest.substr(0, *end), false) +
           std::string(rest.substr(*end));
  }
  constexpr std::string_view kBool = "invalid bool value: ";
  if (m.starts_with(kBool)) return std::string(kBool) + maskRaw(m.substr(kBool.size()));
  if (m.starts_with("time: ")) return hideDurationError(m);
  for (const std::string_view prefix :
       {"invalid connectionAttributes value: ", "invalid value for server pub key name: ",
        "invalid value for TLS config name: ", ""}) {
    // The empty prefix comes last and catches a bare escape error; the other prefixes carry one
    // after their own wording.
    if (m.starts_with(prefix) && m.substr(prefix.size()).starts_with("invalid URL escape ")) {
      return std::string(prefix) + hideEscapeError(m.substr(prefix.size()));
    }
  }
  for (const std::string_view prefix :
       {"unknown time zone ",
        "invalid value / unknown config name: ", "invalid value / unknown server pub key name: "}) {
    // These messages show the parameter's value after percent-decoding, so it is matched by its
    // decoded form.
    if (m.starts_with(prefix)) return std::string(prefix) + maskDecoded(m.substr(prefix.size()));
  }
  // Any other message form is kept as written.
  return std::string(m);
}

std::string LinkRedaction::hideText(std::string_view text) const {
  if (!active_ || text.empty()) return std::string(text);
  std::string masked = maskRaw(text);
  // A text unchanged by masking yet absent from the string was decoded from escapes, so it is
  // hidden whole; one found only after the "@" is kept.
  if (masked == text && link_.find(text) == std::string::npos) return std::string(kHidden);
  return masked;
}

ShownLink LinkRedaction::shownLink(const LinkSettings& settings) const {
  ShownLink shown;
  if (!active_) return shown;
  // The network and address stand before the last "/", so before the "@".
  shown.location_hidden = true;
  // collation_hidden is set only when masking changed the text; an empty collation is left as it
  // is.
  if (!settings.collation.empty()) {
    shown.collation = maskRaw(settings.collation);
    shown.collation_hidden = shown.collation != settings.collation;
  }
  return shown;
}

}  // namespace tabulon
