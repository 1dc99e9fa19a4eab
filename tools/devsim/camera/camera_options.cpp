/*
 * Turns the camera's command line into a CameraOptions value through a table that maps each option
 * name to a setter. A setter checks one value and writes it through a member pointer; parse()
 * walks the name and value pairs and gives up at the first bad one. The finished options also
 * build the service URLs that the camera hands out.
 */
#include "camera_options.h"

#include <QMap>
#include <functional>

namespace corvexa::devsim::camera {

namespace {

using Setter = std::function<bool(CameraOptions&, const QString&)>;

// The value is stored even when it is refused; that does no harm because parse() then drops the
// whole options object.
Setter text(QString CameraOptions::*member, bool may_be_empty = false) {
  return [member, may_be_empty](CameraOptions& o, const QString& v) {
    o.*member = v;
    return may_be_empty || !v.isEmpty();
  };
}

// Both bounds are inclusive, and text that is not wholly a number fails: for --profiles, 9 is
// taken while 10 and "4x" are refused.
Setter number(int CameraOptions::*member, int low, int high) {
  return [member, low, high](CameraOptions& o, const QString& v) {
    bool ok = false;
    const int value = v.toInt(&ok);
    if (!ok || value < low || value > high) return false;
    o.*member = value;
    return true;
  };
}

const QMap<QString, Setter>& setters() {
  static const QMap<QString, Setter> all{
      {"--bind", text(&CameraOptions::bind)},
      {"--http-port", number(&CameraOptions::http_port, 0, 65535)},
      {"--rtsp-host", text(&CameraOptions::rtsp_host)},
      {"--rtsp-port", number(&CameraOptions::rtsp_port, 1, 65535)},
      {"--user", text(&CameraOptions::user)},
      {"--password", text(&CameraOptions::password, true)},
      {"--profiles", number(&CameraOptions::profiles, 1, 9)},
      {"--answer-delay-ms", number(&CameraOptions::answer_delay_ms, 0, 60000)},
      {"--name", text(&CameraOptions::name)},
      {"--discovery-port", number(&CameraOptions::discovery_port, 1, 65535)},
  };
  return all;
}

}  // namespace

std::optional<CameraOptions> CameraOptions::parse(const QStringList& arguments, QString* error) {
  CameraOptions options;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    const auto setter = setters().constFind(arg);
    if (setter == setters().constEnd()) {
      if (error) *error = "unknown option " + arg;
      return std::nullopt;
    }
    // The bounds check must come first, as it keeps arguments[i + 1] from being read past the end.
    if (i + 1 >= arguments.size() || !(*setter)(options, arguments[i + 1])) {
      if (error) *error = "bad or missing value for " + arg;
      return std::nullopt;
    }
    // Steps over the value, so with the loop's own increment i goes from 1 to 3. A repeated option
    // overwrites the earlier one.
    ++i;
  }
  // Done after the loop so that --bind counts wherever it stands on the line.
  if (options.rtsp_host.isEmpty()) options.rtsp_host = options.bind;
  return options;
}

QString CameraOptions::usage() {
  return "usage: devsim_camera [--bind 127.0.0.1] [--http-port 80] [--password PW]\n"
         "         [--rtsp-host IP] [--rtsp-port 554] [--user admin] [--profiles 4]\n"
         "         [--answer-delay-ms MS] [--name NAME] [--discovery-port 3702]\n";
}

QString CameraOptions::service_address(const QString& path) const {
  const QString port = http_port == 80 ? QString() : QString(":%1").arg(http_port);
  return QString("http://%1%2%3").arg(bind, port, path);
}

}  // namespace corvexa::devsim::camera
