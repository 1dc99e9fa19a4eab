#pragma once
// One classifier of the pipeline, "Neural network classifier <n>": its
// switch, its model, the detector classes it works on and its delete button.
// The box does not delete its section itself; it asks its owner, which
// rebuilds the list. Event-loop thread only.

#include <QGroupBox>

#include "pipelines/editor/pipeline_right_panel.h"

class QPushButton;

namespace corvexa::config {
class CheckboxActive;
}

namespace corvexa::pipelines {

class ClassifierClassList;
class PipelineModelSelection;

class ClassifierBox : public QGroupBox {
  Q_OBJECT
public:
  ClassifierBox(const PipelineTabsContext& context, int number, QWidget* parent = nullptr);

  int number() const { return number_; }
  QString section() const;
  // Everything in the box ignores the manager from now on.
  void set_waiting_to_delete();
  void stop();

  config::CheckboxActive* enable_switch() const { return enable_; }
  PipelineModelSelection* model_selection() const { return model_; }
  ClassifierClassList* class_list() const { return classes_; }
  QPushButton* delete_button() const { return delete_; }

Q_SIGNALS:
  void delete_requested(int number);

private:
  int number_;
  config::CheckboxActive* enable_;
  PipelineModelSelection* model_;
  ClassifierClassList* classes_;
  QPushButton* delete_;
};

}  // namespace corvexa::pipelines
