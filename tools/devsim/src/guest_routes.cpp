/*
 * Serves the guest API: media listings and downloads, pipelines, logs, alerts and a Grafana page
 * behind a bearer key. install() binds each URL to a lambda that calls one private method, and
 * that method gathers its data through the references in parts_ and answers through Reply.
 * Downloads take a longer path, asking for injected faults before the file is read and perhaps
 * switching to a body that breaks off. The handlers hold this object's address, so it must outlive
 * the server's use of them.
 */
#include "guest_routes.h"

#include <httplib.h>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <memory>

#include "alert_store.h"
#include "device_catalog.h"
#include "device_state.h"
#include "device_tree.h"
#include "faults.h"
#include "media_index.h"
#include "recent_segments.h"
#include "reply.h"

namespace corvexa::devsim {

namespace {

constexpr const char* kLogFolder = "var/log/ai";
constexpr const char* kGrafanaKeyFile = "etc/ai/grafana.key";

QString qs(const std::string& s) { return QString::fromStdString(s); }

// A missing or unreadable parameter gives an invalid time, which MediaIndex::segments() takes as
// no limit on that side.
QDateTime param_time(const httplib::Request& req, const char* name) {
  return QDateTime::fromString(qs(req.get_param_value(name)), Qt::ISODate);
}

}  // namespace

GuestRoutes::GuestRoutes(Parts parts) : parts_(parts) {}

void GuestRoutes::install(httplib::Server& http) const {
  install_media(http);
  install_logs(http);
  http.Get("/api/pipelines/?", [this](const auto&, auto& r) { pipelines(r); });
  http.Get("/api/shared_data/list/alerts", [this](const auto& q, auto& r) { alerts(q, r); });
  http.Get(R"(/grafana(/.*)?)", [this](const auto& q, auto& r) { grafana(q, r); });
}

void GuestRoutes::install_media(httplib::Server& http) const {
  http.Get("/api/media/?", [this](const auto&, auto& res) {
    Reply::ok(res, QJsonArray::fromStringList(parts_.media.recorded("streams")));
  });
  // The name is a single path part, as the group accepts no slash.
  http.Get(R"(/api/media/streams/([^/]+))",
           [this](const auto& q, auto& r) { segments(q, r, "streams"); });
  http.Get(R"(/api/media/pipelines/([^/]+))",
           [this](const auto& q, auto& r) { segments(q, r, "pipelines"); });
  http.Get(R"(/rec/(.+))", [this](const auto& q, auto& r) { media_file(q, r); });
}

void GuestRoutes::install_logs(httplib::Server& http) const {
  http.Get("/api/system/logs/?", [this](const auto&, auto& r) { log_folders(r); });
  http.Get(R"(/api/system/logs/(.+))", [this](const auto& q, auto& r) { log_file(q, r); });
}

void GuestRoutes::segments(const httplib::Request& req, httplib::Response& res,
                           const char* kind) const {
  const QString name = qs(req.matches[1].str());
  // An unknown name is a 404, while a known one without segments in the asked period gets an empty
  // list.
  if (!parts_.media.recorded(kind).contains(name))
    return Reply::error(res, 404, QString("No recordings of %1").arg(name));
  Reply::ok(
      res, parts_.media.segments(kind, name, param_time(req, "dt_from"), param_time(req, "dt_to")));
}

void GuestRoutes::pipelines(httplib::Response& res) const {
  QJsonArray items;
  for (const auto& p : parts_.catalog.pipelines()) {
    items.append(QJsonObject{{"pipeline", p.id},
                             {"name", p.name},
                             {"status", parts_.state.pipeline_status(p.id)},
                             {"sources", QJsonArray::fromStringList(p.sources)}});
  }
  Reply::ok(res, items);
}

void GuestRoutes::log_folders(httplib::Response& res) const {
  QJsonObject folders;
  const auto base = parts_.tree.resolve(kLogFolder);
  // Without a log folder the answer is an empty object, not an error.
  if (base) {
    for (const QString& dir : QDir(*base).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      const QStringList files = QDir(*base + '/' + dir).entryList(QDir::Files, QDir::Name);
      folders.insert(dir, QJsonArray::fromStringList(files));
    }
  }
  Reply::ok(res, folders);
}

void GuestRoutes::log_file(const httplib::Request& req, httplib::Response& res) const {
  const QString path = DeviceTree::normalise(qs(req.matches[1].str()));
  const auto data = parts_.tree.resolve(QString(kLogFolder) + '/' + path)
                        ? parts_.tree.read(QString(kLogFolder) + '/' + path)
                        : std::nullopt;
  if (path.split('/').contains("..") || !data)
    return Reply::error(res, 404, "No such log file " + path);
  QStringList lines = QString::fromUtf8(*data).split('\n');
  // A final newline leaves an empty string after the split, which is not a line: "a\nb\n" splits
  // into three parts and is answered as two lines. An empty file becomes an empty list.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  bool ok = false;
  const int last = qs(req.get_param_value("last")).toInt(&ok);
  // With five lines and last=2, mid(3) keeps the fourth and fifth. last=0 gives an empty list; a
  // missing, negative or non-numeric value, or one not below the line count, gives the whole file.
  if (ok && last >= 0 && last < lines.size()) lines = lines.mid(lines.size() - last);
  Reply::json(res, 200, QJsonArray::fromStringList(lines));
}

void GuestRoutes::alerts(const httplib::Request& req, httplib::Response& res) const {
  bool ok = false;
  const double since = qs(req.get_param_value("timestamp")).toDouble(&ok);
  // Without a readable timestamp the search starts from 0.
  Reply::ok(res, parts_.alerts.newer_than(ok ? since : 0));
}

void GuestRoutes::media_file(const httplib::Request& req, httplib::Response& res) const {
  const QString below = qs(req.matches[1].str());
  const QString rel = QString(MediaIndex::kMediaFolder) + '/' + below;
  if (rel.split('/').contains("..")) return Reply::error(res, 403, "Path outside media");
  const Faults::MediaFault fault = parts_.faults.for_media();
  // An injected status wins before the file is looked for, so even a missing file gets that status
  // and not a 404.
  if (fault.status != 0) return Reply::error(res, fault.status, "fault injected by the test bed");
  // Has to come before the read, so that the read sees whatever this call changes in the tree.
  parts_.recent.prepare(below, QDateTime::currentDateTime());
  const auto data = parts_.tree.read(rel);
  if (!data) return Reply::error(res, 404, "No such media file");
  // A negative limit means no cut, and an empty file has nothing to break off, so both take the
  // ordinary way below.
  if (fault.cut_after_bytes >= 0 && !data->isEmpty())
    return send_cut(res, *data, Reply::content_type_for(rel), fault.cut_after_bytes);
  Reply::bytes(res, *data, Reply::content_type_for(rel));
}

// The answer promises the whole file (or range) in its Content-Length; a
// provider that gives up makes the server drop the connection there, which is
// what a client sees when a device's link breaks in the middle of a download.
void GuestRoutes::send_cut(httplib::Response& res, const QByteArray& data, const std::string& type,
                           qint64 cut_after_bytes) {
  // The server asks for the body after the handler has returned, when the caller's data is gone,
  // so the provider owns a copy. The byte count is shared likewise, to last from one call to the
  // next.
  auto body = std::make_shared<QByteArray>(data);
  auto sent = std::make_shared<qint64>(0);
  res.set_content_provider(
      static_cast<size_t>(data.size()), type,
      [body, sent, cut_after_bytes](size_t offset, size_t length, httplib::DataSink& sink) {
        // With a limit of 4096 and 10000 bytes asked for, the first call sends 4096; the next has
        // 0 left and returns false. The limit counts bytes sent, not the position in the file, so
        // a range request gets its full allowance too. A limit beyond the requested length cuts
        // nothing.
        const qint64 allowed =
            std::min<qint64>(static_cast<qint64>(length), cut_after_bytes - *sent);
        if (allowed <= 0) return false;
        sink.write(body->constData() + offset, static_cast<size_t>(allowed));
        *sent += allowed;
        return true;
      });
}

void GuestRoutes::grafana(const httplib::Request& req, httplib::Response& res) const {
  const QByteArray key = parts_.tree.read(kGrafanaKeyFile).value_or("").trimmed();
  const std::string expected = "Bearer " + key.toStdString();
  // An absent or blank key file refuses everyone; without the isEmpty() test a header holding just
  // the prefix would match. The key is read on each request, so a changed file counts at once.
  if (key.isEmpty() || req.get_header_value("Authorization") != expected) {
    res.set_header("WWW-Authenticate", "Bearer");
    return Reply::error(res, 401, "Invalid API key");
  }
  res.set_content(
      "<!DOCTYPE html><html><head><title>Grafana</title></head><body>"
      "<h1>Detections</h1><p>Dashboards of this device.</p></body></html>",
      "text/html; charset=utf-8");
}

}  // namespace corvexa::devsim
