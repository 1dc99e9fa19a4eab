#pragma once
// What the parts of one analytics editor share: the manager and file names,
// the stream, the drawing view, the coordinate space, the colour palette and
// the dialogs. Owned by the editor; its parts hold a pointer.

#include <QSize>
#include <QString>

#include "pipelines/analytics/analytics_constants.h"
#include "pipelines/analytics/analytics_dialogs.h"
#include "pipelines/analytics/analytics_palette.h"

namespace corvexa::config {
class ConfigurationManager;
}

namespace corvexa::pipelines {

class GraphicsWidget;

struct AnalyticsEditorContext {
  config::ConfigurationManager* manager = nullptr;
  QString stream_id;
  QString pipeline_name;
  QString analytics_name;
  QString stream_name;
  GraphicsWidget* view = nullptr;
  QSize img_size{DEFAULT_CONFIG_IMG_WIDTH, DEFAULT_CONFIG_IMG_HEIGHT};
  Palette palette;
  AnalyticsDialogs dialogs;

  QString editor_section(AnalyticsKind kind) const { return editor_section_name(kind, stream_id); }
};

}  // namespace corvexa::pipelines
