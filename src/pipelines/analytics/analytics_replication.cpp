/*
 * Copies editor sections, named by stream id, into device sections, named by position, either
 * singly, for one stream or for a whole pipeline. The two smaller scopes build on each other, and
 * the whole-pipeline one first deletes the existing device sections, then copies each selected
 * stream, then reports what was left out. Editor sections are only read here, so the rules of a
 * stream that is not selected are kept for its return.
 */
#include "pipelines/analytics/analytics_replication.h"

#include "config/config_constants.h"
#include "config/configuration_manager.h"
#include "config/raw_config_parser_notifable.h"
#include "pipelines/analytics/analytics_constants.h"
#include "pipelines/editor/pipeline_sources.h"
#include "pipelines/pipelines_logging.h"

namespace corvexa::pipelines {

namespace {

// Only keys with the kind's prefix count, so a section that has nothing but settings, such as its
// defaults, holds no rule.
bool holds_rule(const config::RawConfigParserNotifable& document, const QString& section,
                const QString& rule_prefix) {
  if (!document.has_section(section)) return false;
  for (const QString& key : document.options(section))
    if (key.startsWith(rule_prefix)) return true;
  return false;
}

void copy_section(config::RawConfigParserNotifable& document, const QString& from,
                  const QString& to) {
  // The target is rebuilt from nothing; setting keys over the old section would keep rules the
  // operator has since deleted.
  if (document.has_section(to)) document.remove_section(to);
  document.add_section(to);
  for (const auto& [key, value] : document.items(from)) document.set(to, key, value);
}

}  // namespace

int re_identify_stream_id(config::ConfigurationManager* manager, const QString& pipeline_name,
                          const QString& stream_id) {
  if (!manager) return -1;
  config::RawConfigParserNotifable* pipeline = manager->get_configuration(pipeline_name);
  if (!pipeline) return -1;
  // indexOf gives -1 for an absent id, the same value the failures above return, so callers need a
  // single test for a negative position.
  return static_cast<int>(get_source_list_from_config(pipeline).indexOf(stream_id));
}

bool replicate_shadow_section_to_target_section(QObject* origin,
                                                config::RawConfigParserNotifable& document,
                                                const QString& editor_section, int position) {
  EditorSectionName parsed;
  if (!parse_editor_section_name(editor_section, &parsed)) {
    qCWarning(LOG_ANALYTICS) << "Not an analytics editor section:" << editor_section;
    return false;
  }
  if (position < 0 || position >= config::MAX_STREAMS) {
    qCWarning(LOG_ANALYTICS) << "No device section for position" << position << "of"
                             << editor_section;
    return false;
  }
  const QString target = device_section_name(parsed.kind, position);
  // An editor section that lost its last rule takes the device section with it, so the device does
  // not go on applying the old copy.
  if (holds_rule(document, editor_section, kind_info(parsed.kind).rule_prefix))
    copy_section(document, editor_section, target);
  else
    document.remove_section(target);
  document.notify_changed(target, origin);
  return true;
}

void replicate_shadow_config_to_target(QObject* origin, config::RawConfigParserNotifable& document,
                                       const QString& stream_id, int position) {
  for (const AnalyticsKindInfo& info : analytics_kinds())
    replicate_shadow_section_to_target_section(origin, document,
                                               editor_section_name(info.kind, stream_id), position);
}

ReplicationReport re_replicate_all_shadow_configs(QObject* origin,
                                                  config::ConfigurationManager* manager) {
  ReplicationReport report;
  if (!manager) return report;
  config::RawConfigParserNotifable* pipeline =
      manager->get_configuration(manager->get_configuration_pipeline_fullname());
  config::RawConfigParserNotifable* analytics =
      manager->get_configuration(manager->get_configuration_analytics_fullname());
  // Both files are required before anything is removed, so a failed read leaves the existing
  // device sections untouched and done false.
  if (!pipeline || !analytics) {
    qCWarning(LOG_ANALYTICS) << "Analytics not replicated: the pipeline files cannot be read";
    return report;
  }
  const QStringList sources = get_source_list_from_config(pipeline);

  // Device sections are found by scanning the file once rather than probing
  // all 64 positions of every kind.
  for (const QString& section : analytics->sections()) {
    for (const AnalyticsKindInfo& info : analytics_kinds()) {
      const QString head = info.section_prefix + "-";
      bool is_number = false;
      const int position =
          section.startsWith(head) ? section.mid(head.size()).toInt(&is_number) : -1;
      // is_number stays false when the prefix does not match, as toInt is then not called.
      // Comparing with the rebuilt name keeps out other spellings of a number that toInt also
      // accepts.
      if (!is_number || position < 0 || position >= config::MAX_STREAMS ||
          section != device_section_name(info.kind, position))
        continue;
      // Old sections go before the copying because the loop below writes only positions still in
      // use. If three inputs shrink to two, nothing there would touch position 2, and its old
      // rules would stay behind.
      analytics->remove_section(section);
      analytics->notify_changed(section, origin);
      break;
    }
  }

  for (int position = 0; position < sources.size(); ++position) {
    // With 64 positions, index 63 is the last one copied and index 64 the first listed here. The
    // loop goes on so that every stream past the limit is named.
    if (position >= config::MAX_STREAMS) {
      report.beyond_limit << sources[position];
      continue;
    }
    replicate_shadow_config_to_target(origin, *analytics, sources[position], position);
    report.replicated << sources[position];
  }

  for (const QString& section : analytics->sections()) {
    EditorSectionName parsed;
    // A stream can have an editor section for each kind, so its id is added only the first time it
    // turns up.
    if (parse_editor_section_name(section, &parsed) && !sources.contains(parsed.stream_id) &&
        !report.not_selected.contains(parsed.stream_id))
      report.not_selected << parsed.stream_id;
  }
  if (!report.not_selected.isEmpty())
    qCInfo(LOG_ANALYTICS).noquote()
        << "Analytics kept but not used, streams not selected:" << report.not_selected.join(", ");
  if (!report.beyond_limit.isEmpty())
    qCWarning(LOG_ANALYTICS).noquote()
        << "Analytics not replicated past position" << config::MAX_STREAMS - 1 << ":"
        << report.beyond_limit.join(", ");
  // Streams listed as unselected or past the limit do not prevent this; only the early returns
  // leave it false.
  report.done = true;
  return report;
}

}  // namespace corvexa::pipelines
