#pragma once
// What the model widgets ask of the pipeline editor window that holds them:
// to show (or create) one of its left tabs, such as the model editor of a
// reference. The pipeline editor implements it; tests use a stand-in.
// Event-loop thread only.

#include <QString>
#include <QVariantMap>

#include "config/config_constants.h"

namespace corvexa::pipelines {

// The attribute naming the model reference of a DETECTION_MODEL tab.
inline constexpr const char* MODEL_NAME_ATTR = "model_name";

class ModelEditorHost {
public:
  virtual ~ModelEditorHost() = default;
  // Selects the tab of that type whose attributes equal `attributes`, or
  // creates it (for DETECTION_MODEL: the model editor of attributes["model_name"]).
  virtual void show_left_tab(config::PipelineLeftTabs type, const QVariantMap& attributes) = 0;
};

}  // namespace corvexa::pipelines
