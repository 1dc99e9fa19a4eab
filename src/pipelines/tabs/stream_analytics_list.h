#pragma once
// The Analytics tab's list of the selected streams, in `sources` order, each
// with its analytics counts. The list follows `source`; each item follows
// its stream document and the analytics file. Event-loop thread only.

#include <QFrame>
#include <QList>
#include <QMetaObject>
#include <QPointer>

class QVBoxLayout;

namespace corvexa::config {
class ConfigurationManager;
}

namespace corvexa::pipelines {

class ModelEditorHost;
class DeferredRefresh;
class StreamAnalyticsItem;

class StreamAnalyticsList : public QFrame {
  Q_OBJECT
public:
  static constexpr int MIN_HEIGHT = 250;

  StreamAnalyticsList(config::ConfigurationManager* manager, ModelEditorHost* host,
                      QWidget* parent = nullptr);

  void reload_ui();
  void stop();

  const QList<StreamAnalyticsItem*>& items() const { return items_; }

private:
  void on_config_loaded(const QString& name);
  void on_config_changed(const QString& name, const QString& section, QObject* origin);
  // The items whose stream document has that name.
  QList<StreamAnalyticsItem*> items_of(const QString& name) const;
  void refresh_counts();

  QPointer<config::ConfigurationManager> manager_;
  ModelEditorHost* host_;
  QVBoxLayout* list_;
  QList<StreamAnalyticsItem*> items_;
  bool rebuilding_ = false;
  DeferredRefresh* counts_refresh_;
  QList<QMetaObject::Connection> subscriptions_;
};

}  // namespace corvexa::pipelines
