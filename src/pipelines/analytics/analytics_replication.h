#pragma once
// Keeping the device's analytics sections in step with the operator's work.
// The operator's rules live in editor sections named after the stable stream
// id; the device reads sections named after the stream's current position in
// the pipeline's inputs, which moves whenever the inputs change. These copy
// the first into the second. Event-loop thread only; every change is
// notified, so replication runs inside the notification that caused it.

#include <QObject>
#include <QString>
#include <QStringList>

namespace corvexa::config {
class ConfigurationManager;
class RawConfigParserNotifable;
}  // namespace corvexa::config

namespace corvexa::pipelines {

// The stream's position in the pipeline file's `sources`, or -1 when it is
// not selected (or the pipeline file cannot be read).
int re_identify_stream_id(config::ConfigurationManager* manager, const QString& pipeline_name,
                          const QString& stream_id);

// Copies one editor section into the device section of `position`, or
// removes the device section when the editor section holds no rule; either
// way the device section is notified. False (logged, nothing changed) for a
// section that is not an editor section or a position outside 0 .. 63.
bool replicate_shadow_section_to_target_section(QObject* origin,
                                                config::RawConfigParserNotifable& document,
                                                const QString& editor_section, int position);
// The stream's four editor sections in the order ROI, OC, LC, DIR.
void replicate_shadow_config_to_target(QObject* origin, config::RawConfigParserNotifable& document,
                                       const QString& stream_id, int position);

// What a whole-pipeline replication did, so the caller can tell the user.
struct ReplicationReport {
  QStringList replicated;    // the selected streams, in position order
  QStringList not_selected;  // streams with editor sections that are not inputs: kept, unused
  QStringList beyond_limit;  // selected streams past the last position the device reads
  bool done = false;         // false when the pipeline or analytics file could not be read
};

// Rebuilds every device section of the manager's pipeline from the editor
// sections and the current `sources`.
ReplicationReport re_replicate_all_shadow_configs(QObject* origin,
                                                  config::ConfigurationManager* manager);

}  // namespace corvexa::pipelines
