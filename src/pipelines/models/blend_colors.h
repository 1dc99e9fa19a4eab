#pragma once
// The per-class fill colours of a model, kept in one key
// (property/hw-blend-color-attr) as "<id>,<r>,<g>,<b>,<a>" entries joined by
// ":", the channels as fractions with two decimals.

#include <QColor>
#include <QMap>
#include <QString>

namespace corvexa::pipelines {

inline constexpr const char* MODEL_PROPERTY_SECTION = "property";
inline constexpr const char* BLEND_COLOR_KEY = "hw-blend-color-attr";

// Class id to fill colour; a map keeps the ascending id order the key is written in.
using BlendColors = QMap<int, QColor>;

// Entries without a "," or without a readable id or colour are skipped with a
// logged warning; the rest are kept.
BlendColors parse_blend_colors(const QString& text);
// Ascending class ids; an empty map gives an empty text.
QString format_blend_colors(const BlendColors& colours);

}  // namespace corvexa::pipelines
