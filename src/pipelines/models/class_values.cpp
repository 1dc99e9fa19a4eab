/*
 * Reads a model document into one display record per class and applies single edits to it.
 * read_class_values() lays a class's own section and fill entry over the defaults, and the edit
 * functions write or remove just those overrides. Threshold and border live in the class's own
 * section, while the fill colours share one key, so a fill edit parses and rewrites the whole key.
 * Each edit returns the sections the caller has to announce.
 */
#include "pipelines/models/class_values.h"

#include <cmath>

#include "config/color_format.h"
#include "config/raw_config_parser_notifable.h"
#include "pipelines/pipelines_logging.h"

namespace corvexa::pipelines {

namespace {

// Slider positions are whole percents; compare in their resolution so that
// 0.28 against 0.25 counts as 0.03 and not as 0.030000000000000027.
constexpr double COMPARISON_SLACK = 1e-9;

double read_fraction(const config::RawConfigParserNotifable& model, const QString& section,
                     double fallback) {
  bool ok = false;
  const double value = model.get(section, THRESHOLD_KEY, QString()).trimmed().toDouble(&ok);
  return ok ? value : fallback;
}

void ensure_section(config::RawConfigParserNotifable& model, const QString& section) {
  if (!model.has_section(section)) model.add_section(section);
}

void write_blend_colors(config::RawConfigParserNotifable& model, const BlendColors& colours) {
  ensure_section(model, MODEL_PROPERTY_SECTION);
  model.set(MODEL_PROPERTY_SECTION, BLEND_COLOR_KEY, format_blend_colors(colours));
}

}  // namespace

QString class_section(int class_id) { return QStringLiteral("class-attrs-%1").arg(class_id); }

double default_threshold(const config::RawConfigParserNotifable& model) {
  return read_fraction(model, CLASS_ATTRS_ALL, DEFAULT_THRESHOLD);
}

QColor default_border_color(const config::RawConfigParserNotifable& model) {
  const QColor colour = config::color_from_str(
      model.get(CLASS_ATTRS_ALL, BORDER_COLOR_KEY, QString::fromLatin1(DEFAULT_BORDER_COLOR)));
  // A present but unreadable colour falls back too, so callers get the default border instead of
  // an invalid colour.
  return colour.isValid() ? colour : config::color_from_str(DEFAULT_BORDER_COLOR);
}

BlendColors read_blend_colors(const config::RawConfigParserNotifable& model) {
  return parse_blend_colors(model.get(MODEL_PROPERTY_SECTION, BLEND_COLOR_KEY, QString()));
}

QList<DetectionClassValues> read_class_values(const config::RawConfigParserNotifable& model,
                                              const QStringList& labels) {
  const double threshold = default_threshold(model);
  const QColor border = default_border_color(model);
  const BlendColors blends = read_blend_colors(model);
  QList<DetectionClassValues> classes;
  for (int id = 0; id < labels.size(); ++id) {
    // value() gives an invalid colour for a class without a fill entry.
    DetectionClassValues values{id, labels.at(id), threshold, border, blends.value(id), false};
    const QString section = class_section(id);
    if (model.has_section(section)) {
      const QColor own_border =
          config::color_from_str(model.get(section, BORDER_COLOR_KEY, QString()));
      // Zero stands for no own threshold: a section that stores 0 behaves like one without the key
      // and keeps the default.
      const double own_threshold = read_fraction(model, section, 0.0);
      if (own_border.isValid()) values.border_color = own_border;
      if (own_threshold != 0.0) values.threshold = own_threshold;
      values.customized = own_border.isValid() || own_threshold != 0.0;
    }
    values.customized = values.customized || blends.contains(id);
    classes << values;
  }
  return classes;
}

ClassEdit store_class_threshold(config::RawConfigParserNotifable& model, int class_id,
                                double threshold) {
  const QString section = class_section(class_id);
  // With a default of 0.25, values from 0.22 to 0.28 count as the default and 0.29 is stored.
  if (std::abs(threshold - default_threshold(model)) <= THRESHOLD_TOLERANCE + COMPARISON_SLACK) {
    // The section may stay behind without keys; read_class_values() does not take its mere
    // presence as customisation.
    if (model.has_section(section) && model.remove_option(section, THRESHOLD_KEY))
      return {true, {section}};
    return {};
  }
  ensure_section(model, section);
  // Kept to whole percents, so 0.4567 becomes 0.46.
  model.set(section, THRESHOLD_KEY, std::round(threshold * 100.0) / 100.0);
  return {true, {section}};
}

ClassEdit store_class_border(config::RawConfigParserNotifable& model, int class_id,
                             const QColor& colour) {
  const QString section = class_section(class_id);
  if (colour.isValid()) {
    ensure_section(model, section);
    model.set(section, BORDER_COLOR_KEY, config::color_to_str(colour));
    return {true, {section}};
  }
  const bool removed = model.has_section(section) && model.remove_option(section, BORDER_COLOR_KEY);
  return {removed, {section}};
}

ClassEdit store_class_blend(config::RawConfigParserNotifable& model, int class_id,
                            const QColor& colour) {
  BlendColors colours = read_blend_colors(model);
  if (colour.isValid())
    colours.insert(class_id, colour);
  else
    colours.remove(class_id);
  // Written even when no entry is left, in which case the key holds an empty text.
  write_blend_colors(model, colours);
  return {true, {QString::fromLatin1(MODEL_PROPERTY_SECTION)}};
}

ClassEdit clear_class_customization(config::RawConfigParserNotifable& model,
                                    const QList<int>& class_ids) {
  ClassEdit edit;
  BlendColors colours = read_blend_colors(model);
  bool blend_dropped = false;
  for (int id : class_ids) {
    const QString section = class_section(id);
    // Takes out the whole section, including keys other than threshold and border.
    if (model.remove_section(section)) {
      edit.changed = true;
      edit.sections << section;
    }
    // remove() stands before the || so that it runs for each id; the other way round, the first
    // hit would short-circuit the later calls and leave their entries in place.
    blend_dropped = colours.remove(id) > 0 || blend_dropped;
  }
  if (blend_dropped) {
    write_blend_colors(model, colours);
    edit.changed = true;
    edit.sections << QString::fromLatin1(MODEL_PROPERTY_SECTION);
  }
  return edit;
}

}  // namespace corvexa::pipelines
