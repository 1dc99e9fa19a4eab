/*
 * Keeps one row per configured source and maps configuration signals to the smallest update: a
 * rebuild for the pipeline document, new counts for the analytics document, a new name for a
 * stream document. rebuilding_ is set while rows are created, and the handlers then ignore the
 * signals this causes. The constructor only subscribes; rows appear with the first reload_ui(),
 * called from outside or by a pipeline signal.
 */
#include "pipelines/tabs/stream_analytics_list.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "config/configuration_manager.h"
#include "pipelines/deferred_refresh.h"
#include "pipelines/editor/pipeline_sources.h"
#include "pipelines/pipelines_logging.h"
#include "pipelines/tabs/stream_analytics_item.h"

namespace corvexa::pipelines {

StreamAnalyticsList::StreamAnalyticsList(config::ConfigurationManager* manager,
                                         ModelEditorHost* host, QWidget* parent)
    : QFrame(parent),
      manager_(manager),
      host_(host),
      counts_refresh_(new DeferredRefresh([this] { refresh_counts(); }, this)) {
  setObjectName("StreamAnalyticsList");
  setMinimumHeight(MIN_HEIGHT);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  auto* holder = new QWidget(scroll);
  auto* holder_layout = new QVBoxLayout(holder);
  // Rows get a nested layout of their own, so addWidget() appends them above the stretch that
  // keeps them at the top.
  list_ = new QVBoxLayout;
  holder_layout->addLayout(list_);
  holder_layout->addStretch(1);
  scroll->setWidget(holder);
  layout->addWidget(scroll);
  if (!manager_) return;
  subscriptions_ << connect(manager_, &config::ConfigurationManager::configuration_file_loaded,
                            this, &StreamAnalyticsList::on_config_loaded);
  subscriptions_ << connect(manager_, &config::ConfigurationManager::configuration_changed, this,
                            &StreamAnalyticsList::on_config_changed);
}

void StreamAnalyticsList::stop() {
  for (const auto& subscription : std::as_const(subscriptions_)) disconnect(subscription);
  subscriptions_.clear();
}

// Replaces every row instead of comparing old and new ids. The old ones go through deleteLater(),
// so a row still on the call stack survives until control is back in the event loop.
void StreamAnalyticsList::reload_ui() {
  if (!manager_ || rebuilding_) return;
  // Items open their stream documents, which announces them.
  rebuilding_ = true;
  for (StreamAnalyticsItem* item : std::as_const(items_)) {
    list_->removeWidget(item);
    item->deleteLater();
  }
  items_.clear();
  const QStringList ids = get_source_list_from_config(
      manager_->get_configuration(manager_->get_configuration_pipeline_fullname()));
  QWidget* holder = list_->parentWidget();
  for (const QString& id : ids) {
    // One stream that fails must not cost the others their rows. When the constructor throws, its
    // QFrame base is destroyed again and leaves the holder, so no half-built row remains.
    try {
      auto* item = new StreamAnalyticsItem(manager_, host_, id, holder);
      list_->addWidget(item);
      items_ << item;
    } catch (const std::exception& error) {
      qCWarning(LOG_PIPELINES).noquote() << "analytics item" << id << "skipped:" << error.what();
    }
  }
  rebuilding_ = false;
}

// Compares full document names, not ids, and returns a list because nothing here keeps two rows
// from sharing a document. Needs a live manager_, which holds in its callers: they run on the
// manager's signals.
QList<StreamAnalyticsItem*> StreamAnalyticsList::items_of(const QString& name) const {
  QList<StreamAnalyticsItem*> found;
  for (StreamAnalyticsItem* item : items_)
    if (manager_->get_configuration_stream_fullname(item->stream_id()) == name) found << item;
  return found;
}

void StreamAnalyticsList::refresh_counts() {
  if (rebuilding_) return;
  for (StreamAnalyticsItem* item : std::as_const(items_)) item->refresh_counts();
}

void StreamAnalyticsList::on_config_loaded(const QString& name) {
  if (name == manager_->get_configuration_pipeline_fullname()) return reload_ui();
  if (name == manager_->get_configuration_analytics_fullname()) return refresh_counts();
  if (rebuilding_) return;
  for (StreamAnalyticsItem* item : items_of(name)) item->refresh_name();
}

// Changes this list made itself are skipped, and of the pipeline document only the source section
// matters, as no other section alters the set of rows. Counts go through counts_refresh_ here,
// whereas a loaded analytics file updates them directly.
void StreamAnalyticsList::on_config_changed(const QString& name, const QString& section,
                                            QObject* origin) {
  if (origin == this) return;
  if (name == manager_->get_configuration_pipeline_fullname()) {
    if (section == QLatin1String(SOURCE_SECTION)) reload_ui();
    return;
  }
  if (name == manager_->get_configuration_analytics_fullname()) return counts_refresh_->request();
  if (rebuilding_) return;
  for (StreamAnalyticsItem* item : items_of(name)) item->refresh_name();
}

}  // namespace corvexa::pipelines
