/*
 * Holds the fixed table that maps an event type to the parts of its page and the settings those
 * parts use. The builder asks page_recipe() for each known event type and offers no page where the
 * answer is null, so a new situation needs an entry here. Settings for a part that is not in the
 * entry's list stay default-made and unread.
 */
#include "eventbus/basic/basic_page_recipes.h"

namespace corvexa::eventbus {

namespace {

QuantitySettings objects_count(const char* description) {
  return {"Number of objects", description, QString(), false};
}

QuantitySettings seconds_on_scene() {
  return {"Time", "You can specify at least how long (seconds) the object should be on the scene.",
          "sec.", true};
}

// The table is built on the first call and lives until the program ends, which is what lets
// page_recipe() hand out pointers into it.
const QList<PageRecipe>& recipes() {
  using enum PartKind;
  // The part order is also the order of the conditions in the rule. PIPELINE precedes the lists
  // loaded from it, and CLASSES_IN_REGIONS needs REGIONS on the same page, or its list would never
  // be filled.
  static const QList<PageRecipe> all{
      {"roi",
       {PIPELINE, REGIONS, QUANTITY_RANGE},
       objects_count("You can also specify the number of detected objects in regions."),
       {}},
      {"objects_on_scene",
       {PIPELINE, STREAMS, CLASSES, QUANTITY_RANGE},
       objects_count("You can also specify the number of detected objects on scene."),
       {}},
      {"direction", {PIPELINE, STREAMS, DIRECTIONS}, {}, {}},
      {"lc",
       {PIPELINE, LINES, QUANTITY_RANGE},
       {"Line crossings", "What number of crossing the line interests you?", QString(), false},
       {}},
      {"scene_occupation", {PIPELINE, STREAMS, CLASSES, QUANTITY_RANGE}, seconds_on_scene(), {}},
      {"scene_loitering", {PIPELINE, STREAMS, CLASSES, QUANTITY_RANGE}, seconds_on_scene(), {}},
      {"roi_occupation",
       {PIPELINE, REGIONS, CLASSES_IN_REGIONS, QUANTITY_RANGE},
       seconds_on_scene(),
       {}},
      {"roi_loitering",
       {PIPELINE, REGIONS, CLASSES_IN_REGIONS, QUANTITY_RANGE},
       seconds_on_scene(),
       {}},
      {"system_cpu",
       {THRESHOLD},
       {},
       {{"CPU load", "When device cpu load is over this % value, alert is generated.", "%", false},
        "idle",
        true,
        ">",
        "80"}},
      {"system_cpu_temp",
       {THRESHOLD},
       {},
       {{"Temperature",
         QString::fromUtf8("When device temperature is over this value, alert is generated.\n"
                           "Maximum reasonable value is 80°C."),
         QString::fromUtf8("°C"), true},
        "TMP_CPU",
        false,
        ">",
        "70"}},
      {"system_pipeline_status", {PIPELINE}, {}, {}},
  };
  return all;
}

}  // namespace

// Compares whole keys, case-sensitively, so "system_cpu" does not find "system_cpu_temp". The
// recipe stays owned by the table, and callers must not delete it.
const PageRecipe* page_recipe(const QString& event_type) {
  for (const PageRecipe& recipe : recipes())
    if (recipe.key == event_type) return &recipe;
  return nullptr;
}

}  // namespace corvexa::eventbus
