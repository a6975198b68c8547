// Fuzzes parseLink: any text in, settings or one of the listed messages
// out, the same both times; accepted settings are normalised (a network and
// an address are always there, a TCP address always carries a port).
//
// Then the same input as the rest of a link that starts with a known
// password, with or without the "@" after it, and as the rest of values
// that are no connection strings (a key=value list, a URL, keys and tokens
// holding "/"): no message of the parser or of the set-up's address checks,
// nor the database name as check mode shows it, holds the password or any
// 4-byte piece of it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "link/link.hpp"
#include "link/link_messages.hpp"
#include "mysql/endpoint.hpp"

namespace {

using tabulon::LinkSettings;
using tabulon::fuzz::require;

bool isListedMessage(std::string_view message) {
  for (const auto text : tabulon::link_messages::kCompleteTexts) {
    if (message == text) return true;
  }
  for (const auto beginning : tabulon::link_messages::kBeginnings) {
    if (message.starts_with(beginning)) return true;
  }
  return false;
}

// Passwords made of the bytes the grammar splits at.
constexpr std::array<std::string_view, 4> kPasswords = {
    "Zq7/Pw?tls=Kx@9",
    "Vb3(Ns)/Qm%zzJ",
    "Hk8:Lw&Ty+Rc/",
    "Jd4/Gx#Wp=Ue/Oa",
};

// `text` with "+" and every well-formed escape decoded, as a value may be.
std::string decodedLoosely(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto hex = [](char c) {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

// A 4-byte piece of `password` within `text`.
bool holdsPieceOf(std::string_view text, std::string_view password) {
  for (std::size_t i = 0; i + 4 <= password.size(); ++i) {
    if (text.find(password.substr(i, 4)) != std::string_view::npos) return true;
  }
  return false;
}

// What the parser, the set-up's address checks and check mode's warning
// about the database name show of `link`.
std::string messagesFor(const std::string& link) {
  const auto parsed = tabulon::parseLink(link);
  if (!parsed) return parsed.error().message;
  std::string shown = parsed->shown.database.value_or(parsed->DatabaseName) + " ";
  if (const auto endpoint = tabulon::endpointFor(*parsed); !endpoint) {
    shown += endpoint.error().message;
  } else {
    shown += endpoint->shownPeer() + " " + endpoint->shown_host;
  }
  return shown;
}

// True when `rest` itself holds a piece of `secret`, which may then show
// where the rest is shown.
bool restHoldsPieceOf(std::string_view rest, std::string_view secret) {
  return holdsPieceOf(rest, secret) || holdsPieceOf(decodedLoosely(rest), secret);
}

// The password property for one input.
void checkPasswordNeverShown(std::string_view input) {
  if (input.empty()) return;
  const auto selector = static_cast<unsigned char>(input[0]);
  const std::string_view password = kPasswords[(selector >> 1) % kPasswords.size()];
  const std::string_view rest = input.substr(1);
  if (restHoldsPieceOf(rest, password)) return;
  std::string link = "tabulon:";
  link += password;
  if ((selector & 1) != 0) link += '@';
  link += rest;
  const std::string message = messagesFor(link);
  require(!holdsPieceOf(message, password), "no message shows a piece of the password",
          link + "\n" + message);
}

// A secret of letters and digits, and values around it that are no
// connection strings, the input standing where each has free text.
constexpr std::string_view kSecret = "Kv9Sx3Qw7Rm";

std::string notALink(unsigned char selector, std::string_view rest) {
  const std::string secret(kSecret);
  switch (selector % 5) {
    case 0:
      return "user=app password=" + secret + " host=" + std::string(rest);
    case 1:
      return "mysql://app:" + secret + "@" + std::string(rest);
    case 2:
      return "wJalrXUtnFEMI/" + secret + "/bPxRfiCY" + std::string(rest);
    case 3:
      return "dG9rZW4/" + secret + "+YWJj==" + std::string(rest);
    default:
      return "app:" + secret + std::string(rest);  // the "@" forgotten
  }
}

// The property for values that are no connection strings.
void checkNonLinkNeverShown(std::string_view input) {
  if (input.empty()) return;
  const std::string_view rest = input.substr(1);
  if (restHoldsPieceOf(rest, kSecret)) return;
  const std::string value = notALink(static_cast<unsigned char>(input[0]), rest);
  const std::string message = messagesFor(value);
  require(!holdsPieceOf(message, kSecret), "no message shows a piece of a value around a secret",
          value + "\n" + message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view link = tabulon::fuzz::asText(data, size);
  checkPasswordNeverShown(link);
  checkNonLinkNeverShown(link);
  const auto first = tabulon::parseLink(link);
  const auto second = tabulon::parseLink(link);
  require(first.has_value() == second.has_value(), "accepts or rejects deterministically", link);
  if (!first) {
    const std::string& message = first.error().message;
    require(message == second.error().message, "same message twice", link);
    require(isListedMessage(message), "message is one of the listed texts", message);
    return 0;
  }
  const LinkSettings& s = *first;
  require(s == *second, "same settings twice", link);
  require(!s.Network.empty(), "a network is always set", link);
  require(!s.Address.empty(), "an address is always set", link);
  require(s.Network != "tcp" || s.Address.find(':') != std::string::npos,
          "a TCP address carries a port", link);
  require(s.User.find(':') == std::string::npos, "a user name holds no colon", link);
  require(s.serverPubKey.empty(), "no server public key is ever accepted", link);
  // Every part taken as written is a piece of the string itself.
  require(link.find(s.User) != std::string_view::npos, "the user comes from the string", link);
  require(link.find(s.Password) != std::string_view::npos, "the password comes from the string",
          link);
  return 0;
}
