/*
 * Checks the inputs of the manager's current pipeline. The ids come from the pipeline file, each
 * id leads to its stream document, and check_stream() adds its findings to one shared result:
 * switched-off inputs as warnings, missing or unusable settings as errors. An exception on the way
 * becomes one more error, and what was found before it stays in the result.
 */
#include "pipelines/editor/pipeline_inputs_check.h"

#include <exception>

#include "config/configuration_manager.h"
#include "config/raw_config_parser_notifable.h"
#include "pipelines/editor/pipeline_sources.h"
#include "pipelines/pipelines_logging.h"

namespace corvexa::pipelines {

namespace {

constexpr const char* STREAM_SECTION = "DEFAULT";
constexpr int LAST_INPUT_TYPE = 5;

void check_stream(const QString& id, const config::RawConfigParserNotifable* stream,
                  InputCheckResult& result) {
  const QString section = QLatin1String(STREAM_SECTION);
  if (!stream || !stream->has_option(section, QStringLiteral("enable")))
    result.errors << QStringLiteral("%1 - enable not defined").arg(id);
  else if (!stream->getboolean(section, QStringLiteral("enable")))
    result.warnings << QStringLiteral("%1 not enabled").arg(id);
  // A disabled input is still checked here, so it can give a warning and errors at once.
  if (!stream || !stream->has_option(section, QStringLiteral("type"))) {
    result.errors << QStringLiteral("%1 - input_type not defined").arg(id);
    return;
  }
  const qint64 type = stream->getint(section, QStringLiteral("type"));
  // Type 0 needs no uri; types 1 to 5 do, so type 3 with a uri of blanks is an error, and type 6
  // is unknown.
  if (type < 0 || type > LAST_INPUT_TYPE)
    result.errors << QStringLiteral("%1 - unknown input_type").arg(id);
  else if (type > 0 && stream->get(section, QStringLiteral("uri"), QString()).trimmed().isEmpty())
    result.errors << QStringLiteral("%1 - uri not defined").arg(id);
}

}  // namespace

InputCheckResult check_pipeline_inputs_configuration(config::ConfigurationManager* manager) {
  InputCheckResult result;
  try {
    const QStringList ids = get_source_list_from_config(
        manager->get_configuration(manager->get_configuration_pipeline_fullname()));
    if (ids.isEmpty()) result.warnings << QStringLiteral("No inputs selected");
    for (const QString& id : ids)
      check_stream(id, manager->get_configuration(manager->get_configuration_stream_fullname(id)),
                   result);
  } catch (const std::exception& error) {
    qCWarning(LOG_PIPELINES).noquote() << "Checking the pipeline's inputs failed:" << error.what();
    result.errors << QStringLiteral("Critical: failed to check configuration");
  }
  return result;
}

}  // namespace corvexa::pipelines
