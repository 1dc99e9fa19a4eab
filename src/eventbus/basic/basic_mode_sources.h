#pragma once
// What the basic-mode builder offers for a pipeline, read from the event-bus
// window's configuration cache: pipeline ids, region, line and direction
// names, source streams with their display names and detector labels.
// A file that is missing or unreadable is logged and gives no items, so a
// badly configured pipeline shows empty choices instead of failing.
// Event-loop thread only (the manager's documents live there).

#include <QList>
#include <QString>
#include <QStringList>

namespace corvexa::config {
class ConfigurationManager;
}

namespace corvexa::eventbus {

// One tickable item: `id` goes into rules and basic-mode data, `label` is
// what the box and the summary show (they differ only for streams).
struct ChoiceItem {
  QString id;
  QString label;
  bool operator==(const ChoiceItem&) const = default;
};

class BasicModeSources {
public:
  explicit BasicModeSources(config::ConfigurationManager* manager) : manager_(manager) {}

  // Sorted; none without a manager or a pipelines folder.
  QStringList pipelines() const;
  // Names in file order, each once (a region drawn on two streams is one
  // choice: the device tags events by name only).
  QList<ChoiceItem> regions(const QString& pipeline) const;
  QList<ChoiceItem> lines(const QString& pipeline) const;
  QList<ChoiceItem> directions(const QString& pipeline) const;
  // The pipeline's sources in its own order, labelled with their names.
  QList<ChoiceItem> streams(const QString& pipeline) const;
  // The primary detector's labels.
  QList<ChoiceItem> classes(const QString& pipeline) const;
  // The labels the regions' `class-id` values allow, each once, in the order
  // first seen going through the regions in the given order.
  QList<ChoiceItem> classes_in_regions(const QString& pipeline, const QStringList& regions) const;

private:
  // The rule names of the pipeline's device sections with this prefix; none
  // (logged) when the pipeline has no analytics file.
  QList<ChoiceItem> analytics_names(const QString& pipeline, const char* section_prefix) const;
  bool has_analytics_file(const QString& pipeline) const;

  config::ConfigurationManager* manager_;
};

}  // namespace corvexa::eventbus
