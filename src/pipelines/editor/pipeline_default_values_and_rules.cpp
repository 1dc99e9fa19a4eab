/*
 * Corrects a pipeline's documents when they load and when a section changes. The manager's load
 * signal leads to apply_default_values(), which writes the fixed values and removes unwanted keys;
 * its change signal leads to changed(). Both go on to check_rules(), which switches off
 * classifiers and analytics when detection is off. What it changes it announces with itself as
 * origin, and changed() skips that origin, so a correction does not start another check.
 */
#include "pipelines/editor/pipeline_default_values_and_rules.h"

#include "config/configuration_manager.h"
#include "config/raw_config_parser_notifable.h"
#include "pipelines/pipeline_keys.h"

namespace corvexa::pipelines {

namespace {

// Also used for the removed keys, where value stays null and is not read.
struct FixedValue {
  const char* section;
  const char* key;
  const char* value;
};

// What the device services need and no editor shows.
constexpr FixedValue FIXED_VALUES[] = {
    {"application", "enable-perf-measurement", "1"},
    {"application", "perf-measurement-interval-sec", "5"},
    {"log", "logdir", "/var/log/ai/deepstream"},
    {"log", "logmaxbytes", "1000000"},
    {"log", "logcount", "5"},
    {"status", "statusdir", "/var/run/ai/deepstream"},
    {"streammux", "enable-padding", "1"},
    {"streammux", "attach-sys-ts", "1"},
    {"tiler", "keep-aspect", "0"},
    {"nvosd", "process-mode", "2"},
    {"tracker", "tracker-width", "640"},
    {"tracker", "tracker-height", "384"},
    {"tracker", "gpu_id", "0"},
    {"tracker", "enable_batch_process", "1"},
    {"analytics", "config-file-path", "analytics.ini"},
};

// The batch size follows the number of inputs, and the blend colours belong
// to the models: the services read neither from the pipeline file.
constexpr FixedValue REMOVED_KEYS[] = {
    {"streammux", "batch-size", nullptr},
    {"nvosd", "hw-blend-color-attr", nullptr},
};

bool is_pipeline_file(const QString& name) { return name.endsWith(QLatin1String(PIPELINE_FILE)); }
bool is_analytics_file(const QString& name) { return name.endsWith(QLatin1String(ANALYTICS_FILE)); }

// Only "0", with or without spaces around it, means off: " 0 " is off, "1" and "2" are on. A
// missing document is off, and a missing key falls back to "0".
bool switched_on(const config::RawConfigParserNotifable* document, const char* section,
                 const char* key) {
  return document && document->get(QLatin1String(section), QLatin1String(key), "0").trimmed() !=
                         QLatin1String("0");
}

}  // namespace

PipelineDefaultValuesAndRules::PipelineDefaultValuesAndRules(config::ConfigurationManager* manager,
                                                             QObject* parent)
    : QObject(parent), manager_(manager) {
  connect(manager, &config::ConfigurationManager::configuration_file_loaded, this,
          &PipelineDefaultValuesAndRules::apply_default_values);
  connect(manager, &config::ConfigurationManager::configuration_changed, this,
          &PipelineDefaultValuesAndRules::changed);
}

void PipelineDefaultValuesAndRules::apply_default_values(const QString& name) {
  if (!manager_) return;
  // The analytics file has no fixed values; it only has to follow the detection switch.
  if (is_analytics_file(name)) return check_rules(name, QLatin1String(ANALYTICS_PROPERTY));
  if (!is_pipeline_file(name)) return;
  config::RawConfigParserNotifable* document = manager_->get_configuration(name);
  if (!document) return;
  for (const FixedValue& fixed : FIXED_VALUES) {
    const QString section = QLatin1String(fixed.section);
    if (!document->has_section(section)) document->add_section(section);
    document->set(section, QLatin1String(fixed.key), fixed.value);
  }
  for (const FixedValue& removed : REMOVED_KEYS)
    document->remove_option(QLatin1String(removed.section), QLatin1String(removed.key));
  // Passing `pgie` is enough to have the classifiers and the analytics looked at, as check_rules()
  // uses the section only to decide whether to act.
  check_rules(name, QLatin1String(PGIE_SECTION));
}

void PipelineDefaultValuesAndRules::changed(const QString& name, const QString& section,
                                            QObject* origin) {
  if (origin != this) check_rules(name, section);
}

void PipelineDefaultValuesAndRules::check_rules(const QString& name, const QString& section) {
  if (!manager_) return;
  const bool pipeline_section =
      is_pipeline_file(name) && (section == QLatin1String(PGIE_SECTION) ||
                                 section.startsWith(QLatin1String(SGIE_SECTION_PREFIX)));
  const bool analytics_section =
      is_analytics_file(name) && section == QLatin1String(ANALYTICS_PROPERTY);
  if (!pipeline_section && !analytics_section) return;
  // Both documents are fetched whichever file changed, since the rule spans them: detection is in
  // the pipeline file, the analytics switch in the other.
  config::RawConfigParserNotifable* pipeline =
      manager_->get_configuration(manager_->get_configuration_pipeline_fullname());
  config::RawConfigParserNotifable* analytics =
      manager_->get_configuration(manager_->get_configuration_analytics_fullname());
  // A pipeline document that is absent also reads as off, so the code goes on to the analytics
  // switch below.
  if (switched_on(pipeline, PGIE_SECTION, PGIE_ENABLED_KEY)) return;
  if (pipeline) {
    for (int number = 1; number <= MAX_SGIE_SECTIONS; ++number) {
      // Numbers may have gaps, so a missing section is skipped instead of ending the loop.
      const QString sgie = sgie_section(number);
      if (!pipeline->has_section(sgie) ||
          !switched_on(pipeline, sgie.toLatin1().constData(), SGIE_ENABLE_KEY))
        continue;
      pipeline->set(sgie, QLatin1String(SGIE_ENABLE_KEY), "0");
      // Sent only for a section that went from on to off, and after the value is stored, so
      // listeners read "0".
      pipeline->notify_changed(sgie, this);
    }
  }
  if (switched_on(analytics, ANALYTICS_PROPERTY, ANALYTICS_ENABLE_KEY)) {
    analytics->set(QLatin1String(ANALYTICS_PROPERTY), QLatin1String(ANALYTICS_ENABLE_KEY), "0");
    analytics->notify_changed(QLatin1String(ANALYTICS_PROPERTY), this);
  }
}

}  // namespace corvexa::pipelines
