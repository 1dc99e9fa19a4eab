#pragma once

#include <QtGlobal>
#include <chrono>

namespace corvexa::devsim {

// Tells a publishing loop how many live alerts are due, so that a rate the
// test bed sets holds over time however late the loop wakes up. Used by one
// thread only.
class AlertPacer {
public:
  using Clock = std::chrono::steady_clock;

  // Alerts due at `now` that were not handed out before. A changed rate
  // counts afresh from `now`; a loop more than a second behind (a stalled
  // broker, a stopped process) gets one second's worth, not a flood.
  qint64 due(double per_second, Clock::time_point now);
  // When the next alert falls due; meaningless while the rate is 0.
  Clock::time_point next_due() const;

private:
  qint64 expected_by(Clock::time_point now) const;

  double rate_ = 0;
  Clock::time_point start_;
  qint64 issued_ = 0;
};

}  // namespace corvexa::devsim
