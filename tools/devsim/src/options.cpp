/*
 * Turns the command line into an Options value. parse looks each argument up in a table that maps
 * an option name to a setter, and the setter checks the text and writes one field through a member
 * pointer. Fields that are not named keep the defaults of the class, and a repeated option keeps
 * its last value. The first problem stops the parsing with a message in error.
 */
#include "options.h"

#include <QMap>
#include <functional>

namespace corvexa::devsim {

namespace {

using Setter = std::function<bool(Options&, const QString&)>;

// Writes the port only when the text is a whole number from 0 to 65535, so a refused value such as
// 65536 leaves the old one in place.
bool set_port(int& port, const QString& text) {
  bool ok = false;
  const int value = text.toInt(&ok);
  if (!ok || value < 0 || value > 65535) return false;
  port = value;
  return true;
}

Setter milliseconds(int Options::*member) {
  return [member](Options& o, const QString& v) {
    bool ok = false;
    const int value = v.toInt(&ok);
    if (!ok || value < 0) return false;
    o.*member = value;
    return true;
  };
}

Setter text(QString Options::*member) {
  return [member](Options& o, const QString& v) {
    o.*member = v;
    return true;
  };
}

// Zero and negative factors are refused.
Setter factor(double Options::*member) {
  return [member](Options& o, const QString& v) {
    bool ok = false;
    const double value = v.toDouble(&ok);
    if (!ok || value <= 0) return false;
    o.*member = value;
    return true;
  };
}

Setter port(int Options::*member) {
  return [member](Options& o, const QString& v) { return set_port(o.*member, v); };
}

const QMap<QString, Setter>& valued_options() {
  // Built once, on the first call. parse compares iterators from separate calls, which works
  // because each call returns this same map.
  static const QMap<QString, Setter> setters{
      {"--root", text(&Options::root)},
      {"--bind", text(&Options::bind)},
      {"--guest-port", port(&Options::guest_port)},
      {"--oper-port", port(&Options::oper_port)},
      {"--admin-port", port(&Options::admin_port)},
      {"--vm-url", text(&Options::vm_url)},
      {"--mqtt-url", text(&Options::mqtt_url)},
      {"--serial", text(&Options::serial)},
      {"--name", text(&Options::name)},
      {"--discovery-iface", text(&Options::discovery_iface)},
      {"--request-log", text(&Options::request_log)},
      {"--faults", text(&Options::faults)},
      {"--fill-metrics-days", port(&Options::fill_metrics_days)},
      {"--restart-ms", milliseconds(&Options::restart_ms)},
      {"--rule-time-scale", factor(&Options::rule_time_scale)},
  };
  return setters;
}

}  // namespace

std::optional<Options> Options::parse(const QStringList& arguments, QString* error) {
  Options options;
  // Starts at 1 because the first argument is the program's name.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    if (arg == "--seed") {
      options.seed = true;
      continue;
    }
    const auto setter = valued_options().constFind(arg);
    if (setter == valued_options().constEnd()) {
      *error = "unknown option " + arg;
      return std::nullopt;
    }
    // The next argument is taken as the value whatever it looks like: "--name --seed" sets the
    // name to "--seed". The length check must come first, as it guards the index.
    if (i + 1 >= arguments.size() || !(*setter)(options, arguments[++i])) {
      *error = "bad or missing value for " + arg;
      return std::nullopt;
    }
  }
  // Checked after the loop so that --root may stand anywhere; an empty value is refused as well.
  if (options.root.isEmpty()) {
    *error = "--root is required";
    return std::nullopt;
  }
  return options;
}

QString Options::usage() {
  return "usage: devsim --root DIR [--seed] [--bind 127.0.0.1] [--guest-port 80]\n"
         "  [--oper-port 3300] [--admin-port 3400] [--vm-url http://127.0.0.1:8428]\n"
         "  [--mqtt-url tcp://127.0.0.1:1883] [--serial SN] [--name NAME]\n"
         "  [--discovery-iface IFACE] [--request-log FILE] [--faults FILE]\n"
         "  [--fill-metrics-days N] [--restart-ms 3000] [--rule-time-scale 1]\n";
}

}  // namespace corvexa::devsim
