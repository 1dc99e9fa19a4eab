/*
 * Answers what a pipeline offers by reading the manager's documents anew on each call, so nothing
 * is cached here. Region, line and direction names share one path through analytics_names(), which
 * differs only by section prefix, while streams() looks up a display name for one stream at a
 * time. Without a manager, or for an empty pipeline id, the result is an empty list, so callers
 * can pass an unset choice straight in.
 */
#include "eventbus/basic/basic_mode_sources.h"

#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

#include "config/configuration_manager.h"
#include "eventbus/eventbus_logging.h"
#include "inputs/editor/input_tile_data.h"
#include "pipelines/analytics/analytics_constants.h"
#include "pipelines/analytics/analytics_rules.h"
#include "pipelines/editor/pipeline_sources.h"
#include "pipelines/models/model_config.h"

namespace corvexa::eventbus {

namespace {

// Takes the list by value because removeDuplicates() edits it in place. The first of equal names
// keeps its position: A, B, A becomes A, B.
QList<ChoiceItem> plain_items(QStringList names) {
  names.removeDuplicates();
  QList<ChoiceItem> items;
  for (const QString& name : names) items.append({name, name});
  return items;
}

}  // namespace

QStringList BasicModeSources::pipelines() const {
  if (!manager_) return {};
  try {
    QStringList ids = manager_->get_configuration_pipelines_all();
    // QString's own ordering compares code units, not locale order, so "Zoo" sorts before "alpha".
    std::sort(ids.begin(), ids.end());
    return ids;
  } catch (const std::exception& error) {
    qCWarning(LOG_RULES).noquote() << "No pipelines for the basic-mode builder:" << error.what();
    return {};
  }
}

// Uses manager_ without testing it, so callers must check it first. Their conditions put this call
// last for that reason, which also keeps an empty pipeline id from logging a warning.
bool BasicModeSources::has_analytics_file(const QString& pipeline) const {
  const QString name = manager_->get_configuration_analytics_fullname_for_pipeline(pipeline);
  if (pipelines::existing_configuration(*manager_, name)) return true;
  qCWarning(LOG_RULES).noquote() << "No analytics file" << name << "for pipeline" << pipeline;
  return false;
}

QList<ChoiceItem> BasicModeSources::analytics_names(const QString& pipeline,
                                                    const char* section_prefix) const {
  if (!manager_ || pipeline.isEmpty() || !has_analytics_file(pipeline)) return {};
  return plain_items(pipelines::get_all_active_rule_names(manager_, pipeline,
                                                          QString::fromLatin1(section_prefix)));
}

QList<ChoiceItem> BasicModeSources::regions(const QString& pipeline) const {
  return analytics_names(pipeline, pipelines::ROI_SECTION_PREFIX);
}

QList<ChoiceItem> BasicModeSources::lines(const QString& pipeline) const {
  return analytics_names(pipeline, pipelines::LC_SECTION_PREFIX);
}

QList<ChoiceItem> BasicModeSources::directions(const QString& pipeline) const {
  return analytics_names(pipeline, pipelines::DIR_SECTION_PREFIX);
}

QList<ChoiceItem> BasicModeSources::streams(const QString& pipeline) const {
  if (!manager_ || pipeline.isEmpty()) return {};
  const QString file = manager_->get_configuration_pipeline_fullname_for_pipeline(pipeline);
  auto* document = pipelines::existing_configuration(*manager_, file);
  if (!document) {
    qCWarning(LOG_RULES).noquote() << "No pipeline file" << file << "for its streams";
    return {};
  }
  QList<ChoiceItem> items;
  for (const QString& stream_id : pipelines::get_source_list_from_config(document)) {
    // A stream without its own file still is a source of the pipeline: it
    // is offered under its id rather than left out.
    QString label = stream_id;
    const QString stream_file = manager_->get_configuration_stream_fullname(stream_id);
    if (pipelines::existing_configuration(*manager_, stream_file)) {
      QString error;
      // A tile with a name supplies the label, a tile with an empty name keeps the id silently,
      // and no tile keeps the id and logs the reason.
      const auto tile = inputs::read_input_tile(*manager_, stream_id, true, &error);
      if (tile && !tile->input_name.isEmpty())
        label = tile->input_name;
      else if (!tile)
        qCWarning(LOG_RULES).noquote() << "Stream" << stream_id << "shown by its id:" << error;
    } else {
      qCWarning(LOG_RULES).noquote() << "No stream file" << stream_file << "for" << stream_id;
    }
    // Not passed through plain_items(): two streams with the same display name stay separate
    // choices, told apart by their ids.
    items.append({stream_id, label});
  }
  return items;
}

QList<ChoiceItem> BasicModeSources::classes(const QString& pipeline) const {
  if (!manager_ || pipeline.isEmpty()) return {};
  return plain_items(
      pipelines::get_configuration_pipeline_pgie_model_labels_for_pipeline(*manager_, pipeline));
}

QList<ChoiceItem> BasicModeSources::classes_in_regions(const QString& pipeline,
                                                       const QStringList& regions) const {
  // No chosen region means no classes, not the classes of every region.
  if (!manager_ || pipeline.isEmpty() || regions.isEmpty() || !has_analytics_file(pipeline))
    return {};
  // One lookup covers the whole pipeline and the loop picks the given regions from it. If R1
  // allows car and bus, and R2 bus and truck, merged holds car, bus, bus, truck and the result is
  // car, bus, truck.
  const auto allowed = pipelines::get_all_active_roi_names_and_classes(manager_, pipeline);
  QStringList merged;
  for (const QString& region : regions) merged << allowed.value(region);
  return plain_items(merged);
}

}  // namespace corvexa::eventbus
