// Connection strings: [user[:password]@][net[(addr)]]/dbname[?params].
#include <algorithm>
#include <string>

#include "link/link.hpp"
#include "link/link_messages.hpp"
#include "link/link_params.hpp"
#include "text/go_quote.hpp"
#include "text/percent.hpp"

namespace tabulon {
namespace {

// Character sets whose multi-byte characters can contain the byte of a
// backslash or quote, so escaping on the client side is not safe with them.
constexpr std::string_view kUnsafeCollations[] = {
    "big5_chinese_ci",    "sjis_japanese_ci",  "gbk_chinese_ci",
    "big5_bin",           "gb2312_bin",        "gbk_bin",
    "sjis_bin",           "cp932_japanese_ci", "cp932_bin",
    "gb18030_chinese_ci", "gb18030_bin",       "gb18030_unicode_520_ci",
};

namespace msg = link_messages;

constexpr std::string_view kDefaultPort = "3306";

// The networks a connection can be made over; "" stands for "tcp".
constexpr std::string_view kKnownNetworks[] = {"", "tcp", "tcp4", "tcp6", "unix"};

// The network and the address as written: views into the string.
struct Location {
  std::string_view network;
  std::string_view address;
};

// Splits the text before the last "/" into login and location. Passwords may
// hold "@" and ":", which is why the login ends at the last "@" and the user
// at the first ":".
Result<void> splitServerPart(std::string_view server, LinkSettings& settings, Location& where) {
  std::string_view location = server;
  if (const std::size_t at = server.rfind('@'); at != std::string_view::npos) {
    const std::string_view login = server.substr(0, at);
    location = server.substr(at + 1);
    const std::size_t colon = login.find(':');
    settings.User = std::string(login.substr(0, colon));
    if (colon != std::string_view::npos) settings.Password = std::string(login.substr(colon + 1));
  }
  const std::size_t open = location.find('(');
  if (open == std::string_view::npos) {
    where.network = location;
    settings.Network = std::string(location);
    return {};
  }
  // "(" must pair with a ")" that ends the location part; a ")" elsewhere
  // means the last "/" was probably inside an unescaped parameter value.
  if (location.back() != ')') {
    if (location.find(')', open + 1) != std::string_view::npos) {
      return fail(std::string(msg::kUnescapedParam));
    }
    return fail(std::string(msg::kUnterminatedAddress));
  }
  where.network = location.substr(0, open);
  where.address = location.substr(open + 1, location.size() - open - 2);
  settings.Network = std::string(where.network);
  settings.Address = std::string(where.address);
  return {};
}

// "host:port" with one colon and no brackets, or "[host]:port" whose only
// brackets are the leading "[" and a "]" directly before the last ":".
bool hasPort(std::string_view address) {
  const auto count = [address](char c) { return std::ranges::count(address, c); };
  if (count(':') == 1 && count('[') == 0 && count(']') == 0) return true;
  if (address.empty() || address.front() != '[') return false;
  if (count('[') != 1 || count(']') != 1) return false;
  const std::size_t close = address.find(']');
  return close + 1 < address.size() && address[close + 1] == ':' && address.rfind(':') == close + 1;
}

std::string withDefaultPort(std::string_view address) {
  if (hasPort(address)) return std::string(address);
  // A bracketed IPv6 host without a port only needs the port; bracketing it
  // again would give an address no connection can use.
  if (address.size() >= 2 && address.front() == '[' && address.back() == ']' &&
      address.find_first_of("[]", 1) == address.size() - 1) {
    return std::string(address) + ":" + std::string(kDefaultPort);
  }
  if (address.find(':') == std::string_view::npos) {
    return std::string(address) + ":" + std::string(kDefaultPort);
  }
  // Appending, not "[" + std::string(...): GCC 12 at -O3 reports a false
  // -Wrestrict inside operator+(const char*, std::string&&) (GCC bug 105329).
  std::string bracketed = "[";
  bracketed += address;
  bracketed += "]:";
  bracketed += kDefaultPort;
  return bracketed;
}

Result<void> normalise(const ParamTexts& texts, const Location& where, const Redaction& shown,
                       LinkSettings& settings) {
  const std::string& tls_text = texts.tls;
  if (settings.interpolateParams &&
      std::ranges::find(kUnsafeCollations, settings.collation) != std::end(kUnsafeCollations)) {
    return fail(std::string(msg::kUnsafeCollation));
  }
  if (settings.Network.empty()) settings.Network = "tcp";
  if (settings.Address.empty()) {
    if (settings.Network == "tcp") {
      settings.Address = "127.0.0.1:" + std::string(kDefaultPort);
    } else if (settings.Network == "unix") {
      settings.Address = "/tmp/mysql.sock";
    } else {
      return fail(std::string(msg::kDefaultAddr) + shown.show(where.network) +
                  std::string(msg::kDefaultAddrEnd));
    }
  } else if (settings.Network == "tcp") {
    settings.Address = withDefaultPort(settings.Address);
  }

  if (tls_text.empty() || tls_text == "false") {
    settings.tls = TlsChoice::kNone;
  } else if (tls_text == "true") {
    settings.tls = TlsChoice::kVerified;
  } else if (tls_text == "skip-verify") {
    settings.tls = TlsChoice::kUnverified;
  } else if (tls_text == "preferred") {
    settings.tls = TlsChoice::kPreferred;
    settings.allowFallbackToPlaintext = true;
  } else {
    return fail(std::string(msg::kUnknownTlsName) + showDecoded(texts.tls_raw, tls_text, shown));
  }

  // No public keys are ever registered, so any name is unknown.
  if (!settings.serverPubKey.empty()) {
    return fail(std::string(msg::kUnknownPubKey) +
                showDecoded(texts.pub_key_raw, settings.serverPubKey, shown));
  }
  return {};
}

// What messages of the set-up show of the parts that may hold the login.
ShownLink shownParts(const Location& where, std::string_view database, const ParamTexts& texts,
                     const Redaction& shown) {
  ShownLink parts;
  parts.location_hidden = shown.hides(where.network) || shown.hides(where.address);
  if (shown.hides(database)) {
    const auto rest = percentDecode(shown.visibleRest(database), PercentForm::kPath);
    parts.database = std::string(kHiddenText) + (rest ? *rest : "");
  }
  if (shown.hides(texts.collation_raw)) parts.collation = shown.show(texts.collation_raw);
  return parts;
}

}  // namespace

Redaction linkRedaction(std::string_view link) {
  if (link.empty()) return {};
  const Redaction everything(link, link.size());
  const std::size_t slash = link.rfind('/');
  const std::size_t at = link.rfind('@');
  // Without "@" and "(" nothing marks a login or an address: such a value is
  // more likely a key, a token or a key=value list than a connection string.
  if (slash == std::string_view::npos ||
      (at == std::string_view::npos && link.find('(') == std::string_view::npos)) {
    return everything;
  }
  // An "@" after the last "/" ends a login that the split did not see: a
  // password holding "/" and "@" whose address part is missing. What follows
  // it may be the rest of the password.
  if (at != std::string_view::npos && at > slash) return everything;
  const std::string_view server = link.substr(0, slash);
  const std::size_t login_end = server.rfind('@');
  const std::string_view location =
      login_end == std::string_view::npos ? server : server.substr(login_end + 1);
  const std::string_view network = location.substr(0, location.find('('));
  if (std::ranges::find(kKnownNetworks, network) == std::end(kKnownNetworks)) return everything;
  if (at != std::string_view::npos) return Redaction(link, at);
  return {};
}

Result<LinkSettings> parseLink(std::string_view link) {
  const Redaction shown = linkRedaction(link);
  LinkSettings settings;
  ParamTexts texts;
  Location where;
  std::string_view name;
  // The last "/" splits: passwords and socket paths may contain slashes.
  const std::size_t slash = link.rfind('/');
  if (slash == std::string_view::npos) {
    if (!link.empty()) return fail(std::string(msg::kMissingSlash));
  } else {
    if (slash > 0) {
      if (auto split = splitServerPart(link.substr(0, slash), settings, where); !split) {
        return std::unexpected(split.error());
      }
    }
    const std::string_view database = link.substr(slash + 1);
    const std::size_t question = database.find('?');
    name = database.substr(0, question);
    if (question != std::string_view::npos) {
      if (auto applied = applyLinkParams(database.substr(question + 1), settings, texts, shown);
          !applied) {
        return std::unexpected(applied.error());
      }
    }
    auto decoded = percentDecode(name, PercentForm::kPath, shown);
    if (!decoded) {
      return fail(std::string(msg::kInvalidDbname) + quoteText(shown.show(name)) + ": " +
                  decoded.error().message);
    }
    settings.DatabaseName = std::move(*decoded);
  }
  if (auto normalised = normalise(texts, where, shown, settings); !normalised) {
    return std::unexpected(normalised.error());
  }
  settings.shown = shownParts(where, name, texts, shown);
  return settings;
}

}  // namespace tabulon
