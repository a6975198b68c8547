// Removing a write's temporary file when a signal ends the process.
//
// A model file is written to a temporary file beside it and renamed into
// place. SIGINT (Ctrl-C), SIGTERM and SIGHUP would end the process between
// the two and leave the temporary file behind. While a temporary file
// exists, its name is registered here; the first registration installs
// handlers for those three signals (except one the process ignores, as under
// nohup) that remove the registered file and then end the process with the
// signal's default action, so the exit status still says which signal it
// was.
#ifndef TABULON_OUTPUT_TEMPORARY_FILES_HPP_
#define TABULON_OUTPUT_TEMPORARY_FILES_HPP_

#include <signal.h>

#include <memory>
#include <string>

namespace tabulon {

// Registers one path for removal on interruption, for its lifetime. There
// is one slot: a registration replaces the one before it, which is how the
// run uses it (one file at a time, written by the main thread). The
// registration keeps its own copy of the path.
class InterruptCleanup {
 public:
  InterruptCleanup() = default;  // registers nothing
  explicit InterruptCleanup(const std::string& path);
  ~InterruptCleanup();
  InterruptCleanup(InterruptCleanup&& other) noexcept;
  InterruptCleanup& operator=(InterruptCleanup&& other) noexcept;
  InterruptCleanup(const InterruptCleanup&) = delete;
  InterruptCleanup& operator=(const InterruptCleanup&) = delete;

 private:
  std::unique_ptr<char[]> path_;
};

// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread for its lifetime.
// Threads started meanwhile inherit the block, so the handlers run on the
// thread that writes the files, never on a thread that only reads.
class InterruptsBlocked {
 public:
  InterruptsBlocked();
  ~InterruptsBlocked();
  InterruptsBlocked(const InterruptsBlocked&) = delete;
  InterruptsBlocked& operator=(const InterruptsBlocked&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace tabulon

#endif  // TABULON_OUTPUT_TEMPORARY_FILES_HPP_
