// The precision of the client library's pause while it connects.
//
// After starting each TCP or socket connect, the client library sleeps one
// microsecond (the first pause of a retry loop, taken even when no retry is
// needed). Linux stretches a sleep by the thread's timer slack, 50
// microseconds unless changed, which against a server on the same machine
// is close to a tenth of what a whole table takes.
#ifndef TABULON_MYSQL_TIMER_SLACK_HPP_
#define TABULON_MYSQL_TIMER_SLACK_HPP_

namespace tabulon {

// Sets the calling thread's timer slack to one nanosecond while the object
// lives and puts the previous value back when it goes: create it before
// mysql_real_connect and keep it until that returns. Where the system does
// not allow the change, nothing changes.
class ScopedTimerSlack {
 public:
  ScopedTimerSlack();
  ~ScopedTimerSlack();
  ScopedTimerSlack(const ScopedTimerSlack&) = delete;
  ScopedTimerSlack& operator=(const ScopedTimerSlack&) = delete;

 private:
  long saved_ = -1;  // the previous slack in nanoseconds; -1: unchanged
};

}  // namespace tabulon

#endif  // TABULON_MYSQL_TIMER_SLACK_HPP_
