#pragma once
// The class customisation area of the model editor: "Select" with "All" and
// "None", a flow of class edit tiles, and "Clear customized values". It reads
// the classes from the model document and its label file, and stores the
// tiles' edits back into the document, announcing them with itself as origin.
// Event-loop thread only.

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;

namespace corvexa::config {
class ConfigurationManager;
}
namespace corvexa::playback {
class FlowLayout;
}

namespace corvexa::pipelines {

class DetectionClassEditWidget;
struct DetectionClassValues;

class ClassesCustomizationContainer : public QFrame {
  Q_OBJECT
public:
  // `model_config_name` is the model's cache name.
  ClassesCustomizationContainer(QWidget* parent, config::ConfigurationManager* manager,
                                const QString& model_config_name, bool editable);

  // Reads the classes again; tiles of known ids are updated in place.
  void reload_ui();
  void select_all(bool selected);
  // Removes the own values of every selected class.
  void clear_customized_values();
  void stop();

  const QList<DetectionClassEditWidget*>& tiles() const { return tiles_; }
  // The text shown when the classes cannot be read; hidden otherwise.
  QLabel* problem_label() const { return problem_; }
  QPushButton* all_button() const { return all_; }
  QPushButton* none_button() const { return none_; }
  QPushButton* clear_button() const { return clear_; }

private:
  void on_config_loaded(const QString& name);
  void on_config_changed(const QString& name, const QString& section, QObject* origin);
  void show_problem(const QString& text);
  DetectionClassEditWidget* add_tile(const DetectionClassValues& values);
  void on_threshold_changed(DetectionClassEditWidget* tile, double value);
  void on_border_changed(DetectionClassEditWidget* tile, const QColor& colour);
  void on_blend_changed(DetectionClassEditWidget* tile, const QColor& colour);
  void announce(const QStringList& sections);

  QPointer<config::ConfigurationManager> manager_;
  QString model_config_name_;
  bool editable_;
  QPushButton* all_;
  QPushButton* none_;
  QPushButton* clear_;
  QLabel* problem_;
  QWidget* flow_holder_;
  playback::FlowLayout* flow_;
  QList<DetectionClassEditWidget*> tiles_;
  QList<QMetaObject::Connection> subscriptions_;
};

}  // namespace corvexa::pipelines
