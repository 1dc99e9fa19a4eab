#pragma once
// The "Firewall" tab of the network settings: the device firewall's report
// in a monospaced view and the one button its state allows ("Enable device
// firewall" only when the report says it is not active). After an enable
// answer the status is to be refreshed a moment later. Event-loop thread.

#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

#include "system/network/firewall_report.h"

class QPlainTextEdit;
class QPushButton;

namespace corvexa::system {

class FirewallConfig : public QWidget {
  Q_OBJECT
public:
  // The device's answer to an enable: its status and message, or nothing
  // when the request failed.
  struct EnableAnswer {
    QString status;
    QString message;
  };
  using EnableFirewall =
      std::function<void(std::function<void(const std::optional<EnableAnswer>&)> done)>;
  static constexpr std::chrono::milliseconds REFRESH_DELAY{250};

  FirewallConfig(EnableFirewall enable, std::function<void(const QString& line)> journal,
                 QWidget* parent = nullptr);

  // The report as the device gave it; none while there is no report.
  void set_ufw_data(const std::optional<QString>& text);
  void enable_ufw();
  void set_refresh_delay(std::chrono::milliseconds delay) { refresh_.setInterval(delay); }

  QPlainTextEdit* report_view() const { return report_; }
  QPushButton* action_button() const { return button_; }

Q_SIGNALS:
  void refresh_requested();

private:
  void show_button(const FirewallButton& button);

  EnableFirewall enable_;
  std::function<void(const QString&)> journal_;
  QPlainTextEdit* report_ = nullptr;
  QPushButton* button_ = nullptr;
  QTimer refresh_;
  FirewallReport current_;
};

}  // namespace corvexa::system
