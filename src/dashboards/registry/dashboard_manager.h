#pragma once
// The dashboards registry: one folder and one config.ini per dashboard
// instance (keys in [DEFAULT], "key=value" lines, UTF-8), the default
// dashboard, creating, listing and deleting dashboards. An instance of the
// class serves one open dashboard window: its configuration document, which
// it writes back and announces whenever the document announces a change.
// Event-loop thread only.

#include <QMap>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

#include "config/raw_config_parser_notifable.h"

namespace corvexa::dashboards {

enum class Operation { CREATED = 1, MODIFIED = 2, REMOVED = 3 };

class DashboardManager : public QObject {
  Q_OBJECT

public:
  DashboardManager(QString dashboard_type, QString instance_id, QObject* parent = nullptr);
  ~DashboardManager() override;

  QString dashboard_type() const;
  QString instance_id() const;

  // Read once from config.ini (none when the file is missing or unreadable);
  // later calls return the same document. Writers set values in the
  // DEFAULT section and call notify_changed on it: the manager writes the
  // file, emits dashboard_configuration_event and tells the main window.
  config::RawConfigParserNotifable* get_configuration();
  // The previous dashboard's document is destroyed; the next
  // get_configuration reads the new dashboard's file.
  void switch_to_dashboard(const QString& dashboard_type, const QString& instance_id);

  // Writes a new config.ini (name, notification-play 1, notification-sound
  // "call-to-attention", notification-volume 100, alert_types every category
  // key) under the given id or a new time-based UUID; returns the id.
  static QString create_new_dashboard_instance(const QString& dashboard_type, const QString& name,
                                               const std::optional<QString>& instance_id = {});
  // Throws std::runtime_error "Removal of default instance is not allowed"
  // for "default"; a folder outside the type folder is logged and kept.
  static void delete_dashboard_instance(const QString& dashboard_type, const QString& instance_id);
  // (document or none, path of config.ini); the caller owns the document.
  static std::pair<std::unique_ptr<config::RawConfigParserNotifable>, QString>
  get_configuration_for_instance(const QString& dashboard_type, const QString& instance_id);
  // instance id -> name; "Name not defined" for an unreadable file. With
  // create_default, makes the default dashboard when it has no config.ini.
  static QMap<QString, QString> get_all_dashboards(const QString& dashboard_type,
                                                   bool create_default,
                                                   const QString& default_name);
  // The main window's dashboard_changed (nothing without a main window).
  static void global_notify_dashboard_changed(const QString& dashboard_type,
                                              const QString& instance_id);

Q_SIGNALS:
  void dashboard_configuration_event(const QString& section, QObject* origin, Operation operation);

private:
  void on_configuration_changed(const QString& section, QObject* origin);
  void forget_configuration();

  QString dashboard_type_;
  QString instance_id_;
  // Read at most once per dashboard served; none when the file was missing.
  bool configuration_read_ = false;
  std::unique_ptr<config::RawConfigParserNotifable> configuration_;
  QString configuration_path_;
};

}  // namespace corvexa::dashboards
