/*
 * Fills the search filters through two chained requests: the metric names come first and make the
 * metric tiles, then the series of those metrics supply filter_ and one group of tiles per label.
 * Until the second answer arrives filter_ is empty and tile changes send nothing. Afterwards each
 * change clears one part of filter_, either the metrics or one label's values, refills it from the
 * selected tiles and emits a copy of the whole.
 */
#include "playback/panel/filters_widget.h"

#include <QCheckBox>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "playback/panel/filter_item.h"
#include "playback/panel/filter_texts.h"
#include "playback/panel/flow_layout.h"
#include "playback/panel/panel_logging.h"
#include "shell/app_services.h"

namespace corvexa::playback {
namespace {

const QString NAME_LABEL = QStringLiteral("__name__");
const QString SOURCE_LABEL = QStringLiteral("source");

QStringList sorted(const QSet<QString>& values) {
  QStringList list(values.cbegin(), values.cend());
  // A QSet has no defined iteration order, so sorting keeps the tiles in the same order from one
  // panel to the next.
  std::sort(list.begin(), list.end());
  return list;
}

QWidget* flow_area(QWidget* parent, FlowLayout** layout) {
  auto* area = new QWidget(parent);
  *layout = new FlowLayout(area);
  return area;
}

}  // namespace

// The getter given to the provider holds its own copy of services.api, so it does not refer to
// services after construction.
FiltersWidget::FiltersWidget(const shell::AppServices& services, const QJsonObject& record,
                             InitialFilter initial_filter, QWidget* parent)
    : FiltersWidget(
          std::make_shared<api::VmAsyncDataProvider>(record, [api = services.api] { return api; }),
          std::move(initial_filter),
          record.value(QStringLiteral("type")).toString() == QLatin1String("pipeline"), parent) {}

FiltersWidget::FiltersWidget(std::shared_ptr<api::AbstractAsyncDataProvider> provider,
                             InitialFilter initial_filter, bool pipeline_mode, QWidget* parent)
    : QWidget(parent),
      provider_(std::move(provider)),
      initial_filter_(std::move(initial_filter)),
      pipeline_mode_(pipeline_mode) {
  setObjectName("filtersWidget");
  build_layout();
  // The layout has to exist before this request, because its answer adds tiles to metrics_flow_.
  request_metrics();
}

void FiltersWidget::build_layout() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(scroll);

  auto* content = new QWidget(scroll);
  content_layout_ = new QVBoxLayout(content);
  metrics_box_ = new QCheckBox(tr("METRICS"), content);
  metrics_box_->setChecked(true);
  content_layout_->addWidget(metrics_box_);
  content_layout_->addWidget(flow_area(content, &metrics_flow_));
  content_layout_->addStretch(1);
  scroll->setWidget(content);
  connect(metrics_box_, &QCheckBox::toggled, this, &FiltersWidget::metrics_box_toggled);
}

void FiltersWidget::request_metrics() {
  if (!provider_) return;
  // The provider may be shared and outlive this widget, so the callback holds a QPointer, which
  // turns null on destruction, instead of a plain this.
  QPointer<FiltersWidget> self(this);
  provider_->get_all_metrics([self](const std::optional<QStringList>& names) {
    if (self) self->metrics_arrived(names);
  });
}

void FiltersWidget::metrics_arrived(const std::optional<QStringList>& names) {
  const QStringList usable = names ? usable_metric_names(*names) : QStringList();
  if (usable.isEmpty()) {
    // No series request follows, so filter_ stays empty and this panel never sends a filter.
    qCInfo(LOG_PANEL) << "No metric names for the search filters of" << initial_filter_.second;
    return;
  }
  QWidget* area = metrics_flow_->parentWidget();
  for (const QString& name : usable) {
    auto* item = new FilterItem(filter_metric_text(name), name, name, area);
    // Tiles start selected to agree with the checked METRICS box; series_arrived() later deselects
    // those whose metric the answer does not contain.
    item->set_selected(true);
    metrics_flow_->addWidget(item);
    metric_items_.append(item);
    connect(item, &FilterItem::toggled, this, &FiltersWidget::metric_tiles_changed);
  }
  QPointer<FiltersWidget> self(this);
  provider_->get_all_series_names(
      [self](const api::QueryFilter& found) {
        if (self) self->series_arrived(found);
      },
      initial_filter_, usable);
}

