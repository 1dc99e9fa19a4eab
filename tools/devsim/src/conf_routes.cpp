/*
 * Maps HTTP methods on configuration paths to listings, reads, writes and deletions in the device
 * tree. Each handler normalises the path from the URL, checks it and turns the tree's result into
 * an answer. After a successful write or deletion the callback runs on the request's thread before
 * the answer is filled in. The handlers refer to this object, so it must outlive the server's use
 * of them.
 */
#include "conf_routes.h"

#include <httplib.h>
#include <QJsonArray>
#include <QJsonObject>

#include "device_tree.h"
#include "faults.h"
#include "reply.h"

namespace corvexa::devsim {

namespace {

QString path_arg(const httplib::Request& req) {
  return DeviceTree::normalise(QString::fromStdString(req.matches[1].str()));
}

bool refuse_outside(const DeviceTree& tree, const QString& path, httplib::Response& res) {
  // An empty path is refused as well, even if the tree can resolve it.
  if (tree.resolve(path) && !path.isEmpty()) return false;
  Reply::error(res, 403, "Path " + path + " is outside the configuration tree");
  return true;
}

}  // namespace

ConfRoutes::ConfRoutes(const DeviceTree& tree, Faults& faults, Changed changed)
    : tree_(tree), faults_(faults), changed_(std::move(changed)) {}

void ConfRoutes::install(httplib::Server& http) const {
  // This route has to come before the general GET, as httplib takes the first match and (.+) also
  // fits a path ending in /list: /api/conf/etc/ai/list must reach list() with etc/ai, not get()
  // with etc/ai/list.
  http.Get(R"(/api/conf/(.+)/list)", [this](const auto& q, auto& r) { list(q, r); });
  http.Get(R"(/api/conf/(.+))", [this](const auto& q, auto& r) { get(q, r); });
  http.Post(R"(/api/conf/(.+))", [this](const auto& q, auto& r) { upload(q, r, true); });
  http.Put(R"(/api/conf/(.+))", [this](const auto& q, auto& r) { upload(q, r, false); });
  http.Delete(R"(/api/conf/(.+))", [this](const auto& q, auto& r) { remove(q, r); });
}

void ConfRoutes::list(const httplib::Request& req, httplib::Response& res) const {
  const QString path = path_arg(req);
  // A pattern need not resolve to one place, so it skips the check and relies on the tree's
  // listing; when that yields nothing, a .. segment tells a 403 from a 404.
  if (!DeviceTree::is_pattern(path) && refuse_outside(tree_, path, res)) return;
  const auto listing = tree_.list(path);
  if (!listing) {
    if (path.split('/').contains("..")) return Reply::error(res, 403, "Path outside the tree");
    return Reply::error(res, 404, "No such file or folder " + path);
  }
  Reply::ok(res, QJsonObject{{"dirs", QJsonArray::fromStringList(listing->dirs)},
                             {"files", QJsonArray::fromStringList(listing->files)}});
}

void ConfRoutes::get(const httplib::Request& req, httplib::Response& res) const {
  const QString path = path_arg(req);
  if (refuse_outside(tree_, path, res)) return;
  const auto data = tree_.read(path);
  if (!data) return Reply::error(res, 404, "No such file " + path);
  Reply::bytes(res, *data, Reply::content_type_for(path));
}

void ConfRoutes::upload(const httplib::Request& req, httplib::Response& res, bool create) const {
  const QString path = path_arg(req);
  if (refuse_outside(tree_, path, res)) return;
  if (!req.has_file("config_file"))
    return Reply::error(res, 400, "Multipart part config_file is missing");
  const bool exists = tree_.exists_file(path);
  if (create && exists) return Reply::error(res, 409, "File " + path + " already exists");
  if (!create && !exists) return Reply::error(res, 404, "No such file " + path);
  // Asked after the other checks, so a request refused with 400, 404 or 409 does not consult the
  // fault, and before the write, so an injected failure leaves the file as it was.
  if (faults_.next_upload_fails()) return Reply::error(res, 500, "Upload of " + path + " failed");
  const std::string& content = req.get_file_value("config_file").content;
  if (!tree_.write(path, QByteArray(content.data(), static_cast<qsizetype>(content.size()))))
    return Reply::error(res, 500, "Cannot write " + path);
  if (changed_) changed_(path);
  Reply::ok(res, QJsonObject{{"path", path}, {"size", static_cast<qint64>(content.size())}});
}

void ConfRoutes::remove(const httplib::Request& req, httplib::Response& res) const {
  const QString path = path_arg(req);
  if (refuse_outside(tree_, path, res)) return;
  if (!tree_.remove(path)) return Reply::error(res, 404, "No such file " + path);
  if (changed_) changed_(path);
  Reply::ok(res, QJsonObject{{"path", path}});
}

}  // namespace corvexa::devsim
