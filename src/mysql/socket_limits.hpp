// Time limits put on a connection's socket itself, for TLS.
#ifndef TABULON_MYSQL_SOCKET_LIMITS_HPP_
#define TABULON_MYSQL_SOCKET_LIMITS_HPP_

#include <mysql.h>

#include "mysql/io_wait.hpp"

namespace tabulon {

// Puts the read and write limits on the socket itself, for TLS, whose reads
// and writes block in the socket (see IoLimits::socket_bounded): the read
// limit whole, the write limit as short slices, after each of which a stuck
// write reaches the wait callback and its deadline. False when the socket
// refused them.
bool putLimitsOnSocket(my_socket fd, const IoLimits& limits);

// The same, and from now on the wait callback of this thread treats the
// limits as spent when it is reached: for the login, before the TLS
// handshake starts.
bool boundWaitsBySocket(my_socket fd, const IoLimits& limits);

}  // namespace tabulon

#endif  // TABULON_MYSQL_SOCKET_LIMITS_HPP_
