#pragma once
// The plain text view of the alerts window: rule JSON, message templates and
// tester data, each in its own colouring; readers take the text from editor().
//
// The class keeps the name the alerts window knows it by; the namespace sets
// it apart from the expert editor. Event-loop thread only.

#include <QPointer>
#include <QString>
#include <QWidget>

#include "config/highlighting.h"

namespace corvexa::config {

class ConfigurationManager;
class ConfigTextEditor;

namespace eventbus {

class ExpertViewerWidget : public QWidget {
  Q_OBJECT
public:
  static constexpr int MIN_HEIGHT = 200;

  // `type`: "all" (read-only rules), "rules", "template", "data" (a local
  // JSON file), anything else for a free editor. The manager may be absent.
  ExpertViewerWidget(ConfigurationManager* configuration_manager, const QString& type,
                     QWidget* parent = nullptr);

  // A cached document's name, or for "data" a local file's path.
  void show_config(const QString& name);
  void clear_editor(Highlighting highlighting);
  void stop() {}

  const QString& type() const { return type_; }
  ConfigTextEditor* editor() const { return editor_; }

private:
  void show_document(const QString& name, Highlighting highlighting);
  void show_data_file(const QString& path);
  void show_text(const QString& text, Highlighting highlighting, bool read_only);

  QPointer<ConfigurationManager> manager_;
  QString type_;
  ConfigTextEditor* editor_;
};

}  // namespace eventbus
}  // namespace corvexa::config
