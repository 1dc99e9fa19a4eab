#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// One devsim_camera on loopback for the tests: a free HTTP port, the given
// password and extra options; stopped when it goes out of scope.
class CameraProcess {
public:
  explicit CameraProcess(const QString& password, const QStringList& extra = {});
  ~CameraProcess();
  CameraProcess(const CameraProcess&) = delete;
  CameraProcess& operator=(const CameraProcess&) = delete;

  bool ok() const { return port_ > 0; }
  int port() const { return port_; }
  QString address() const { return QString("127.0.0.1:%1").arg(port_); }
  QString device_service() const { return "http://" + address() + "/onvif/device_service"; }
  // What the camera logged so far (one line per call it answered).
  QString log();

private:
  QProcess process_;
  QString output_;
  int port_ = -1;
};
