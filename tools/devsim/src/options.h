#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace corvexa::devsim {

// Command line of the simulator; the test bed starts it with these options, so
// their names stay stable (README.md lists them).
class Options {
public:
  QString root;
  bool seed = false;
  QString bind = "127.0.0.1";
  int guest_port = 80;
  int oper_port = 3300;
  int admin_port = 3400;
  QString vm_url;
  QString mqtt_url;
  QString serial = "CVX-SIM-0001";
  QString name = "devsim";
  QString discovery_iface;
  QString request_log;
  QString faults;
  int fill_metrics_days = 0;
  int restart_ms = 3000;
  double rule_time_scale = 1.0;

  // Returns the options or, through `error`, why the command line is refused.
  static std::optional<Options> parse(const QStringList& arguments, QString* error);
  static QString usage();
};

}  // namespace corvexa::devsim
