#include "alert_pacer.h"

#include <algorithm>
#include <cmath>

namespace corvexa::devsim {

qint64 AlertPacer::expected_by(Clock::time_point now) const {
  const std::chrono::duration<double> elapsed = now - start_;
  return static_cast<qint64>(std::floor(elapsed.count() * rate_));
}

qint64 AlertPacer::due(double per_second, Clock::time_point now) {
  if (per_second != rate_) {
    rate_ = per_second;
    start_ = now;
    issued_ = 0;
  }
  if (rate_ <= 0) return 0;
  const qint64 expected = expected_by(now);
  const qint64 one_second = std::max<qint64>(1, static_cast<qint64>(std::ceil(rate_)));
  issued_ = std::max(issued_, expected - one_second);
  const qint64 due = expected - issued_;
  issued_ = expected;
  return due;
}

AlertPacer::Clock::time_point AlertPacer::next_due() const {
  const std::chrono::duration<double> offset(static_cast<double>(issued_ + 1) / rate_);
  // A microsecond past the exact moment, so that rounding never wakes the
  // loop just before the alert is due.
  return start_ + std::chrono::ceil<Clock::duration>(offset) + std::chrono::microseconds(1);
}

}  // namespace corvexa::devsim
