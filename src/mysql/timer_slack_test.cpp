/*
 * Checks that ScopedTimerSlack holds the slack at one nanosecond inside its scope and restores a
 * known earlier value afterwards.
 */
#include "mysql/timer_slack.hpp"

#include <gtest/gtest.h>
#include <sys/prctl.h>

namespace tabulon {
namespace {

TEST(TimerSlackTest, TheSlackIsOneNanosecondOnlyWhileTheScopeLives) {
  // A starting slack above one is needed, or the constructor would change nothing.
  ASSERT_EQ(prctl(PR_SET_TIMERSLACK, 40000UL, 0, 0, 0), 0);
  {
    const ScopedTimerSlack precise;
    EXPECT_EQ(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), 1);
  }
  EXPECT_EQ(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), 40000);
  // 0 restores the thread's default slack.
  prctl(PR_SET_TIMERSLACK, 0UL, 0, 0, 0);
}

}  // namespace
}  // namespace tabulon
