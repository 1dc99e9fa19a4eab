/*
 * Keeps one simulated device and its temporary folder for a whole suite and gives the tests their
 * ways in: HTTP clients, the fault file, the request log and the files under the device's root.
 * The options point into the folder, so it is created before the device and removed after it.
 * Faults go back to none after each test.
 */
#include "devsim_fixture.h"

#include <QFile>
#include <QJsonObject>

#include "options.h"

std::unique_ptr<QTemporaryDir> DevsimTest::dir_;
std::unique_ptr<corvexa::devsim::Devsim> DevsimTest::device_;

void DevsimTest::SetUpTestSuite() {
  dir_ = std::make_unique<QTemporaryDir>();
  corvexa::devsim::Options options;
  options.root = dir_->filePath("root");
  options.seed = true;
  // Port 0 asks for free ports; client() gets the real numbers from the device.
  options.guest_port = options.oper_port = options.admin_port = 0;
  options.request_log = dir_->filePath("requests.jsonl");
  options.faults = dir_->filePath("faults.json");
  options.serial = "SN-TEST-42";
  options.name = "bench-device";
  // Long enough to be seen between two requests, short enough to wait out.
  options.restart_ms = 1500;
  device_ = std::make_unique<corvexa::devsim::Devsim>(options);
  ASSERT_TRUE(device_->start());
}

void DevsimTest::TearDownTestSuite() {
  device_.reset();
  dir_.reset();
}

void DevsimTest::TearDown() { set_faults("{}"); }

// Any name other than "guest" and "oper" selects the admin port.
httplib::Client DevsimTest::client(const QString& api) {
  const int port = api == "guest"  ? device_->guest_port()
                   : api == "oper" ? device_->oper_port()
                                   : device_->admin_port();
  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(10, 0);
  return c;
}

QJsonDocument DevsimTest::json(const httplib::Result& result) {
  // No answer gives a null document, so the fields read from it are empty.
  if (!result) return {};
  return QJsonDocument::fromJson(QByteArray::fromStdString(result->body));
}

void DevsimTest::set_faults(const QByteArray& json) {
  QFile file(dir_->filePath("faults.json"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(json);
}

QList<QJsonObject> DevsimTest::request_log() {
  QFile file(dir_->filePath("requests.jsonl"));
  QList<QJsonObject> lines;
  if (!file.open(QIODevice::ReadOnly)) return lines;
  for (const QByteArray& line : file.readAll().split('\n')) {
    // The newline after the last record leaves an empty piece at the end.
    if (!line.isEmpty()) lines.append(QJsonDocument::fromJson(line).object());
  }
  return lines;
}

QString DevsimTest::root_file(const QString& relative) {
  QFile file(dir_->filePath("root/" + relative));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

httplib::MultipartFormDataItems DevsimTest::config_part(const std::string& content) {
  return {{"config_file", content, "upload.ini", "text/plain"}};
}
