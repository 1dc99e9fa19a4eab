/*
 * Builds four editors over one section of the failed-notification file: a checkbox and a slider
 * for the number of attempts, and the same pair for the keeping time. Each editor is given the
 * manager, file, section and key it is bound to, so no value passes through this class itself. The
 * time is stored in seconds but chosen in hours, and the two converters on its slider bridge that.
 */
#include "eventbus/channels/failed_notifications_tab.h"

#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "config/checkbox_active.h"
#include "config/configuration_manager.h"
#include "config/raw_config_parser_notifable.h"
#include "config/slider_active.h"

namespace corvexa::eventbus {
namespace {

constexpr int SECONDS_PER_HOUR = 3600;
constexpr int DEFAULT_ATTEMPTS = 5;
constexpr int MAX_ATTEMPTS = 128;
// In seconds, as stored, while MAX_HOURS is in slider units: 7200 / 3600 puts the slider at 2.
constexpr int DEFAULT_TIME_TO_SEND_S = 7200;
constexpr int MAX_HOURS = 72;

}  // namespace

FailedNotificationsTab::FailedNotificationsTab(config::ConfigurationManager* manager,
                                               QWidget* parent)
    : QWidget(parent) {
  const QString file = manager->get_configuration_notif_failed();
  const QString section = QString::fromLatin1(config::DEFAULT_SECTION);
  attempts_ = new config::CheckboxActive(this, manager, file, section, "attempts", true,
                                         tr("Try to re-send notifications"));
  attempts_to_send_ = new config::SliderActive(
      this, manager, file, section, "attempts_to_send", DEFAULT_ATTEMPTS,
      tr("Number of attempts to re-send failed notifications is: {} "), 1, MAX_ATTEMPTS, true,
      [](double attempts) { return static_cast<int>(std::lround(attempts)); });
  time_ = new config::CheckboxActive(this, manager, file, section, "time", true,
                                     tr("Apply \"time to send\" rule on not sent notifications"));
  // Reading rounds to the nearest whole hour, so a stored 5400 is 1.5 hours and becomes 2. The way
  // back multiplies: the top position 72 gives 259200.
  time_to_send_ = new config::SliderActive(
      this, manager, file, section, "time_to_send", DEFAULT_TIME_TO_SEND_S,
      tr("Time to keep not sent notifications is: {} hrs."), 1, MAX_HOURS, true,
      [](double seconds) { return static_cast<int>(std::lround(seconds / SECONDS_PER_HOUR)); },
      [](int hours) { return QVariant(hours * SECONDS_PER_HOUR); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(
      new QLabel(tr("Failed notification settings - for all notification channels"), this));
  layout->addWidget(attempts_);
  layout->addWidget(attempts_to_send_);
  layout->addWidget(time_);
  layout->addWidget(time_to_send_);
  layout->addStretch();
}

void FailedNotificationsTab::stop() {
  // The element type is spelled out because the list mixes two editor classes that share the
  // BoundEditor base. A new editor must be added here to be stopped.
  for (config::BoundEditor* editor : std::initializer_list<config::BoundEditor*>{
           attempts_, attempts_to_send_, time_, time_to_send_})
    editor->stop();
}

}  // namespace corvexa::eventbus
