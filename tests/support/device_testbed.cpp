/*
 * Drives scripts/devices as a child process: the constructor runs its up command and fills the
 * lists of devices and cameras from the JSON summary it prints, and the destructor runs down. The
 * settings folder ties the calls together, since up, fault and down are each given it and the
 * registry is read back from it. Each run of the script blocks until it ends or its time is up. A
 * failed up does not throw; it leaves ok() false and the output in error(), so a test has to check
 * ok() before it asks for a device.
 */
#include "support/device_testbed.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace corvexa::test {

namespace {

constexpr int UP_TIMEOUT_MS = 120000;
constexpr int DOWN_TIMEOUT_MS = 60000;
constexpr int FAULT_TIMEOUT_MS = 30000;

// An executable scripts/devices is what marks a folder as the root of the source tree.
bool has_devices_script(const QString& folder) {
  return QFileInfo(folder + "/scripts/devices").isExecutable();
}

}  // namespace

QList<QJsonObject> DeviceTestbed::registered_devices() const {
  QFile file(settings_dir_ + "/database.json");
  QList<QJsonObject> devices;
  if (!file.open(QIODevice::ReadOnly)) return devices;
  for (const QJsonValue& value : QJsonDocument::fromJson(file.readAll()).array())
    if (value.toObject().value("type").toString() == "device") devices << value.toObject();
  return devices;
}

QList<QJsonObject> DeviceTestbed::requests(int index) const {
  QFile log(device(index).logs_dir + "/requests.log");
  QList<QJsonObject> requests;
  if (!log.open(QIODevice::ReadOnly)) return requests;
  for (const QByteArray& line : log.readAll().split('\n')) {
    const QJsonObject request = QJsonDocument::fromJson(line).object();
    // The split leaves an empty entry after the last newline, and a line still being written may
    // not parse; both give an empty object and are passed over.
    if (!request.isEmpty()) requests << request;
  }
  return requests;
}

QString DeviceTestbed::source_dir() {
  const QString configured = qEnvironmentVariable("CORVEXA_SOURCE_DIR");
  if (!configured.isEmpty()) return configured;
  // Test executables live in <build>/tests and build folders sit in the
  // source tree; fall back on where this file was compiled from.
  QDir dir(QCoreApplication::applicationDirPath());
  // Looks at four folders at most, the starting one included: from <source>/build/tests it tries
  // tests, then build, and finds the script in the third.
  for (int up = 0; up < 4 && !dir.isRoot(); ++up, dir.cdUp()) {
    if (has_devices_script(dir.path())) return dir.path();
  }
  return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absoluteFilePath("../..");
}

QString DeviceTestbed::build_dir() {
  return QDir(QCoreApplication::applicationDirPath() + "/..").absolutePath();
}

QString DeviceTestbed::account(const QString& role) {
  if (role == "viewer") return "aigst";
  if (role == "operator") return "aiusr";
  if (role == "admin") return "aiops";
  return {};
}

DeviceTestbed::DeviceTestbed(int count, const QString& settings_dir)
    : DeviceTestbed(count, TestbedOptions{}, settings_dir) {}

