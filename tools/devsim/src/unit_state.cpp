#include "unit_state.h"

namespace corvexa::devsim {

UnitState::UnitState(bool active, bool enabled, Clock::time_point since)
    : running_(active), enabled_(enabled), changed_at_(since), up_at_(since) {}

const QStringList& UnitState::actions() {
  static const QStringList known{"start", "stop", "restart", "enable", "disable", "reload"};
  return known;
}

void UnitState::run_from(Clock::time_point now, Clock::time_point up_at) {
  running_ = true;
  changed_at_ = now;
  up_at_ = up_at;
}

bool UnitState::apply(const QString& action, Clock::time_point now, Clock::duration restart_time) {
  if (!actions().contains(action)) return false;
  // Starting or reloading a unit that runs (or is coming up) changes nothing,
  // as with systemd; only a restart takes the unit down and up again.
  if ((action == "start" || action == "reload") && !running_) run_from(now, now);
  if (action == "restart") run_from(now, now + restart_time);
  if (action == "stop" && running_) {
    running_ = false;
    changed_at_ = now;
  }
  if (action == "enable") enabled_ = true;
  if (action == "disable") enabled_ = false;
  return true;
}

QString UnitState::active_state(Clock::time_point now) const {
  if (!running_) return "inactive";
  return now < up_at_ ? "activating" : "active";
}

UnitState::Clock::time_point UnitState::since(Clock::time_point now) const {
  return running_ && now >= up_at_ ? up_at_ : changed_at_;
}

}  // namespace corvexa::devsim
