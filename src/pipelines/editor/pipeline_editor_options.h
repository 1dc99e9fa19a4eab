#pragma once
// What the pipeline editor takes from its maker besides the device: the
// maker of its settings tabs, the delays and polling times (tests shorten
// them), the places where it asks the operator (tests answer instead of a
// person) and the openers of the neighbouring editors of the same device.
// Event-loop thread only.

#include <QJsonObject>
#include <QMessageBox>
#include <QString>
#include <chrono>
#include <functional>

#include "pipelines/editor/pipeline_right_panel.h"

class QWidget;

namespace corvexa::pipelines {

// The run of status requests after the header asks for the pipeline's state:
// the service needs a moment to settle after a start, so the status is asked
// again until it reads "running" or the run is over.
struct PipelineStatusPollingTimes {
  std::chrono::milliseconds first_request{500};  // after the header is built
  std::chrono::milliseconds first_poll{10};      // after a request
  std::chrono::milliseconds interval{500};
  std::chrono::milliseconds min_refresh{2000};  // MIN_SERVICE_REFRESH_TIME_SEC
  std::chrono::milliseconds max_refresh{8000};  // MAX_SERVICE_REFRESH_TIME_SEC
  // "Check status" keeps the header's buttons busy at most this long.
  std::chrono::milliseconds check_busy{10000};
};

struct PipelineEditorDialogs {
  std::function<QMessageBox::StandardButton(
      QWidget* parent, const QString& title, const QString& text,
      QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button)>
      question;
  // Tells about other open editors of the same device (a modal dialog).
  std::function<void(QWidget* parent, const QJsonObject& record)> collisions;
};

// The real Qt message box and the configuration area's collision dialog.
PipelineEditorDialogs default_pipeline_editor_dialogs();

struct PipelineEditorOptions {
  // Empty: the editor shows no settings tabs.
  PipelineRightPanelMaker right_panel;
  PipelineStatusPollingTimes status_times;
  // A busy button stays busy this long after its end was requested.
  std::chrono::milliseconds busy_minimum{1000};
  // The collision check waits until the loaded window has been painted.
  std::chrono::milliseconds collision_check_delay{100};
  // Tabs are created once the click that asked for them has been handled.
  std::chrono::milliseconds tab_creation_delay{10};
  // Empty members take the defaults.
  PipelineEditorDialogs dialogs;
  // Opens another editor for a copy of the record (type "streams" or
  // "eventbus"); empty takes shell::open_settings_window.
  std::function<void(const QJsonObject& record)> open_settings_window;
};

}  // namespace corvexa::pipelines
