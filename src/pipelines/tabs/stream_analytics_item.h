#pragma once
// One selected stream in the Analytics tab: its name, how many analytics
// settings the device will use of those configured, and a button; a click
// asks the window for the stream's analytics editor. Event-loop thread only.

#include <QFrame>
#include <QPointer>
#include "widgets/click_gesture.h"

class QLabel;
class QPushButton;

namespace corvexa::config {
class ConfigurationManager;
}

namespace corvexa::pipelines {

class ModelEditorHost;

class StreamAnalyticsItem : public QFrame {
  Q_OBJECT
public:
  static constexpr const char* STREAM_NAME_ATTR = "stream_name";

  StreamAnalyticsItem(config::ConfigurationManager* manager, ModelEditorHost* host,
                      const QString& stream_id, QWidget* parent = nullptr);

  const QString& stream_id() const { return stream_id_; }
  void refresh_name();
  void refresh_counts();
  void open_editor();

  QLabel* name_label() const { return name_; }
  QLabel* counts_label() const { return counts_; }
  QPushButton* config_button() const { return button_; }

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  ClickGesture click_;
  QPointer<config::ConfigurationManager> manager_;
  ModelEditorHost* host_;
  QString stream_id_;
  QLabel* name_;
  QLabel* counts_;
  QPushButton* button_;
};

}  // namespace corvexa::pipelines
