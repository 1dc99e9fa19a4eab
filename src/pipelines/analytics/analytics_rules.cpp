/*
 * Reads rules out of the analytics file without changing it. Configured rules are counted in
 * editor sections, found by stream id, while used rules and the two listings come from device
 * sections, so they reflect the last replication and not edits still to be copied. The count works
 * on the manager's current pipeline; the listings take a pipeline id. Missing files give zero
 * counts or empty results.
 */
#include "pipelines/analytics/analytics_rules.h"

#include "config/checkbox_active.h"
#include "config/config_paths.h"
#include "config/configuration_manager.h"
#include "config/raw_config_parser_notifable.h"
#include "pipelines/analytics/analytics_constants.h"
#include "pipelines/analytics/analytics_replication.h"
#include "pipelines/analytics/class_id_selection.h"
#include "pipelines/models/model_config.h"

namespace corvexa::pipelines {

namespace {

int count_rules(const config::RawConfigParserNotifable& document, const QString& section,
                const QString& rule_prefix) {
  if (!document.has_section(section)) return 0;
  int count = 0;
  for (const QString& key : document.options(section))
    if (key.startsWith(rule_prefix)) ++count;
  return count;
}

// A section without the key is read as "0".
bool is_on(const config::RawConfigParserNotifable& document, const QString& section) {
  return config::CheckboxActive::to_state(document.get(section, ENABLE_KEY, "0"), false);
}

// Null for an unknown prefix, which get_all_active_rule_names turns into an empty list.
const AnalyticsKindInfo* kind_of_section_prefix(const QString& prefix) {
  for (const AnalyticsKindInfo& info : analytics_kinds())
    if (info.section_prefix == prefix) return &info;
  return nullptr;
}

// A device section of the kind: the prefix, "-" and a position, so the
// editor sections and look-alike names stay out.
bool is_device_section(const QString& section, const AnalyticsKindInfo& info) {
  const QString head = info.section_prefix + "-";
  bool is_number = false;
  // The comma expression calls toInt for its flag alone and drops the number. With a prefix "p",
  // "p-7" passes and "p-yard" does not.
  return section.startsWith(head) && (section.mid(head.size()).toInt(&is_number), is_number);
}

QList<QPair<QString, QString>> rules_of(const config::RawConfigParserNotifable& document,
                                        const QString& section, const QString& rule_prefix) {
  QList<QPair<QString, QString>> rules;
  // The name is what follows the prefix: with a prefix "r-", the key "r-gate" yields "gate".
  for (const auto& [key, value] : document.items(section))
    if (key.startsWith(rule_prefix)) rules.append({key.mid(rule_prefix.size()), value});
  return rules;
}

}  // namespace

RuleCounts get_configured_and_used_rules(config::ConfigurationManager* manager,
                                         const QString& stream_id) {
  RuleCounts counts;
  if (!manager) return counts;
  auto* analytics = manager->get_configuration(manager->get_configuration_analytics_fullname());
  if (!analytics) return counts;
  // Counted before the checks below, so the configured number is still reported when the analytics
  // are off or the stream is not selected.
  for (const AnalyticsKindInfo& info : analytics_kinds())
    counts.configured +=
        count_rules(*analytics, editor_section_name(info.kind, stream_id), info.rule_prefix);

  if (!analytics->has_section(PROPERTY_SECTION) || !is_on(*analytics, PROPERTY_SECTION))
    return counts;
  const int position =
      re_identify_stream_id(manager, manager->get_configuration_pipeline_fullname(), stream_id);
  if (position < 0) return counts;
  for (const AnalyticsKindInfo& info : analytics_kinds()) {
    const QString section = device_section_name(info.kind, position);
    // Each kind has its own switch: with two rules in an enabled section and three in a disabled
    // one, used grows by 2 only.
    if (analytics->has_section(section) && is_on(*analytics, section))
      counts.used += count_rules(*analytics, section, info.rule_prefix);
  }
  return counts;
}

QStringList get_all_active_rule_names(config::ConfigurationManager* manager,
                                      const QString& pipeline_id,
                                      const QString& device_section_prefix) {
  const AnalyticsKindInfo* info = kind_of_section_prefix(device_section_prefix);
  if (!manager || !info) return {};
  auto* analytics = manager->get_configuration(config::paths::analytics_fullname(pipeline_id));
  if (!analytics) return {};
  QStringList names;
  for (const QString& section : analytics->sections()) {
    // Sections are picked by name alone; their enable key is not consulted here. A rule name
    // present at two positions is listed twice.
    if (!is_device_section(section, *info)) continue;
    for (const auto& rule : rules_of(*analytics, section, info->rule_prefix)) names << rule.first;
  }
  return names;
}

QMap<QString, QStringList> get_all_active_roi_names_and_classes(
    config::ConfigurationManager* manager, const QString& pipeline_id) {
  QMap<QString, QStringList> classes;
  if (!manager) return classes;
  auto* analytics = manager->get_configuration(config::paths::analytics_fullname(pipeline_id));
  if (!analytics) return classes;
  const AnalyticsKindInfo& roi = kind_info(AnalyticsKind::ROI);
  std::optional<QStringList> labels;  // read once, and only when a region needs them
  for (const QString& section : analytics->sections()) {
    if (!is_device_section(section, roi)) continue;
    const auto rules = rules_of(*analytics, section, roi.rule_prefix);
    // A section without regions adds nothing to the map, so it must not cause the labels to be
    // read.
    if (rules.isEmpty()) continue;
    // The optional tells labels not yet read from a list that was read and came out empty, so an
    // empty list is not fetched again for each section.
    if (!labels)
      labels = get_configuration_pipeline_pgie_model_labels_for_pipeline(*manager, pipeline_id);
    // A section without a class-id counts as selecting all classes.
    const QStringList chosen =
        class_labels_for_value(analytics->get(section, CLASS_ID_KEY, ALL_CLASSES), *labels);
    // The class choice belongs to the section, so all its regions share it. Assignment replaces an
    // entry made by an earlier section instead of merging the two lists.
    for (const auto& rule : rules) classes[rule.first] = chosen;
  }
  return classes;
}

}  // namespace corvexa::pipelines
