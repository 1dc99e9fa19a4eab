#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace corvexa::devsim::camera {

// Command line of the simulated camera; scripts/devices starts it with these
// options, so their names stay stable (tools/devsim/README.md lists them).
class CameraOptions {
public:
  QString bind = "127.0.0.1";
  int http_port = 80;
  QString rtsp_host;  // the bind address when empty
  int rtsp_port = 554;
  QString user = "admin";
  QString password;
  int profiles = 4;
  int answer_delay_ms = 0;
  QString name = "Simulated camera";
  int discovery_port = 3702;

  // Returns the options or, through `error`, why the command line is refused.
  static std::optional<CameraOptions> parse(const QStringList& arguments, QString* error);
  static QString usage();

  // The address the camera's services are reached at: the port only when it
  // is not HTTP's own.
  QString service_address(const QString& path) const;
};

}  // namespace corvexa::devsim::camera
