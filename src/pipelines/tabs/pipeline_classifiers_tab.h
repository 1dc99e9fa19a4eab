#pragma once
// The "Classifiers" tab: an add button whose menu holds the classifier model
// chooser, and one box per classifier section in number order. Adding takes
// the first free number and refuses a model already in use; deleting needs
// no confirmation. Event-loop thread only.

#include <QList>
#include <QMetaObject>
#include <optional>

#include "pipelines/tabs/pipeline_tab_page.h"

class QToolButton;

namespace corvexa::pipelines {

class ClassifierBox;
class ModelSelectWidget;

class PipelineClassifiersTab : public PipelineTabPage {
  Q_OBJECT
public:
  static constexpr int ADD_BUTTON_SIZE = 36;

  PipelineClassifiersTab(const PipelineTabsContext& context, QWidget* parent);

  void reload_ui();
  void stop() override;
  // What the chooser's "Ok" does: the number of the new classifier, nothing
  // when the model is in use, none was chosen or all 16 exist.
  std::optional<int> add_classifier(const std::optional<QString>& reference);
  void delete_classifier(int number);

  const QList<ClassifierBox*>& boxes() const { return boxes_; }
  ModelSelectWidget* chooser() const { return chooser_; }
  QToolButton* add_button() const { return add_; }

private:
  void on_config_loaded(const QString& name);
  void on_config_changed(const QString& name, const QString& section, QObject* origin);
  // Whether the change came from this tab's own editors, which show it already.
  bool is_own(QObject* origin) const;
  void clear_boxes();

  ModelSelectWidget* chooser_;
  QToolButton* add_;
  QWidget* list_holder_;
  QList<ClassifierBox*> boxes_;
  QList<QMetaObject::Connection> subscriptions_;
};

}  // namespace corvexa::pipelines
