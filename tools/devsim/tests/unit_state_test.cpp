/*
 * Drives a UnitState through timed actions on a made-up clock, so no test has to sleep. The
 * table-driven test applies a row's steps in order, then asks at one moment for the state and for
 * the time that state began. A second test covers the enabled flag, which must change without
 * touching the running state. Times in the table are milliseconds from a common start, and the
 * restart duration is handed over with each apply() call.
 */
#include <gtest/gtest.h>

#include <vector>

#include "unit_state.h"

namespace {

using corvexa::devsim::UnitState;
using namespace std::chrono_literals;

// The table's numbers rest on this value: a restart at 100 ms is still activating at 3099 and
// active from 3100. Changing it means recalculating those rows.
constexpr auto kRestart = 3000ms;

struct Step {
  int at_ms;
  const char* action;
};

struct UnitCase {
  const char* name;
  bool initially_active;
  std::vector<Step> steps;
  int look_at_ms;
  const char* active_state;
  // In rows whose unit never changes state, 0 is the moment of construction.
  int since_ms;  // when that state began
};

const UnitCase kUnitCases[] = {
    {"restart_is_activating_at_once", true, {{100, "restart"}}, 100, "activating", 100},
    {"restart_still_activating_just_before", true, {{100, "restart"}}, 3099, "activating", 100},
    {"restart_active_when_time_is_up", true, {{100, "restart"}}, 3100, "active", 3100},
    {"restart_of_a_stopped_unit", false, {{0, "restart"}}, 3500, "active", 3000},
    {"second_restart_starts_over",
     true,
     {{0, "restart"}, {2000, "restart"}},
     4000,
     "activating",
     2000},
    {"stop_while_activating_stays_stopped",
     true,
     {{0, "restart"}, {500, "stop"}},
     9000,
     "inactive",
     500},
    {"start_while_activating_waits_for_it",
     true,
     {{0, "restart"}, {500, "start"}},
     1000,
     "activating",
     0},
    {"start_of_a_stopped_unit_is_at_once", false, {{700, "start"}}, 700, "active", 700},
    {"start_of_a_running_unit_keeps_its_time", true, {{700, "start"}}, 800, "active", 0},
    {"reload_keeps_a_running_unit_up", true, {{700, "reload"}}, 800, "active", 0},
    {"stop_of_a_stopped_unit_keeps_its_time", false, {{700, "stop"}}, 800, "inactive", 0},
    {"unknown_action_changes_nothing", true, {{700, "explode"}}, 800, "active", 0},
    {"disable_leaves_it_running", true, {{700, "disable"}}, 800, "active", 0},
};

class UnitStateTest : public ::testing::TestWithParam<UnitCase> {};

TEST_P(UnitStateTest, ActionsLeadToTheStateSystemctlReports) {
  const UnitCase& c = GetParam();
  const auto t0 = UnitState::Clock::time_point{} + 1h;
  UnitState unit(c.initially_active, true, t0);
  for (const Step& step : c.steps) {
    // std::string makes this compare text; two plain char pointers would compare addresses. An
    // unknown action must return false, and the checks below then show that it changed nothing.
    const bool known = step.action != std::string("explode");
    EXPECT_EQ(unit.apply(step.action, t0 + std::chrono::milliseconds(step.at_ms), kRestart), known)
        << step.action;
  }
  const auto at = t0 + std::chrono::milliseconds(c.look_at_ms);
  EXPECT_EQ(unit.active_state(at), c.active_state);
  EXPECT_EQ(unit.since(at), t0 + std::chrono::milliseconds(c.since_ms));
}

// The lambda turns each row's name into the test's name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Actions, UnitStateTest, ::testing::ValuesIn(kUnitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UnitStateEnableTest, EnablingIsApartFromRunning) {
  const auto t0 = UnitState::Clock::time_point{};
  UnitState unit(false, false, t0);
  ASSERT_TRUE(unit.apply("enable", t0, kRestart));
  EXPECT_TRUE(unit.enabled());
  // An hour is far beyond kRestart, so an enable that had begun a start would show up as active
  // here.
  EXPECT_EQ(unit.active_state(t0 + 1h), "inactive");
  ASSERT_TRUE(unit.apply("restart", t0, kRestart));
  ASSERT_TRUE(unit.apply("disable", t0 + 1s, kRestart));
  EXPECT_FALSE(unit.enabled());
  EXPECT_EQ(unit.active_state(t0 + 1s), "activating") << "disabling does not stop it";
}

}  // namespace
