#pragma once
// What the search filters show for the names the store knows: display names
// of metrics and labels, the colour of a selected tile, and which metric
// names of a device's listing can be asked for at all. Pure functions.

#include <QString>
#include <QStringList>

namespace corvexa::playback {

// The metric's display name, or the name itself when it has none.
QString filter_metric_text(const QString& metric);
// The label's display name (or the label itself) in upper case: the title
// of its group.
QString filter_group_title(const QString& label);
// The background of a selected tile for a metric name or a label name:
// "rgb(<red>,<green>,<blue>)" of its colour group's base colour. Names
// starting with "detection." (any case) belong to the detection group.
QString filter_tile_color(const QString& metric_type);

// The names of a metric listing that the store can be asked about: each
// once, in listing order, without empty entries and without names that a
// bare selector cannot carry (anything but letters, digits, '_', ':' and
// '.', or a leading digit or dot). Dropped entries are logged.
QStringList usable_metric_names(const QStringList& names);

}  // namespace corvexa::playback