DeviceTestbed::DeviceTestbed(int count, const TestbedOptions& options, const QString& settings_dir)
    : temporary_(QDir::tempPath() + "/corvexa-testbed-XXXXXX") {
  // The default folder lies inside temporary_, a member, so it is removed only after the
  // destructor's body has run down on it. A folder named by the caller stays.
  settings_dir_ = settings_dir.isEmpty() ? temporary_.path() + "/.corvexa-gui" : settings_dir;
  QDir().mkpath(settings_dir_);
  QStringList arguments{"up",          QString::number(count), "--settings",
                        settings_dir_, "--owner-pid",          QString::number(::getpid())};
  // The simulator built beside this test, so an ASan build tests its own.
  const QString devsim = build_dir() + "/tools/devsim/devsim";
  const QString rtsp = build_dir() + "/tools/devsim/rtsp/devsim_rtsp";
  // A simulator that was not built is left out of the arguments, and the choice is then up to the
  // script.
  if (QFileInfo(devsim).isExecutable()) arguments << "--devsim" << devsim;
  if (QFileInfo(rtsp).isExecutable()) arguments << "--rtsp" << rtsp;
  if (options.cameras > 0) {
    arguments << "--cameras" << QString::number(options.cameras);
    if (!options.camera_password.isEmpty())
      arguments << "--camera-password" << options.camera_password;
    if (options.camera_answer_delay_ms > 0)
      arguments << "--camera-answer-delay-ms" << QString::number(options.camera_answer_delay_ms);
    const QString camera = build_dir() + "/tools/devsim/camera/devsim_camera";
    if (QFileInfo(camera).isExecutable()) arguments << "--camera" << camera;
  }

  QString output;
  QString summary_text;
  if (!devices_script(arguments, UP_TIMEOUT_MS, &output, &summary_text)) {
    error_ = output;
    return;
  }
  // Parsed from standard output alone, as a warning on standard error mixed into the text would
  // break the JSON; output holds both for the error message.
  const QJsonObject summary = QJsonDocument::fromJson(summary_text.toUtf8()).object();
  bridge_address_ = summary.value("bridge_address").toString();
  bridge_ = summary.value("bridge").toString();
  for (const QJsonValue& value : summary.value("devices").toArray()) {
    const QJsonObject record = value.toObject();
    SimulatedDevice device;
    device.index = record.value("index").toInt();
    device.name = record.value("name").toString();
    device.ip = record.value("ip").toString();
    device.serial = record.value("serial").toString();
    device.netns = record.value("netns").toString();
    device.logs_dir = record.value("logs").toString();
    for (const QJsonValue& pipeline : record.value("pipelines").toArray())
      device.pipelines << pipeline.toString();
    devices_ << device;
  }
  for (const QJsonValue& value : summary.value("cameras").toArray()) {
    const QJsonObject record = value.toObject();
    // The values go in by position, so they must follow the order of the fields in
    // SimulatedCamera; two swapped strings would still compile.
    cameras_ << SimulatedCamera{record.value("index").toInt(),
                                record.value("ip").toString(),
                                record.value("netns").toString(),
                                record.value("user").toString(),
                                record.value("password").toString(),
                                record.value("profiles").toInt(),
                                record.value("device_service").toString(),
                                record.value("logs").toString()};
  }
  // device(i) and camera(i) read entry i - 1, so the counts must match for indexes 1 to count to
  // be valid. The lookup also relies on the summary listing them in index order.
  ok_ = devices_.size() == count && cameras_.size() == options.cameras;
  if (!ok_) error_ = "unexpected summary from scripts/devices up:\n" + output;
}

DeviceTestbed::~DeviceTestbed() {
  // Also after a failed up: it may have left pieces behind when it was cut
  // short, and down is a no-op when there is nothing.
  devices_script({"down", "--settings", settings_dir_}, DOWN_TIMEOUT_MS, nullptr);
}

bool DeviceTestbed::fault(int index, const QStringList& arguments, QString* output) const {
  // For index 2 and camera-stop this runs: scripts/devices fault --settings <folder> 2
  // camera-stop.
  return devices_script(
      QStringList{"fault", "--settings", settings_dir_, QString::number(index)} + arguments,
      FAULT_TIMEOUT_MS, output);
}

// A result of -1 means that the command could not be started, overran its time or crashed; in the
// first two cases output is left untouched. What it printed on both channels comes back as one
// text.
int DeviceTestbed::exec(int index, const QStringList& command, QString* output) const {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start("ip", QStringList{"netns", "exec", device(index).netns} + command);
  if (!process.waitForFinished(FAULT_TIMEOUT_MS)) {
    process.kill();
    process.waitForFinished();
    return -1;
  }
  if (output) *output = QString::fromUtf8(process.readAll());
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool DeviceTestbed::devices_script(const QStringList& arguments, int timeout_ms, QString* output,
                                   QString* standard_output) const {
  QProcess process;
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.start(source_dir() + "/scripts/devices", arguments);
  const bool finished = process.waitForFinished(timeout_ms);
  if (!finished) {
    process.terminate();
    // The script gets 10 s to end by itself after the request to terminate, before it is killed.
    // The wait after that collects the child, so that process is not destroyed while it still
    // runs.
    if (!process.waitForFinished(10000)) process.kill();
    process.waitForFinished();
  }
  const QString out = QString::fromUtf8(process.readAllStandardOutput());
  if (standard_output) *standard_output = out;
  if (output) *output = out + QString::fromUtf8(process.readAllStandardError());
  if (!finished) {
    if (output) *output += "\nscripts/devices did not finish in time";
    return false;
  }
  // The exit code means nothing after a crash, so the exit status is checked first.
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace corvexa::test
