/*
 * Drops the thread's timer slack to one nanosecond through prctl and puts the saved value back on
 * destruction.
 */
#include "mysql/timer_slack.hpp"

#include <sys/prctl.h>

namespace tabulon {

ScopedTimerSlack::ScopedTimerSlack() {
  const long current = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
  // A slack already at one, or a failed query (-1), leaves saved_ at -1, so the destructor
  // restores nothing.
  if (current <= 1) return;
  if (prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0) == 0) saved_ = current;
}

ScopedTimerSlack::~ScopedTimerSlack() {
  if (saved_ > 0) prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(saved_), 0, 0, 0);
}

}  // namespace tabulon
