#pragma once
// One model as a tile: its icon, its display name in bold over a short
// description, and a small configuration button. In the model chooser a click
// selects the tile; in a selection box it asks the pipeline editor for the
// model's editor tab. Style property "selected" follows the selection.
// Event-loop thread only.

#include <QFrame>
#include <QString>

#include "config/config_constants.h"
#include "widgets/click_gesture.h"

class QLabel;
class QPushButton;

namespace corvexa::pipelines {

class ModelEditorHost;

inline constexpr const char* CORVEXA_MODEL_ICON = "app/img/quellon.svg";
inline constexpr const char* NVIDIA_MODEL_ICON = "app/img/nvidia_logo.svg";

class ModelSmallWidget : public QFrame {
  Q_OBJECT
public:
  static constexpr int ICON_SIZE = 48;

  // With `open_editor`, a left click on the tile or its button asks `host`
  // (which may be none) for the model's tab.
  ModelSmallWidget(const QString& model_path_name, config::ModelType model_type, bool open_editor,
                   ModelEditorHost* host, QWidget* parent = nullptr);

  const QString& model_path_name() const { return model_path_name_; }
  config::ModelType model_type() const { return model_type_; }
  bool is_selected() const { return selected_; }
  void set_selected(bool selected);

  QLabel* name_label() const { return name_; }
  QLabel* description_label() const { return description_; }
  QPushButton* config_button() const { return config_; }

Q_SIGNALS:
  void clicked(ModelSmallWidget* tile);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void activate();

  QString model_path_name_;
  config::ModelType model_type_;
  bool open_editor_;
  ModelEditorHost* host_;
  bool selected_ = false;
  ClickGesture click_;
  QLabel* name_;
  QLabel* description_;
  QPushButton* config_;
};

}  // namespace corvexa::pipelines
