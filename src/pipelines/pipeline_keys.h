#pragma once
// Names in a pipeline's files that the pipeline editor, the models and the
// analytics parts share.

#include <QString>

namespace corvexa::pipelines {

inline constexpr const char* PIPELINE_FILE = "pipeline.ini";
inline constexpr const char* ANALYTICS_FILE = "analytics.ini";

inline constexpr const char* PGIE_SECTION = "pgie";
inline constexpr const char* CONFIG_FILE_PATH_KEY = "config-file-path";
inline constexpr const char* PGIE_ENABLED_KEY = "enabled";
inline constexpr const char* SGIE_SECTION_PREFIX = "sgie";
inline constexpr const char* SGIE_ENABLE_KEY = "enable";
inline constexpr int MAX_SGIE_SECTIONS = 16;

inline constexpr const char* ANALYTICS_PROPERTY = "property";
inline constexpr const char* ANALYTICS_ENABLE_KEY = "enable";

// "sgie1" .. "sgie16".
inline QString sgie_section(int number) {
  return QLatin1String(SGIE_SECTION_PREFIX) + QString::number(number);
}

}  // namespace corvexa::pipelines
