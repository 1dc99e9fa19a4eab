#pragma once
// The class chooser of one analytics section, bound to its `class-id`: it
// shows the primary detector's classes, selects those the value names ("-1":
// all of them) and stores a new selection back, "-1" when every offered class
// is chosen. It follows the pipeline file's detector and its own section.
// Event-loop thread only.

#include <QPointer>
#include <QString>
#include <QWidget>

namespace corvexa::config {
class ConfigurationManager;
}

namespace corvexa::pipelines {

class ClassesSelectWidget;

class ActiveClassList : public QWidget {
  Q_OBJECT
public:
  ActiveClassList(config::ConfigurationManager* manager, QString analytics_name, QString section,
                  QWidget* parent = nullptr);

  void reload_ui();
  void stop();

  ClassesSelectWidget* chooser() const { return chooser_; }

private:
  void file_loaded(const QString& name);
  void changed(const QString& name, const QString& section, QObject* origin);
  void store(const QStringList& ids);

  QPointer<config::ConfigurationManager> manager_;
  QString analytics_name_;
  QString section_;
  ClassesSelectWidget* chooser_;
  bool stopped_ = false;
};

}  // namespace corvexa::pipelines
