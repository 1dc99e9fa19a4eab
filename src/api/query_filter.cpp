/*
 * Turns the label sets of known series into a selection of metrics and label values, and that
 * selection into selector texts for the time-series store. The constructor records each metric's
 * labels and each label's values, then derives the starting selection from them. Later selecting
 * and clearing leave those records alone, so a cleared value can be selected again.
 */
#include "api/query_filter.h"

#include <QJsonDocument>
#include <algorithm>

#include "api/api_logging.h"

namespace corvexa::api {
namespace {

const QString NAME_LABEL = QStringLiteral("__name__");

// A value inside the selector's double-quoted string. Regular-expression
// characters are left alone: stream and class names are plain words, and a
// name that happens to hold a dot still matches itself.
QString quoted(const QString& value) {
  QString text = value;
  // Backslashes go first: after the quotes, this step would double the backslash that escapes each
  // quote.
  text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
  return text;
}

// A QSet iterates in no fixed order; sorting makes equal selections give equal texts.
QStringList sorted(const QSet<QString>& set) {
  QStringList list(set.cbegin(), set.cend());
  std::sort(list.begin(), list.end());
  return list;
}

}  // namespace

QueryFilter::QueryFilter(const QList<LabelSet>& label_sets, bool select_all,
                         const QMap<QString, QString>& preserved_initial_filter)
    : select_all_(select_all), preserved_(preserved_initial_filter) {
  for (const LabelSet& labels : label_sets) {
    if (!labels.contains(NAME_LABEL)) {
      qCWarning(LOG_API).noquote()
          << "No __name__ in"
          << QString::fromUtf8(QJsonDocument(labels).toJson(QJsonDocument::Compact));
      continue;
    }
    // Creates the entry even when __name__ is the only label, so such a metric is still known.
    QSet<QString>& metric_labels = all_metrics_[labels.value(NAME_LABEL).toString()];
    for (auto it = labels.begin(); it != labels.end(); ++it) {
      if (it.key() != NAME_LABEL) metric_labels.insert(it.key());
      all_keys_[it.key()].insert(it.value().toString());
    }
  }
  for (auto it = all_metrics_.cbegin(); it != all_metrics_.cend(); ++it) {
    if (select_all_ || !DEFAULT_NOT_SELECTED_METRICS.contains(it.key()))
      selected_metrics_.insert(it.key());
  }
  for (auto it = all_keys_.cbegin(); it != all_keys_.cend(); ++it)
    selected_keys_.insert(it.key(), select_all_ ? it.value() : QSet<QString>());
  // Runs last so that a preserved value replaces whatever select_all put in for its label.
  for (auto it = preserved_.cbegin(); it != preserved_.cend(); ++it)
    selected_keys_.insert(it.key(), {it.value()});
}

void QueryFilter::select_metric(const QString& name) { selected_metrics_.insert(name); }

void QueryFilter::clear_metrics() { selected_metrics_.clear(); }

bool QueryFilter::is_metric_selected(const QString& name) const {
  return selected_metrics_.contains(name);
}

void QueryFilter::select_key(const QString& label, const QString& value) {
  if (preserved_.contains(label) || !all_keys_.contains(label)) return;
  selected_keys_[label].insert(value);
}

void QueryFilter::clear_key(const QString& label) {
  if (preserved_.contains(label)) return;
  // The check keeps operator[] from adding an entry for an unknown label.
  if (selected_keys_.contains(label)) selected_keys_[label].clear();
}

QString QueryFilter::selector(const QString& metric) const {
  const auto labels = all_metrics_.constFind(metric);
  // select_metric takes names no series had; with no labels known, such a metric is selected by
  // its bare name.
  if (labels == all_metrics_.cend()) return metric;
  QStringList terms;
  for (const QString& label : sorted(*labels)) {
    const QSet<QString> values = selected_keys_.value(label);
    if (values.isEmpty()) continue;
    QStringList texts;
    for (const QString& value : sorted(values)) texts << quoted(value);
    // Values person and car of class_name give class_name=~"car|person". The two-argument arg()
    // fills both places in one pass, so a %1 inside a value stays as it is.
    terms << QStringLiteral("%1=~\"%2\"").arg(label, texts.join(QLatin1Char('|')));
  }
  return metric + QLatin1Char('{') + terms.join(QLatin1Char(',')) + QLatin1Char('}');
}

QStringList QueryFilter::selectors() const {
  QStringList list;
  for (const QString& metric : sorted(selected_metrics_)) list << selector(metric);
  return list;
}

QStringList QueryFilter::match_filter() const {
  QStringList list;
  for (const QString& selector_text : selectors())
    list << QStringLiteral("match[]=") + selector_text;
  return list;
}

QString QueryFilter::query_filter() const { return selectors().join(QStringLiteral(" or ")); }

}  // namespace corvexa::api
