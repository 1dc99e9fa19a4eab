#pragma once
// The "Historical data" tree of the left navigation: a connected device lists
// its recorded streams, its pipelines, its Grafana page and, when the device
// keeps tampering data, its tampering view, each opening an archive window.
// Event-loop thread only; list results arrive on it from the guest API's jobs.

#include <optional>

#include "api/guest_results.h"
#include "devices/device_stream_tree.h"

namespace corvexa::devices {

class TreeArchStream : public DeviceStreamTree {
  Q_OBJECT
public:
  explicit TreeArchStream(const shell::AppServices& services, QWidget* parent = nullptr);

  // Results of the three requests a connected device makes.
  void media_result(const std::optional<api::RecordItems>& result);
  void pipelines_result(const std::optional<api::RecordItems>& result);
  void tampering_result(const api::RecordFlag& result);

protected:
  void on_device_connected(QTreeWidgetItem* device_item) override;
  void item_double_clicked(QTreeWidgetItem* item) override;

private:
  QTreeWidgetItem* add_child(QTreeWidgetItem* parent, const QString& text, const QString& type,
                             const QString& icon);
  QTreeWidgetItem* list_item_for(const QString& type, const QJsonObject& device);
  void request_media(const QJsonObject& device);
  void request_pipelines(const QJsonObject& device);
  void request_tampering(const QJsonObject& device);
};

}  // namespace corvexa::devices
