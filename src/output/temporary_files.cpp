#include "output/temporary_files.hpp"

#include <unistd.h>

#include <atomic>
#include <utility>

namespace tabulon {
namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// The one piece of process-wide mutable state outside the client library:
// a signal handler can reach nothing else. It holds the path of the
// temporary file being written, or null. Only the writing thread stores to
// it, and the handler only loads it, so a lock-free atomic pointer is all
// the handler may safely touch.
std::atomic<const char*> g_interrupt_cleanup_path{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

extern "C" void removeTemporaryFileAndDie(int signal_number) {
  // unlink, signal and raise are async-signal-safe. With the default action
  // back in place, the raised signal ends the process once the handler
  // returns (the signal is blocked while its handler runs).
  if (const char* path = g_interrupt_cleanup_path.load()) ::unlink(path);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void installHandlers() {
  for (const int signal_number : kInterrupts) {
    struct sigaction old;
    if (::sigaction(signal_number, nullptr, &old) != 0) continue;
    // A signal the process was started to ignore stays ignored.
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    action.sa_handler = removeTemporaryFileAndDie;
    sigemptyset(&action.sa_mask);
    for (const int other : kInterrupts) sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace

InterruptCleanup::InterruptCleanup(const std::string& path)
    : path_(std::make_unique<char[]>(path.size() + 1)) {
  static const bool installed = (installHandlers(), true);
  (void)installed;
  path.copy(path_.get(), path.size());
  g_interrupt_cleanup_path.store(path_.get());
}

InterruptCleanup::~InterruptCleanup() {
  const char* mine = path_.get();
  if (mine != nullptr) g_interrupt_cleanup_path.compare_exchange_strong(mine, nullptr);
}

InterruptCleanup::InterruptCleanup(InterruptCleanup&& other) noexcept
    : path_(std::move(other.path_)) {}

InterruptCleanup& InterruptCleanup::operator=(InterruptCleanup&& other) noexcept {
  if (this != &other) {
    const char* mine = path_.get();
    if (mine != nullptr) g_interrupt_cleanup_path.compare_exchange_strong(mine, nullptr);
    path_ = std::move(other.path_);
  }
  return *this;
}

InterruptsBlocked::InterruptsBlocked() {
  sigset_t blocked;
  sigemptyset(&blocked);
  for (const int signal_number : kInterrupts) sigaddset(&blocked, signal_number);
  pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
}

InterruptsBlocked::~InterruptsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace tabulon
