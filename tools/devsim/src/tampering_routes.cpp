#include "tampering_routes.h"

#include <httplib.h>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include "device_tree.h"
#include "reply.h"

namespace corvexa::devsim {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

QStringList subfolders(const std::optional<QString>& folder) {
  if (!folder) return {};
  return QDir(*folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QString state_of(const DeviceTree& tree, const QString& camera) {
  return QString::fromUtf8(tree.read(camera + "/state").value_or("OK")).trimmed();
}

}  // namespace

TamperingRoutes::TamperingRoutes(const DeviceTree& tree) : tree_(tree) {}

void TamperingRoutes::install(httplib::Server& http) const {
  const std::string cam = R"(/tamp/tampering/([^/]+)/([^/]+))";
  http.Get("/tamp/tampering/exists", [](const auto&, auto& res) { Reply::ok(res, true); });
  http.Get("/tamp/tampering/states", [this](const auto&, auto& r) { states(r); });
  http.Get(R"(/tamp/tampering/image/(.+))", [this](const auto& q, auto& r) { image(q, r); });
  http.Get(cam + "/state_history", [this](const auto& q, auto& r) { history(q, r); });
  http.Get(cam + "/list_backgrounds", [this](const auto& q, auto& r) { backgrounds(q, r); });
  http.Post(cam + R"(/background_add/([^/]+)/(\d+))",
            [this](const auto& q, auto& r) { add_background(q, r); });
  http.Delete(cam + R"(/background/([^/]+))",
              [this](const auto& q, auto& r) { delete_background(q, r); });
}

QString TamperingRoutes::camera_folder(const httplib::Request& req) const {
  return QString("%1/cameras/%2/%3").arg(kFolder, qs(req.matches[1]), qs(req.matches[2]));
}

void TamperingRoutes::states(httplib::Response& res) const {
  QJsonObject cameras;
  const QString base = QString(kFolder) + "/cameras";
  for (const QString& storage : subfolders(tree_.resolve(base))) {
    QJsonObject of_storage;
    for (const QString& camera : subfolders(tree_.resolve(base + '/' + storage))) {
      const QString folder = base + '/' + storage + '/' + camera;
      of_storage.insert(
          camera, QJsonObject{{"state", state_of(tree_, folder)},
                              {"checked",
                               QDateTime::currentDateTime().addSecs(-30).toString(Qt::ISODate)}});
    }
    cameras.insert(storage, of_storage);
  }
  Reply::ok(res, QJsonObject{{"cameras", cameras}});
}

void TamperingRoutes::history(const httplib::Request& req, httplib::Response& res) const {
  const QString folder = camera_folder(req);
  const auto images = tree_.resolve(folder + "/images");
  if (!images || !QFileInfo(*images).isDir()) return Reply::error(res, 404, "No such camera");
  QJsonArray items;
  const QString rel = folder.mid(QString(kFolder).size() + 1);
  for (const QFileInfo& f : QDir(*images).entryInfoList(QDir::Files, QDir::Name)) {
    const QDateTime checked = QDateTime::fromString(f.completeBaseName(), "yyyyMMddTHHmmss");
    items.append(QJsonObject{{"state", f.fileName().contains("tamper") ? "TAMPERING" : "OK"},
                             {"checked", checked.toString(Qt::ISODate)},
                             {"images", QJsonArray{rel + "/images/" + f.fileName()}}});
  }
  Reply::ok(res, items);
}

void TamperingRoutes::image(const httplib::Request& req, httplib::Response& res) const {
  const QString rel = DeviceTree::normalise(qs(req.matches[1]));
  const auto data =
      rel.split('/').contains("..") ? std::nullopt : tree_.read(QString(kFolder) + '/' + rel);
  if (!data) return Reply::error(res, 404, "No such image " + rel);
  Reply::bytes(res, *data, Reply::content_type_for(rel));
}

QJsonObject TamperingRoutes::validity(const QString& camera) const {
  return QJsonDocument::fromJson(tree_.read(camera + "/backgrounds.json").value_or("{}")).object();
}

void TamperingRoutes::save_validity(const QString& camera, const QJsonObject& validity) const {
  tree_.write(camera + "/backgrounds.json", QJsonDocument(validity).toJson());
}

void TamperingRoutes::backgrounds(const httplib::Request& req, httplib::Response& res) const {
  const QString folder = camera_folder(req);
  const auto dir = tree_.resolve(folder + "/backgrounds");
  if (!dir || !QFileInfo(*dir).isDir()) return Reply::error(res, 404, "No such camera");
  const QJsonObject known = validity(folder);
  QJsonObject items;
  for (const QString& f : QDir(*dir).entryList(QDir::Files, QDir::Name))
    items.insert(f, known.value(f).toString(""));
  Reply::ok(res, items);
}

void TamperingRoutes::add_background(const httplib::Request& req, httplib::Response& res) const {
  const QString folder = camera_folder(req);
  const QString name = qs(req.matches[3]);
  if (!req.has_file("img")) return Reply::error(res, 400, "Multipart part img is missing");
  const std::string& content = req.get_file_value("img").content;
  if (!tree_.write(folder + "/backgrounds/" + name,
                   QByteArray(content.data(), static_cast<qsizetype>(content.size()))))
    return Reply::error(res, 403, "Cannot store background " + name);
  const int hours = qs(req.matches[4]).toInt();
  QJsonObject known = validity(folder);
  known.insert(name,
               hours == 0
                   ? "unlimited"
                   : QDateTime::currentDateTime().addSecs(hours * 3600LL).toString(Qt::ISODate));
  save_validity(folder, known);
  Reply::ok(res, name);
}

void TamperingRoutes::delete_background(const httplib::Request& req, httplib::Response& res) const {
  const QString folder = camera_folder(req);
  const QString name = qs(req.matches[3]);
  if (!tree_.remove(folder + "/backgrounds/" + name))
    return Reply::error(res, 404, "No such background " + name);
  QJsonObject known = validity(folder);
  known.remove(name);
  save_validity(folder, known);
  Reply::ok(res, name);
}

}  // namespace corvexa::devsim
