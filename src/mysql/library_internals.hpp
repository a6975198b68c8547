// Every place where tabulon reaches past the client library's documented
// calls: writes into the MYSQL structure and reads of the packet the library
// has just received. They depend on how Connector/C 3.3 lays out and uses
// these structures, so the build refuses any other version (see the .cpp),
// and at run time isVerifiedLibrary tells whether the library loaded is of
// that series; the callers use answerGreetingWith and forgetTlsRequest only
// when it is. An upgrade must re-check each function here against the new
// library.
#ifndef TABULON_MYSQL_LIBRARY_INTERNALS_HPP_
#define TABULON_MYSQL_LIBRARY_INTERNALS_HPP_

#include <mysql.h>
#include <mysql/client_plugin.h>

#include <optional>
#include <string>
#include <string_view>

namespace tabulon {

// True when `running_id` (mysql_get_client_version(), e.g. 30320) and
// `running_text` (mysql_get_client_info(), e.g. "3.3.20") agree with each
// other and name the series this code was built and checked for.
bool isVerifiedLibrary(unsigned long running_id, std::string_view running_text);

// Makes the login announce collation `id` (any ID the library knows), which
// MYSQL_SET_CHARSET_NAME cannot do for a collation that is not its set's
// default. False when the library does not know the ID. Call before the
// login packet is built (from the authentication guard).
bool announceCollation(MYSQL* m, unsigned int id);

// Makes the library escape text for `charset` after a "SET NAMES" changed
// the session's set. False when the library does not know the set.
bool adoptClientCharset(MYSQL* m, const char* charset);

// Stops the library from treating the connection as encrypted after the
// server turned out to have no TLS, so that no method sends a password as if
// it were protected. Call before the login packet is built. Checks the field
// it writes through the library's own option reader, before and after:
// false, with the handle as it was, when TLS was not requested or the field
// is not the one the library reads (the caller must then not log in).
[[nodiscard]] bool forgetTlsRequest(MYSQL* m);

// Sets the error that mysql_real_connect reports when an authentication
// plugin fails.
void setConnectError(MYSQL* m, unsigned int number, std::string_view message);

// The authentication method the server's greeting names; empty when it
// names none. Valid only while the greeting is the last packet read, that
// is inside the authentication guard before it reads or writes anything.
std::string greetingMethod(const MYSQL* m);

// The last packet read from the server: a switch request and the method it
// names, or an error and whether it carried an SQL state. Valid while the
// connection is up and nothing has been sent since; after the library lost
// the connection it reads as kOther.
struct ServerReply {
  enum class Kind { kSwitchRequest, kError, kOther };
  Kind kind = Kind::kOther;
  std::string method;     // kSwitchRequest: the method asked for
  bool has_state = true;  // kError: an SQL state followed the number
};
ServerReply lastServerReply(const MYSQL* m);

// Runs the authentication method `method` for the login in place of the
// calling plugin `caller` (the guard), handing it the greeting's
// authentication data as the library would have done had it chosen that
// method itself: the login then carries the method's answer and names it,
// which saves the round trip of an empty answer and the server's request to
// switch. Returns the method's result; nullopt, with nothing done, when the
// method cannot be loaded or the library's state of the login is not what
// this code was written for (the caller then goes the longer way). Call
// first thing in an authentication plugin.
std::optional<int> answerGreetingWith(MYSQL_PLUGIN_VIO* vio, MYSQL* m,
                                      const st_mysql_client_plugin_AUTHENTICATION* caller,
                                      const char* method);

}  // namespace tabulon

#endif  // TABULON_MYSQL_LIBRARY_INTERNALS_HPP_
