#pragma once
// The "Selected model" box of the Detections tab (section pgie) and of each
// classifier box (sgie<n>): an add button whose menu holds the model chooser,
// and the tile of the model in the section's config-file-path, which opens
// the model's editor. Event-loop thread only.

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <optional>

class QToolButton;
class QVBoxLayout;

namespace corvexa::config {
class ConfigurationManager;
}

namespace corvexa::pipelines {

class ModelEditorHost;
class ModelSelectWidget;
class ModelSmallWidget;

class PipelineModelSelection : public QFrame {
  Q_OBJECT
public:
  static constexpr int ADD_BUTTON_SIZE = 32;

  PipelineModelSelection(QWidget* parent, ModelEditorHost* host,
                         config::ConfigurationManager* manager, const QString& section);

  // Refreshes the chooser and the tile from the pipeline file.
  void reload_ui();
  void stop();

  const QString& section() const { return section_; }
  ModelSelectWidget* chooser() const { return chooser_; }
  ModelSmallWidget* model_tile() const { return tile_; }
  QToolButton* add_button() const { return add_; }
  // The section's config-file-path, empty when absent.
  QString current_reference() const;

  // What the chooser's "Ok" does: stores a chosen reference; nothing for none.
  void on_model_chosen(const std::optional<QString>& reference);

private:
  void on_config_loaded(const QString& name);
  void on_config_changed(const QString& name, const QString& section, QObject* origin);
  void refresh_chooser();
  void refresh_tile();

  ModelEditorHost* host_;
  QPointer<config::ConfigurationManager> manager_;
  QString section_;
  ModelSelectWidget* chooser_;
  QToolButton* add_;
  QVBoxLayout* tile_holder_;
  ModelSmallWidget* tile_ = nullptr;
  QList<QMetaObject::Connection> subscriptions_;
};

}  // namespace corvexa::pipelines
