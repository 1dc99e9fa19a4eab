/*
 * Sorts model references by their first character and derives display names, cache names and the
 * reference of an own copy from the text alone. Nothing here checks that a model exists.
 */
#include "pipelines/models/model_reference.h"

#include "config/config_constants.h"

namespace corvexa::pipelines {

namespace {

QString last_component(const QString& reference) { return reference.section(QLatin1Char('/'), -1); }

}  // namespace

QString get_model_name(const QString& reference) {
  QString name = last_component(reference);
  // The suffix goes before dots become spaces; otherwise "x.ini" would show as "x ini".
  if (name.endsWith(QLatin1String(".ini"))) name.chop(4);
  name.replace(QLatin1Char('.'), QLatin1Char(' '));
  name.replace(QLatin1Char('_'), QLatin1Char(' '));
  return name;
}

bool is_common_model_reference(const QString& reference) {
  return reference.startsWith(QLatin1Char('@'));
}

bool is_absolute_model_reference(const QString& reference) {
  return reference.startsWith(QLatin1Char('/'));
}

bool is_editable_model_reference(const QString& reference) {
  return !reference.isEmpty() && !is_common_model_reference(reference) &&
         !is_absolute_model_reference(reference);
}

// With the folder "p", "detectors/x.ini" gives "p/detectors/x.ini". The empty reference is caught
// first, as it would otherwise fall through and give "p/".
QString model_cache_name(const QString& reference, const QString& pipeline_folder) {
  if (reference.isEmpty()) return {};
  if (is_common_model_reference(reference))
    return QString::fromLatin1(config::MODELS_CONFIGS_FOLDER) + "/" + reference.mid(1);
  if (is_absolute_model_reference(reference)) return reference;
  return pipeline_folder + "/" + reference;
}

QString customized_model_reference(const QString& reference) {
  return is_common_model_reference(reference) ? reference.mid(1) : reference;
}

// Only the file name counts: a folder called "corvexa" does not match, while "Corvexa_x.ini" does.
bool is_corvexa_model(const QString& reference) {
  return last_component(reference).startsWith(QLatin1String("corvexa"), Qt::CaseInsensitive);
}

}  // namespace corvexa::pipelines
