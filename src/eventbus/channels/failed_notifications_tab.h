#pragma once
// "Failed notifications settings": the notifier's policy for notifications
// that could not be sent, for all channels, bound to the default section of
// the failed-notification file. Event-loop thread only.

#include <QWidget>

namespace corvexa::config {
class CheckboxActive;
class ConfigurationManager;
class SliderActive;
}  // namespace corvexa::config

namespace corvexa::eventbus {

class FailedNotificationsTab : public QWidget {
  Q_OBJECT
public:
  FailedNotificationsTab(config::ConfigurationManager* manager, QWidget* parent = nullptr);

  config::CheckboxActive* attempts() const { return attempts_; }
  config::SliderActive* attempts_to_send() const { return attempts_to_send_; }
  config::CheckboxActive* time() const { return time_; }
  config::SliderActive* time_to_send() const { return time_to_send_; }
  void stop();

private:
  config::CheckboxActive* attempts_;
  config::SliderActive* attempts_to_send_;
  config::CheckboxActive* time_;
  config::SliderActive* time_to_send_;
};

}  // namespace corvexa::eventbus
