#pragma once
// Simulated devices for integration tests: brings N devices up with
// scripts/devices into a private settings folder and takes them down again
// when it goes out of scope, whatever the test's outcome.
//
// Every test that uses it runs under ctest with RESOURCE_LOCK device_testbed:
// the devices' addresses (10.213.1.i) are the same for every run, so two test
// beds may not share the console-side namespace at the same time.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace corvexa::test {

struct SimulatedDevice {
  int index = 0;
  QString name;
  QString ip;  // SSH on port 22 at this bridge address
  QString serial;
  QString netns;
  QStringList pipelines;  // each served as rtsp://localhost:8554/<pipeline> on the device
  QString logs_dir;
};

// A simulated ONVIF IP camera on the test bed's bridge: WS-Discovery and the
// device service at `device_service`, its streams over RTSP with the same
// credentials (rtsp://<ip>:554/Streaming/Channels/<profile>01).
struct SimulatedCamera {
  int index = 0;
  QString ip;  // 10.213.2.<index>
  QString netns;
  QString user;
  QString password;
  int profiles = 0;
  QString device_service;  // http://<ip>/onvif/device_service
  QString logs_dir;
};

struct TestbedOptions {
  int cameras = 0;
  // Empty: the test bed's own, which holds '@', ':' and '/' so that every
  // address made of it has to be percent-encoded.
  QString camera_password;
  // Each camera waits this long before every ONVIF answer, as real ones do.
  int camera_answer_delay_ms = 0;
};

class DeviceTestbed {
public:
  // Brings `count` devices up; see ok() and error(). The settings folder is
  // a fresh temporary one unless `settings_dir` names one.
  explicit DeviceTestbed(int count, const QString& settings_dir = {});
  // The same, with cameras beside the devices.
  DeviceTestbed(int count, const TestbedOptions& options, const QString& settings_dir = {});
  ~DeviceTestbed();
  DeviceTestbed(const DeviceTestbed&) = delete;
  DeviceTestbed& operator=(const DeviceTestbed&) = delete;

  bool ok() const { return ok_; }
  // What scripts/devices printed when bringing the devices up failed.
  QString error() const { return error_; }

  const QList<SimulatedDevice>& devices() const { return devices_; }
  const SimulatedDevice& device(int index) const { return devices_.at(index - 1); }
  const QList<SimulatedCamera>& cameras() const { return cameras_; }
  const SimulatedCamera& camera(int index) const { return cameras_.at(index - 1); }

  QString settings_dir() const { return settings_dir_; }
  // The device records scripts/devices wrote into the settings folder's
  // registry, in its order.
  QList<QJsonObject> registered_devices() const;
  // Every request a device's APIs answered so far, oldest first, as devsim
  // logs them ({"api", "method", "path", "query", ...}).
  QList<QJsonObject> requests(int index) const;
  QString known_hosts() const { return settings_dir_ + "/known_hosts"; }
  // Private key of a role ("viewer", "operator", "admin"); `.pub` beside it.
  QString key(const QString& role) const { return settings_dir_ + "/keys/" + role + ".id"; }
  // The device account a role logs in as.
  static QString account(const QString& role);
  QString bridge_address() const { return bridge_address_; }
  QString bridge() const { return bridge_; }

  // scripts/devices fault <index> <arguments...>; output gets what it printed.
  // A camera's index with camera-stop or camera-start stops or starts it.
  bool fault(int index, const QStringList& arguments, QString* output = nullptr) const;
  // Runs a command inside a device's namespace and returns its exit status.
  int exec(int index, const QStringList& command, QString* output = nullptr) const;

  static QString source_dir();
  static QString build_dir();

private:
  // Runs scripts/devices; output gets everything it printed, standard_output
  // only what went there (the JSON summary of up).
  bool devices_script(const QStringList& arguments, int timeout_ms, QString* output,
                      QString* standard_output = nullptr) const;

  QTemporaryDir temporary_;
  QString settings_dir_;
  QString bridge_address_;
  QString bridge_;
  QList<SimulatedDevice> devices_;
  QList<SimulatedCamera> cameras_;
  bool ok_ = false;
  QString error_;
};

}  // namespace corvexa::test
