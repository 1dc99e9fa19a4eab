#pragma once
// Which parts each situation's page is made of, in the order they make the
// rule, and how its quantity is worded and checked.

#include <QList>
#include <QString>

#include "eventbus/basic/single_threshold_part.h"

namespace corvexa::eventbus {

enum class PartKind {
  PIPELINE,
  REGIONS,
  STREAMS,
  DIRECTIONS,
  LINES,
  CLASSES,
  CLASSES_IN_REGIONS,
  QUANTITY_RANGE,
  THRESHOLD,
};

struct PageRecipe {
  QString key;  // the event type
  QList<PartKind> parts;
  QuantitySettings quantity;    // QUANTITY_RANGE
  ThresholdSettings threshold;  // THRESHOLD
};

// The recipe of an event type, or nullptr for an unknown one.
const PageRecipe* page_recipe(const QString& event_type);

}  // namespace corvexa::eventbus
