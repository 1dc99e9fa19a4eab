#pragma once
// The inputs a pipeline reads, as its pipeline file lists them in
// `source`/`sources`. The position of a stream id in that list is the
// stream's position in the pipeline, which the analytics file addresses.

#include <QString>
#include <QStringList>

namespace corvexa::config {
class RawConfigParserNotifable;
}

namespace corvexa::pipelines {

inline constexpr const char* SOURCE_SECTION = "source";
inline constexpr const char* SOURCES_KEY = "sources";

// Stream ids in order: ";", "," and line breaks all separate, blanks are
// trimmed, empty items dropped. None without a document or key.
QStringList parse_source_list(const QString& text);
QStringList get_source_list_from_config(const config::RawConfigParserNotifable* document);

// The form the pipeline file stores: joined by ",".
QString join_source_list(const QStringList& stream_ids);

}  // namespace corvexa::pipelines
