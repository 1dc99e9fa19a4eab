#pragma once
// The stream ids a pipeline reads, in the order that gives their positions:
// the pipeline file's `source`/`sources`, split at ",", ";" or line breaks,
// blanks trimmed, empty items dropped.

#include <QStringList>

namespace corvexa::config {
class RawConfigParserNotifable;
}

namespace corvexa::pipelines {

QStringList parse_source_list(const QString& text);
QStringList analytics_source_list(const config::RawConfigParserNotifable& pipeline);

}  // namespace corvexa::pipelines
