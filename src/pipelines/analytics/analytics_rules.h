#pragma once
// Counting and listing the analytics rules of a pipeline, for the pipeline
// overview and the alert rules. Event-loop thread only.

#include <QMap>
#include <QString>
#include <QStringList>

namespace corvexa::config {
class ConfigurationManager;
}

namespace corvexa::pipelines {

struct RuleCounts {
  int configured = 0;  // rule keys in the stream's editor sections
  int used = 0;        // rule keys the device will apply for the stream
  bool operator==(const RuleCounts&) const = default;
};

// For the manager's pipeline. Used is 0 while the analytics are off or the
// stream is not selected; otherwise the rules of the stream's device
// sections whose `enable` is on.
RuleCounts get_configured_and_used_rules(config::ConfigurationManager* manager,
                                         const QString& stream_id);

// Rule names of every device section of the pipeline beginning with the
// prefix (one of the four section prefixes), in file order; empty for an
// unknown prefix or a missing file.
QStringList get_all_active_rule_names(config::ConfigurationManager* manager,
                                      const QString& pipeline_id,
                                      const QString& device_section_prefix);

// Each region name of the pipeline's ROI device sections with the class
// labels its section's `class-id` selects; a later section wins a name.
QMap<QString, QStringList> get_all_active_roi_names_and_classes(
    config::ConfigurationManager* manager, const QString& pipeline_id);

}  // namespace corvexa::pipelines
