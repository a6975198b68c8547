// Ownership of one open file descriptor.
#ifndef TABULON_UNIQUE_FD_HPP_
#define TABULON_UNIQUE_FD_HPP_

#include <errno.h>
#include <unistd.h>

#include <utility>

namespace tabulon {

// Closes its descriptor when dropped, unless it was closed explicitly. A
// negative descriptor owns nothing.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

  // Closes now and returns 0 or the errno of a failed close. On Linux the
  // descriptor is gone even when close fails, so it is never retried.
  int close() {
    const int result = ::close(std::exchange(fd_, -1));
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

}  // namespace tabulon

#endif  // TABULON_UNIQUE_FD_HPP_
