/*
 * Turns an "@" reference into one of the pipeline's own by passing the common document as text
 * into a second cached document, then writes the new reference into the pipeline document. The
 * copy is settled first, so a failure there leaves the pipeline pointing at its old model.
 */
#include "pipelines/models/model_customization.h"

#include <QTextStream>
#include <exception>

#include "config/configuration_manager.h"
#include "config/raw_config_parser_notifable.h"
#include "pipelines/models/model_config.h"
#include "pipelines/models/model_reference.h"
#include "pipelines/pipelines_logging.h"

namespace corvexa::pipelines {

namespace {

QString document_text(const config::RawConfigParserNotifable& document) {
  QString text;
  QTextStream sink(&text);
  document.write(sink, false);
  sink.flush();
  return text;
}

// A document without sections counts as no copy, so it is filled from the common model instead of
// being kept.
bool has_edited_copy(config::ConfigurationManager& manager, const QString& name) {
  const auto* copy = existing_configuration(manager, name);
  return copy && !copy->sections().isEmpty();
}

}  // namespace

std::optional<QString> customize_common_model(config::ConfigurationManager& manager,
                                              const QString& reference, QObject* origin) {
  if (!is_common_model_reference(reference)) return std::nullopt;
  const QString new_reference = customized_model_reference(reference);
  // The new reference has lost its "@", so it names a different cache entry and the load below
  // leaves the common document alone.
  const QString new_name = get_configuration_pipeline_model_config_name(manager, new_reference);
  if (!has_edited_copy(manager, new_name)) {
    auto* common = get_configuration_pipeline_model_config(manager, reference);
    if (!common) return std::nullopt;
    try {
      manager.load_configuration_from_str(new_name, document_text(*common));
    } catch (const std::exception& error) {
      qCWarning(LOG_MODELS).noquote() << "Copy of" << reference << "failed:" << error.what();
      return std::nullopt;
    }
  }
  auto* pipeline = manager.get_configuration(manager.get_configuration_pipeline_fullname());
  if (!pipeline) {
    qCWarning(LOG_MODELS) << "No pipeline file to point at the customised model";
    return std::nullopt;
  }
  if (!pipeline->has_section(PGIE_SECTION)) pipeline->add_section(PGIE_SECTION);
  pipeline->set(PGIE_SECTION, CONFIG_FILE_PATH_KEY, new_reference);
  // Announced after the value is set, because listeners such as PipelineModelSelection read the
  // document again; `origin` lets a sender skip its own change.
  pipeline->notify_changed(PGIE_SECTION, origin);
  return new_reference;
}

}  // namespace corvexa::pipelines
