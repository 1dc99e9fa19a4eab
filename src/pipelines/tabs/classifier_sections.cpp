/*
 * Finds classifier sections by asking the parser for each number from 1 to MAX_SGIE_SECTIONS.
 * Nothing is cached, so an answer reflects sections added or removed just before the call.
 */
#include "pipelines/tabs/classifier_sections.h"

#include "config/raw_config_parser_notifable.h"
#include "pipelines/pipeline_keys.h"

namespace corvexa::pipelines {

QList<int> existing_classifier_numbers(const config::RawConfigParserNotifable& pipeline) {
  QList<int> numbers;
  for (int number = 1; number <= MAX_SGIE_SECTIONS; ++number)
    if (pipeline.has_section(sgie_section(number))) numbers << number;
  return numbers;
}

std::optional<int> first_free_classifier_number(const config::RawConfigParserNotifable& pipeline) {
  // With sections 1, 2 and 4 present the search stops at 3.
  for (int number = 1; number <= MAX_SGIE_SECTIONS; ++number)
    if (!pipeline.has_section(sgie_section(number))) return number;
  return std::nullopt;
}

std::optional<int> classifier_using_model(const config::RawConfigParserNotifable& pipeline,
                                          const QString& reference) {
  const QString wanted = reference.trimmed();
  for (int number : existing_classifier_numbers(pipeline)) {
    // A section without the key reads as empty, so it can match only a blank reference. Both sides
    // are trimmed, so spaces around a path do not hide a model in use.
    const QString used =
        pipeline.get(sgie_section(number), QLatin1String(CONFIG_FILE_PATH_KEY), QString());
    if (used.trimmed() == wanted) return number;
  }
  return std::nullopt;
}

}  // namespace corvexa::pipelines
