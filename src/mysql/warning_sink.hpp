// Where the connection layer sends its warnings. The layer never writes to
// the console itself: whoever opens a connection hands it a sink.
#ifndef TABULON_MYSQL_WARNING_SINK_HPP_
#define TABULON_MYSQL_WARNING_SINK_HPP_

#include <source_location>
#include <string>
#include <string_view>

#include "text/log_line.hpp"

namespace tabulon {

class WarningSink {
 public:
  virtual ~WarningSink() = default;
  // Receives one warning message, without time stamp or prefix.
  virtual void warn(std::string_view message) = 0;
};

// Sends `message` with "file:line: " of the reporting code in front, for the
// warnings whose line names the place that wrote them.
inline void warnAt(WarningSink& sink, std::string_view message,
                   std::source_location where = std::source_location::current()) {
  sink.warn(formatSourcePlace(where) + std::string(message));
}

}  // namespace tabulon

#endif  // TABULON_MYSQL_WARNING_SINK_HPP_
