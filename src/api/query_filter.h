#pragma once
// Which metrics and which label values the user selected on a timeline, and
// the selector texts of the time-series store that select them.
//
// Label selections are shared by all metrics: selecting class "person"
// restricts every metric that has a class_name label and leaves the others
// alone. The preserved labels (the window's own stream or pipeline) are fixed
// at construction and restrict every metric that carries them.
//
// Threads: a value type. Callers hand a query a copy they no longer change;
// the copy is read on a pool thread.

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>

#include "api/series_map.h"

namespace corvexa::api {

// Not selected at start unless everything is.
inline const QStringList DEFAULT_NOT_SELECTED_METRICS = {
    QStringLiteral("pipeline.fps_val"), QStringLiteral("pipeline.tampering_checks_val")};

class QueryFilter {
public:
  using LabelValues = QMap<QString, QSet<QString>>;

  QueryFilter() = default;
  // Label sets without __name__ are skipped with a warning.
  QueryFilter(const QList<LabelSet>& label_sets, bool select_all,
              const QMap<QString, QString>& preserved_initial_filter = {});

  // metric -> label names (other than __name__) seen on its series
  const LabelValues& all_metrics() const { return all_metrics_; }
  // label -> every value seen for it, over all metrics
  const LabelValues& all_keys() const { return all_keys_; }
  const QSet<QString>& selected_metrics() const { return selected_metrics_; }
  // label -> selected values; an empty set does not restrict the label
  const LabelValues& selected_keys() const { return selected_keys_; }
  bool select_all() const { return select_all_; }
  const QMap<QString, QString>& preserved_initial_filter() const { return preserved_; }

  void select_metric(const QString& name);
  void clear_metrics();
  bool is_metric_selected(const QString& name) const;

  // Ignored for a preserved label and for a label never seen.
  void select_key(const QString& label, const QString& value);
  // Ignored for a preserved label.
  void clear_key(const QString& label);

  // One selector per selected metric, in metric-name order.
  QStringList selectors() const;
  // The export request's parameters: "match[]=<selector>" per selected metric.
  QStringList match_filter() const;
  // The range query's expression: all selectors joined by " or ".
  QString query_filter() const;

  bool operator==(const QueryFilter&) const = default;

private:
  QString selector(const QString& metric) const;

  LabelValues all_metrics_;
  LabelValues all_keys_;
  QSet<QString> selected_metrics_;
  LabelValues selected_keys_;
  bool select_all_ = false;
  QMap<QString, QString> preserved_;
};

}  // namespace corvexa::api

Q_DECLARE_METATYPE(corvexa::api::QueryFilter)