void FiltersWidget::series_arrived(const api::QueryFilter& found) {
  // A failed listing answers an empty filter: the same as no answer.
  if (found.all_metrics().isEmpty()) {
    qCInfo(LOG_PANEL) << "No series for the search filters of" << initial_filter_.second;
    return;
  }
  filter_ = found;
  const QStringList labels = found.all_keys().keys();  // ascending
  for (const QString& label : labels) {
    // Metric names already have their tiles above. Outside pipeline mode the stream is fixed by
    // the window, so it gets no group, though its key stays in filter_.
    if (label == NAME_LABEL || (label == SOURCE_LABEL && !pipeline_mode_)) continue;
    add_group(label, found.all_keys().value(label));
  }
  for (FilterItem* item : std::as_const(metric_items_))
    item->set_selected(found.is_metric_selected(item->data()));
  // A metric the store named without being asked for has no tile to
  // deselect it with, so only the tiles decide what is loaded.
  filter_->clear_metrics();
  for (const FilterItem* item : std::as_const(metric_items_))
    if (item->is_selected()) filter_->select_metric(item->data());
  // The first filter goes out without a click, already narrowed to the metrics whose tiles are
  // selected.
  send();
}

void FiltersWidget::add_group(const QString& label, const QSet<QString>& values) {
  QWidget* content = metrics_box_->parentWidget();
  auto* group = new QWidget(content);
  auto* layout = new QVBoxLayout(group);
  layout->setContentsMargins(0, 0, 0, 0);
  LabelGroup entry;
  entry.box = new QCheckBox(filter_group_title(label), group);
  layout->addWidget(entry.box);
  FlowLayout* flow = nullptr;
  QWidget* area = flow_area(group, &flow);
  layout->addWidget(area);
  for (const QString& value : sorted(values)) {
    if (value.trimmed().isEmpty()) continue;  // a label set the device wrote half
    // Unlike the metric tiles, label tiles start unselected, in step with the unchecked box of
    // their group.
    auto* item = new FilterItem(value, value, label, area);
    flow->addWidget(item);
    entry.items.append(item);
    // The label is captured by value because the reference passed in does not outlive the call
    // that builds the groups.
    connect(item, &FilterItem::toggled, this, [this, label] { group_tiles_changed(label); });
  }
  connect(entry.box, &QCheckBox::toggled, this,
          [this, label](bool checked) { group_box_toggled(label, checked); });
  // The last layout entry is the stretch from build_layout(), and groups go in just before it.
  // With the box, the metric area and the stretch present, the first group lands at index 2 and
  // the next at 3.
  content_layout_->insertWidget(content_layout_->count() - 1, group);
  groups_.insert(label, entry);
  group_order_.append(label);
}

// An unknown label yields a default LabelGroup, so this returns null and group_items() returns an
// empty list.
QCheckBox* FiltersWidget::group_box(const QString& label) const { return groups_.value(label).box; }

QList<FilterItem*> FiltersWidget::group_items(const QString& label) const {
  return groups_.value(label).items;
}

void FiltersWidget::metrics_box_toggled(bool checked) {
  // set_selected() emits nothing, so switching all the tiles leads to a single filter_changed from
  // the call below instead of one per tile.
  for (FilterItem* item : std::as_const(metric_items_)) item->set_selected(checked);
  metric_tiles_changed();
}

void FiltersWidget::metric_tiles_changed() {
  // Before the series answer a click changes only the tile's look, and series_arrived() then sets
  // the selection anew from that answer.
  if (!filter_) return;
  filter_->clear_metrics();
  for (const FilterItem* item : std::as_const(metric_items_))
    if (item->is_selected()) filter_->select_metric(item->data());
  send();
}

void FiltersWidget::group_box_toggled(const QString& label, bool checked) {
  for (FilterItem* item : groups_.value(label).items) item->set_selected(checked);
  group_tiles_changed(label);
}

void FiltersWidget::group_tiles_changed(const QString& label) {
  if (!filter_) return;
  // The window's own stream is preserved: the filter keeps it whatever the
  // tiles show.
  filter_->clear_key(label);
  for (const FilterItem* item : groups_.value(label).items)
    if (item->is_selected()) filter_->select_key(label, item->data());
  send();
}

void FiltersWidget::send() {
  if (filter_) Q_EMIT filter_changed(*filter_);
}

}  // namespace corvexa::playback
