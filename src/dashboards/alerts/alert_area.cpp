/*
 * Builds one alert view: a table of the model's rows beside tabs with the chosen alert's details
 * and a help page. The chosen alert is remembered by key, not by row, because a reload can move
 * its row; actions that need the row look it up again. Choosing another alert binds the details
 * and starts delayed actions, which compare keys when they fire. Model changes flow back to
 * refresh the details or restore the selection, until stop() ends the handling.
 */
#include "dashboards/alerts/alert_area.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "conn/secured_connection_manager.h"
#include "dashboards/alerts/alert_columns.h"
#include "dashboards/alerts/alert_details_widget.h"
#include "dashboards/alerts/alert_table_delegate.h"
#include "dashboards/store/alert_attachment_status.h"
#include "dashboards/store/alerts_model.h"
#include "dashboards/sync/shared_data_sync.h"
#include "shell/help_browser.h"

namespace corvexa::dashboards {

namespace {

constexpr const char* HELP_KEY = "alerts_dashboard";
constexpr int SPLITTER_MARGIN = 5;

}  // namespace

AlertArea::AlertArea(Kind kind, AlertsModel* model, const shell::AppServices& services,
                     const AlertsDashboardOptions& options, QWidget* parent)
    : QWidget(parent), kind_(kind), model_(model), services_(services), options_(options) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // For other kinds search_text_ stays null, which search() checks for.
  if (kind_ == Kind::SEARCH) layout->addWidget(build_search_row());
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setContentsMargins(SPLITTER_MARGIN, SPLITTER_MARGIN, SPLITTER_MARGIN, SPLITTER_MARGIN);
  // Needs splitter_ to exist already, as the table is created with it as parent.
  build_table();
  side_tabs_ = new QTabWidget(splitter_);
  details_ = new AlertDetailsWidget(services_, options_.attachment_delay, side_tabs_);
  side_tabs_->addTab(details_, tr("Alert details"));
  side_tabs_->addTab(new shell::HelpBrowserStyled(QString::fromLatin1(HELP_KEY), side_tabs_),
                     tr("Help"));
  splitter_->addWidget(table_);
  splitter_->addWidget(side_tabs_);
  splitter_->setStretchFactor(0, 3);
  splitter_->setStretchFactor(1, 2);
  layout->addWidget(splitter_, 1);

  // The row is looked up at the moment of the click, so the button still acts on the right alert
  // after rows have moved.
  connect(details_, &AlertDetailsWidget::favourite_clicked, this,
          [this] { toggle_favourite(row_of(current_)); });
  connect(details_, &AlertDetailsWidget::stream_archive_clicked, this,
          [this] { open_current(QStringLiteral("stream"), QStringLiteral("source"), false); });
  connect(details_, &AlertDetailsWidget::pipeline_archive_clicked, this,
          [this] { open_current(QStringLiteral("pipeline"), QStringLiteral("pipeline"), false); });
  connect(details_, &AlertDetailsWidget::pipeline_live_clicked, this,
          [this] { open_current(QStringLiteral("pipeline"), QStringLiteral("pipeline"), true); });
}

QWidget* AlertArea::build_search_row() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->addWidget(new QLabel(tr("Alert title or message"), row));
  search_text_ = new QLineEdit(row);
  layout->addWidget(search_text_, 1);
  search_button_ = new QPushButton(tr("Search"), row);
  layout->addWidget(search_button_);
  connect(search_button_, &QPushButton::clicked, this, &AlertArea::search);
  connect(search_text_, &QLineEdit::returnPressed, this, &AlertArea::search);
  return row;
}

void AlertArea::build_table() {
  table_ = new QTableView(splitter_);
  // The model has to be set before the selection model is connected below: setModel() gives the
  // view a new selection model, and connections to the old one would not follow.
  table_->setModel(model_);
  table_->setItemDelegate(new AlertTableDelegate(table_));
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setAlternatingRowColors(true);
  table_->verticalHeader()->hide();
  arrange_alert_columns(table_, model_);
  connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { on_current_row(current); });
  // A click in the favourite column toggles the flag of the clicked row; clicks elsewhere only
  // select.
  connect(table_, &QTableView::clicked, this, [this](const QModelIndex& index) {
    if (index.column() == model_->fieldIndex(QStringLiteral("is_favorite")))
      toggle_favourite(index.row());
  });
  connect(model_, &QAbstractItemModel::dataChanged, this, &AlertArea::on_rows_changed);
  connect(model_, &QAbstractItemModel::rowsInserted, this, &AlertArea::on_rows_inserted);
}

void AlertArea::on_current_row(const QModelIndex& current) {
  // A reload takes the current row away for a moment; the alert stays the
  // selected one until another row is chosen.
  if (stopped_ || !current.isValid()) return;
  const QSqlRecord record = model_->record(current.row());
  const AlertKey key = alert_key(record);
  if (!key.is_valid()) return;
  // The same alert found again after a reload keeps its pending actions.
  if (key == current_) {
    details_->refresh(record);
    return;
  }
  // Set before the timers are started, since they compare their own key with current_ when they
  // fire.
  current_ = key;
  details_->bind(record);
  schedule_row_actions(record);
}

