#pragma once
// The colours the editor gives its shapes: five tint rows read column by
// column, so neighbouring shapes differ in hue before they differ in tint.

#include <QColor>
#include <QList>

namespace corvexa::pipelines {

using Palette = QList<QColor>;

Palette create_palette();
// Takes the first colour off the palette; an empty palette gives a random
// colour whose channels are each one of 32, 64, … 224.
QColor random_color(Palette& palette);

}  // namespace corvexa::pipelines
