#pragma once
// The editor tab of one detector model, opened by the pipeline editor: the
// class customisation area on the left, the "Config" tab (defaults of all
// classes, and for a common model "Customize and use as new model") and the
// "Help" tab on the right. Common and absolute models are shown read-only.
// Event-loop thread only.

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QTabWidget;

namespace corvexa::config {
class ColorButtonActive;
class ConfigurationManager;
class SliderActive;
}  // namespace corvexa::config

namespace corvexa::pipelines {

class ClassesCustomizationContainer;
class ModelEditorHost;

inline constexpr const char* MODEL_HELP_KEY = "system_pipelines_model";

class DetectionModelEditorWidget : public QWidget {
  Q_OBJECT
public:
  DetectionModelEditorWidget(QWidget* parent, ModelEditorHost* host,
                             config::ConfigurationManager* manager, const QString& reference);

  void stop();

  const QString& reference() const { return reference_; }
  const QString& model_config_name() const { return model_config_name_; }
  bool is_editable() const { return editable_; }
  QString title() const;

  ClassesCustomizationContainer* classes() const { return classes_; }
  config::ColorButtonActive* default_border() const { return default_border_; }
  config::SliderActive* default_threshold() const { return default_threshold_; }
  // None for an editable model.
  QPushButton* customize_button() const { return customize_; }
  QTabWidget* right_tabs() const { return right_tabs_; }

  // What "Customize and use as new model" does.
  void customize();

private:
  QWidget* make_config_tab();

  ModelEditorHost* host_;
  QPointer<config::ConfigurationManager> manager_;
  QString reference_;
  QString model_config_name_;
  bool editable_;
  ClassesCustomizationContainer* classes_ = nullptr;
  config::ColorButtonActive* default_border_ = nullptr;
  config::SliderActive* default_threshold_ = nullptr;
  QPushButton* customize_ = nullptr;
  QTabWidget* right_tabs_ = nullptr;
};

}  // namespace corvexa::pipelines
