#pragma once
// The "Realtime" tree of the left navigation: a connected device lists its
// pipelines; double-clicking a pipeline opens its live window.
// Event-loop thread only; list results arrive on it from the guest API's jobs.

#include <optional>

#include "api/guest_results.h"
#include "devices/device_stream_tree.h"

namespace corvexa::devices {

class TreeLiveStream : public DeviceStreamTree {
  Q_OBJECT
public:
  explicit TreeLiveStream(const shell::AppServices& services, QWidget* parent = nullptr);

  // The pipeline list of one device: replaces that device item's children.
  void pipelines_result(const std::optional<api::RecordItems>& result);

protected:
  void on_device_connected(QTreeWidgetItem* device_item) override;
  void item_double_clicked(QTreeWidgetItem* item) override;

private:
  void request_pipelines(const QJsonObject& device);
};

}  // namespace corvexa::devices
