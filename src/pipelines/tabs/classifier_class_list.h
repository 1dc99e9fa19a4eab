#pragma once
// The classes a classifier works on: the class chooser over the primary
// detector's labels, bound to `operate-on-class-ids` of its section (indexes
// joined by ":", "-1" for all). Event-loop thread only.

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace corvexa::config {
class ConfigurationManager;
}

namespace corvexa::pipelines {

class ClassesSelectWidget;

class ClassifierClassList : public QWidget {
  Q_OBJECT
public:
  static constexpr const char* CLASS_IDS_KEY = "operate-on-class-ids";

  ClassifierClassList(config::ConfigurationManager* manager, QString section,
                      QWidget* parent = nullptr);

  void reload_ui();
  void stop();
  // Ignores everything from now on, so the section can be removed.
  void set_waiting_to_delete() { stop(); }

  ClassesSelectWidget* chooser() const { return chooser_; }

private:
  void on_config_loaded(const QString& name);
  void on_config_changed(const QString& name, const QString& section, QObject* origin);
  void store(const QStringList& ids);

  QPointer<config::ConfigurationManager> manager_;
  QString section_;
  ClassesSelectWidget* chooser_;
  bool stopped_ = false;
  QList<QMetaObject::Connection> subscriptions_;
};

}  // namespace corvexa::pipelines