// The timers carry the key rather than the record or row, because the model may reload during the
// delay. With this widget as context, they are dropped if it is destroyed first.
void AlertArea::schedule_row_actions(const QSqlRecord& record) {
  const AlertKey key = alert_key(record);
  QTimer::singleShot(options_.attachment_delay, this,
                     [this, key] { retry_attachments_if_current(key); });
  if (is_unread(record))
    QTimer::singleShot(options_.read_delay, this, [this, key] { mark_read_if_current(key); });
}

// Reads the attachment state afresh from the model, so a status that changed during the delay
// counts. A sync is requested only for ERROR or WAITING, and not at all when the alert's row is
// not loaded.
void AlertArea::retry_attachments_if_current(const AlertKey& key) {
  if (stopped_ || !(key == current_) || !services_.shared_sync) return;
  const int row = row_of(key);
  if (row < 0) return;
  const int state = attachment_state(model_->record(row));
  if (state == static_cast<int>(AlertAttachmentStatus::ERROR) ||
      state == static_cast<int>(AlertAttachmentStatus::WAITING))
    services_.shared_sync->sync_remote_alert_attachments(key.created_timestamp, key.serial);
}

// An alert left before the delay ran out stays unread, as its key no longer equals current_.
// Choosing it again starts a new delay.
void AlertArea::mark_read_if_current(const AlertKey& key) {
  if (stopped_ || !(key == current_)) return;
  model_->alert_set_read(key.created_timestamp, key.serial);
}

void AlertArea::on_rows_changed(const QModelIndex& top_left, const QModelIndex& bottom_right) {
  if (stopped_ || !current_.is_valid()) return;
  const int row = row_of(current_);
  // If the alert is not loaded, row is -1 and falls outside the changed range, so the details keep
  // what they show.
  if (row >= top_left.row() && row <= bottom_right.row()) details_->refresh(model_->record(row));
}

// A reload empties the model and then loads the first page: the selected
// alert is selected again once its row is back. Until then its pending
// actions find no row and do nothing.
void AlertArea::on_rows_inserted() {
  // A valid current index means the table already has a selection, which rows added by further
  // loading must not disturb.
  if (stopped_ || !current_.is_valid() || table_->currentIndex().isValid()) return;
  const int row = row_of(current_);
  if (row < 0) return;
  // This leads back into on_current_row(), which finds the key unchanged and only refreshes the
  // details, so no second set of timers starts.
  table_->selectionModel()->setCurrentIndex(
      model_->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Searches the loaded rows from the top and returns -1 for an invalid key or an alert not loaded;
// callers must check for that before reading a record.
int AlertArea::row_of(const AlertKey& key) const {
  if (!key.is_valid()) return -1;
  for (int row = 0; row < model_->rowCount(); ++row)
    if (alert_key(model_->record(row)) == key) return row;
  return -1;
}

void AlertArea::toggle_favourite(int row) {
  if (stopped_ || row < 0 || row >= model_->rowCount()) return;
  const QSqlRecord record = model_->record(row);
  const AlertKey key = alert_key(record);
  // Any nonzero flag counts as set and is turned to 0; a zero flag becomes 1.
  model_->alert_set_favorite(key.created_timestamp, key.serial, favourite(record) != 0 ? 0 : 1);
}

void AlertArea::search() {
  if (stopped_ || !search_text_) return;
  // Repeated spaces produce no empty words: "disk  full" gives two. Blank text gives an empty
  // list, which is still passed to the model.
  const QStringList words = search_text_->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (model_->get_total_row_count() == 0) model_->set_total_row_count(AlertsModel::CHUNK_SIZE);
  model_->do_search(words);
}

// Gives nullopt as soon as one link is absent: the loaded row, the connection manager, the tag on
// the alert, the connection for its serial or the id of that connection. open_current() then does
// nothing.
std::optional<QJsonObject> AlertArea::current_video_item(const QString& type,
                                                         const QString& tag) const {
  const int row = row_of(current_);
  if (row < 0 || !services_.cman) return std::nullopt;
  const QJsonObject tags = alert_tags(model_->record(row));
  if (!tags.contains(tag)) return std::nullopt;
  const auto connection = services_.cman->get_connection_by_serial(current_.serial);
  if (!connection) return std::nullopt;
  const auto id = services_.cman->get_id_for_connection(*connection);
  if (!id) return std::nullopt;
  return video_item(*id, connection->connection_name.value_or(QString()), type,
                    tags.value(tag).toString());
}

void AlertArea::open_current(const QString& type, const QString& tag, bool live) {
  const std::optional<QJsonObject> item = current_video_item(type, tag);
  if (!item) return;
  if (live)
    options_.open_live(*item);
  else
    options_.open_archive(
        *item, QDateTime::fromMSecsSinceEpoch(qint64(current_.created_timestamp)).toLocalTime());
}

// Can be called repeatedly; only the first call has an effect. Timers already running are not
// cancelled, but find stopped_ set and return.
void AlertArea::stop() {
  if (stopped_) return;
  stopped_ = true;
  current_ = {};
  details_->stop();
  // Cuts only the connections from the model to this widget; the table keeps its own connections
  // to the model.
  model_->disconnect(this);
  table_->selectionModel()->disconnect(this);
}

}  // namespace corvexa::dashboards
