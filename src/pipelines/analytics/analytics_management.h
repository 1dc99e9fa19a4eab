#pragma once
// The analytics editor of one stream of a pipeline, a tab of the pipeline
// editor: the stream's picture with the drawn rules, one page per kind, and
// the replication of the stream's editor sections to its current position,
// with a warning while the stream is not among the pipeline's inputs.
// Event-loop thread only; replication runs inside the notifications.

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>

#include "pipelines/analytics/analytics_editor_context.h"

class QLabel;
class QPushButton;
class QTabWidget;

namespace corvexa::config {
class ConfigurationManager;
}

namespace corvexa::pipelines {

class AnalyticsHost;
class AnalyticsKindPage;
class GraphicsWidget;

class AnalyticsManagement : public QWidget {
  Q_OBJECT
public:
  AnalyticsManagement(QWidget* parent, AnalyticsHost* host, config::ConfigurationManager* manager,
                      const QString& stream_id);
  ~AnalyticsManagement() override;

  void set_background_img(const QImage& picture);
  void config_replicator_all();
  void config_replicator(const QString& editor_section);
  void syncing_style(bool syncing);
  void stop();

  const QString& stream_id() const { return context_->stream_id; }
  int position() const { return position_; }
  QSize img_size() const { return context_->img_size; }
  GraphicsWidget* view() const { return context_->view; }
  QLabel* status_label() const { return status_; }
  QLabel* header() const { return header_; }
  QPushButton* refresh_button() const { return refresh_; }
  QTabWidget* tabs() const { return tabs_; }
  const QList<AnalyticsKindPage*>& pages() const { return pages_; }
  AnalyticsKindPage* page(AnalyticsKind kind) const { return pages_.value(static_cast<int>(kind)); }

private:
  void build_ui(AnalyticsHost* host);
  void on_config_loaded(const QString& name);
  void on_config_changed(const QString& name, const QString& section, QObject* origin);
  void on_tab_changed(int index);
  void update_position();
  void update_header();
  void read_img_size();
  void show_stored_background();
  bool is_my_background(const QString& name) const;

  std::unique_ptr<AnalyticsEditorContext> context_;
  QLabel* header_ = nullptr;
  QPushButton* refresh_ = nullptr;
  QLabel* status_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QList<AnalyticsKindPage*> pages_;
  int position_ = -1;
  bool stopped_ = false;
};

}  // namespace corvexa::pipelines
