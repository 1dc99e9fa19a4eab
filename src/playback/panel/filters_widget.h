#pragma once
// The "Search" tab: which metrics and which label values the timeline loads.
// At construction it asks the device for its metric names and then for the
// series of those metrics under the window's own stream or pipeline, shows
// one tile per metric and one group of tiles per label, and from then on
// sends filter_changed with a fresh QueryFilter at every change the user
// makes. The listing is asked once; later changes on the device show only in
// a new panel.
//
// Event-loop thread only; the provider's answers arrive there and are
// dropped when the widget is gone.

#include <QJsonObject>
#include <QMap>
#include <QWidget>
#include <memory>
#include <optional>

#include "api/query_filter.h"
#include "api/vm_async_data_provider.h"

class QCheckBox;
class QVBoxLayout;

namespace corvexa::shell {
struct AppServices;
}

namespace corvexa::playback {

class FilterItem;
class FlowLayout;

class FiltersWidget : public QWidget {
  Q_OBJECT
public:
  using InitialFilter = api::AbstractAsyncDataProvider::InitialFilter;

  // `record`: the window's tree item record (the device with `stream` and
  // `type`); a "pipeline" record puts the timeline in pipeline mode, which
  // is when streams (`source`) can be chosen. The listing goes through the
  // guest communicator of `services` (none: the filters stay empty).
  FiltersWidget(const shell::AppServices& services, const QJsonObject& record,
                InitialFilter initial_filter, QWidget* parent = nullptr);
  // The same with a provider the caller shares (the timeline's).
  FiltersWidget(std::shared_ptr<api::AbstractAsyncDataProvider> provider,
                InitialFilter initial_filter, bool pipeline_mode, QWidget* parent = nullptr);

  // The filter as last sent; none until the series listing arrived.
  const std::optional<api::QueryFilter>& filter() const { return filter_; }
  const InitialFilter& initial_filter() const { return initial_filter_; }
  bool pipeline_mode() const { return pipeline_mode_; }

  QCheckBox* metrics_box() const { return metrics_box_; }
  const QList<FilterItem*>& metric_items() const { return metric_items_; }
  // The labels that have a group, in the order shown.
  QStringList group_labels() const { return group_order_; }
  QCheckBox* group_box(const QString& label) const;
  QList<FilterItem*> group_items(const QString& label) const;

Q_SIGNALS:
  // A copy of the whole filter after every change.
  void filter_changed(api::QueryFilter filter);

private:
  struct LabelGroup {
    QCheckBox* box = nullptr;
    QList<FilterItem*> items;
  };

  void build_layout();
  void request_metrics();
  void metrics_arrived(const std::optional<QStringList>& names);
  void series_arrived(const api::QueryFilter& found);
  void add_group(const QString& label, const QSet<QString>& values);
  void metrics_box_toggled(bool checked);
  void metric_tiles_changed();
  void group_box_toggled(const QString& label, bool checked);
  void group_tiles_changed(const QString& label);
  void send();

  std::shared_ptr<api::AbstractAsyncDataProvider> provider_;
  InitialFilter initial_filter_;
  bool pipeline_mode_;
  std::optional<api::QueryFilter> filter_;
  QVBoxLayout* content_layout_ = nullptr;
  QCheckBox* metrics_box_ = nullptr;
  FlowLayout* metrics_flow_ = nullptr;
  QList<FilterItem*> metric_items_;
  QMap<QString, LabelGroup> groups_;
  QStringList group_order_;
};

}  // namespace corvexa::playback
