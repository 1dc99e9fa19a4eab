#pragma once

#include <QString>
#include <QStringList>
#include <chrono>

namespace corvexa::devsim {

// One unit of the device's service manager: whether it runs, whether it starts
// at boot, and the while a restarted unit spends coming up before it is active.
// A plain value; its owner guards it and hands in the time of every call.
class UnitState {
public:
  using Clock = std::chrono::steady_clock;

  UnitState() = default;
  UnitState(bool active, bool enabled, Clock::time_point since);

  // Applies a systemctl action; false for an action it does not know.
  bool apply(const QString& action, Clock::time_point now, Clock::duration restart_time);
  // "active", "activating" or "inactive", as `systemctl is-active` says it.
  QString active_state(Clock::time_point now) const;
  bool enabled() const { return enabled_; }
  // When the state `active_state(now)` names began.
  Clock::time_point since(Clock::time_point now) const;

  static const QStringList& actions();

private:
  void run_from(Clock::time_point now, Clock::time_point up_at);

  bool running_ = false;
  bool enabled_ = false;
  Clock::time_point changed_at_{};
  Clock::time_point up_at_{};
};

}  // namespace corvexa::devsim
