/*
 * Shows live MQTT traffic in three panes: topics, messages of the chosen filter, and one message
 * as JSON. Topic notifications pass through on_topic into the tree model, and the refresh timer
 * later flushes the counts and refreshes the pages, so the display changes per tick and not per
 * message. A click on a topic goes through choose_topic to show_filter, which makes or reuses a
 * page; a click on a message fills the JSON pane. stopped_ is shared by the delayed start, page
 * creation and stop(), and is never cleared, so a stopped viewer stays stopped.
 */
#include "eventbus/mqtt/mqtt_viewer.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include "config/config_text_editor.h"
#include "config/highlighting.h"
#include "eventbus/mqtt/mqtt_filter_page.h"
#include "eventbus/mqtt/mqtt_payload_text.h"
#include "eventbus/mqtt/mqtt_topic_tree_model.h"

namespace corvexa::eventbus {

namespace {

// The MQTT multi-level wildcard. By the MQTT standard it does not match topics that begin with
// "$".
constexpr const char* ALL_TOPICS = "#";
// The count column holds five digits.
constexpr const char* COUNT_WIDTH_SAMPLE = "00000";

QLabel* bold_title(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  return label;
}

}  // namespace

MQTTViewer::MQTTViewer(const QJsonObject& device, MqttViewerOptions options, QWidget* parent)
    : QWidget(parent),
      device_(device),
      options_(std::move(options)),
      topic_listener_(true, device.value("id").toString()),
      topic_model_(new MqttTopicTreeModel(this)) {
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->addWidget(make_topic_pane());
  pages_stack_ = new QStackedWidget(splitter);
  // A plain list, not an MqttFilterPage, so the cast in current_page() gives null and copying does
  // nothing while it is shown.
  pages_stack_->addWidget(new QListView(pages_stack_));  // shown until a filter is chosen
  splitter->addWidget(pages_stack_);
  splitter->addWidget(make_json_pane());
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 2);
  splitter->setStretchFactor(2, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter);

  // Passing this as the context runs the lambda in the viewer's thread, queued if the signal comes
  // from another one, and ends the connection with the viewer.
  QObject::connect(&topic_listener_, &conn::EventbusListener::topic_received, this,
                   [this](const QString&, const QString& topic) { on_topic(topic); });
  QObject::connect(&topic_listener_, &conn::EventbusListener::connected, this,
                   [this](const QString&) { Q_EMIT topics_subscribed(); });
  auto* copy = new QShortcut(QKeySequence::Copy, pages_stack_);
  // Active while the focus is in the page stack or its children, so the JSON editor keeps its own
  // copy key.
  copy->setContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(copy, &QShortcut::activated, this, [this] { copy_selected_message(); });

  refresh_timer_.setInterval(options_.refresh_interval);
  QObject::connect(&refresh_timer_, &QTimer::timeout, this, &MQTTViewer::refresh);
  refresh_timer_.start();
  QTimer::singleShot(options_.start_delay, this, &MQTTViewer::start_topic_listener);
}

// Runs while the pages still exist: they are child widgets, deleted later by the QWidget
// destructor, when pages_ is already gone.
MQTTViewer::~MQTTViewer() { stop(); }

QWidget* MQTTViewer::make_topic_pane() {
  auto* pane = new QWidget(this);
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(bold_title(tr("Topic"), pane));
  topic_view_ = new QTreeView(pane);
  // The model must come before the header setup, because the header has no sections to size until
  // a model supplies columns.
  topic_view_->setModel(topic_model_);
  topic_view_->setUniformRowHeights(true);
  topic_view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  QHeaderView* header = topic_view_->header();
  header->setStretchLastSection(false);
  // Five zeros plus a header margin on each side: with digits 7 pixels wide and a margin of 4, 35
  // + 8 = 43.
  const int count_width =
      topic_view_->fontMetrics().horizontalAdvance(QString::fromLatin1(COUNT_WIDTH_SAMPLE)) +
      2 * topic_view_->style()->pixelMetric(QStyle::PM_HeaderMargin);
  header->resizeSection(MqttTopicTreeModel::MESSAGES_COLUMN, count_width);
  // The topic column takes what the pane has, so deep topics stay readable.
  header->setSectionResizeMode(MqttTopicTreeModel::TOPIC_COLUMN, QHeaderView::Stretch);
  header->setSectionResizeMode(MqttTopicTreeModel::MESSAGES_COLUMN, QHeaderView::Fixed);
  QObject::connect(topic_view_, &QTreeView::clicked, this, &MQTTViewer::choose_topic);
  layout->addWidget(topic_view_, 1);
  return pane;
}

QWidget* MQTTViewer::make_json_pane() {
  auto* pane = new QWidget(this);
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(bold_title(tr("Json data"), pane));
  json_view_ = new config::ConfigTextEditor(pane);
  json_view_->set_highlighting(config::Highlighting::JSON);
  json_view_->setReadOnly(true);
  layout->addWidget(json_view_, 1);
  return pane;
}

void MQTTViewer::start_topic_listener() {
  // stop() may have run during the start delay, so the flag is checked before anything connects. A
  // missing port is not tried again, since the single-shot timer is the one caller.
  if (stopped_ || !options_.mqtt_port) return;
  const std::optional<int> port = options_.mqtt_port();
  if (!port) return;
  topic_listener_.connect(*port, {QString::fromLatin1(ALL_TOPICS)});
}

void MQTTViewer::on_topic(const QString& topic) {
  // The flag stays set until the next refresh, so a burst of messages leads to one column resize.
  if (topic_model_->count_message(topic)) tree_grew_ = true;
}

void MQTTViewer::refresh() {
  topic_model_->flush_counts();
  if (tree_grew_) {
    tree_grew_ = false;
    topic_view_->resizeColumnToContents(MqttTopicTreeModel::TOPIC_COLUMN);
  }
  for (MqttFilterPage* page : std::as_const(pages_)) page->refresh();
}

void MQTTViewer::choose_topic(const QModelIndex& index) {
  const QString filter = topic_model_->filter_for(index);
  if (!filter.isEmpty()) show_filter(filter);
}

// Pages are keyed by the exact filter text and stay in pages_ for the viewer's life; the stack
// widget owns them. A page first made after stop() gets an empty port source instead of the real
// one.
MqttFilterPage* MQTTViewer::show_filter(const QString& filter) {
  MqttFilterPage* page = pages_.value(filter);
  if (!page) {
    page = new MqttFilterPage(
        filter, stopped_ ? conn::EventbusListener::MqttPortSource() : options_.mqtt_port,
        pages_stack_);
    pages_.insert(filter, page);
    pages_stack_->addWidget(page);
    // Connected only when the page is made. Doing it at each choice would show a clicked message
    // several times over.
    QObject::connect(page->list(), &QListView::clicked, this,
                     [this, page](const QModelIndex& index) { on_message_clicked(page, index); });
  }
  pages_stack_->setCurrentWidget(page);
  return page;
}

MqttFilterPage* MQTTViewer::current_page() const {
  return qobject_cast<MqttFilterPage*>(pages_stack_->currentWidget());
}

void MQTTViewer::on_message_clicked(MqttFilterPage* page, const QModelIndex& index) {
  // The row is checked against the model's present size, as entry() is looked up by row number
  // alone.
  if (index.isValid() && index.row() < page->model()->size())
    show_message(page->model()->entry(index.row()));
}

QString MQTTViewer::message_text(const MqttMessageEntry& entry) {
  if (std::optional<QString> json = payload_as_indented_json(entry.payload)) return *json;
  return tr("Wrong data");
}

void MQTTViewer::show_message(const MqttMessageEntry& entry) {
  json_view_->setText(message_text(entry));
}

bool MQTTViewer::copy_selected_message() {
  MqttFilterPage* page = current_page();
  if (!page) return false;
  const QModelIndex selected = page->list()->currentIndex();
  if (!selected.isValid() || selected.row() >= page->model()->size()) return false;
  const MqttMessageEntry& entry = page->model()->entry(selected.row());
  // Parsed here and not through message_text(), whose fixed "Wrong data" text would otherwise
  // replace the payload on the clipboard.
  const std::optional<QString> json = payload_as_indented_json(entry.payload);
  // Text that is not JSON is copied as the escaped bytes, whole as kept.
  QApplication::clipboard()->setText(
      json ? *json : escaped_payload_line(entry.payload, entry.size, entry.payload.size()));
  return true;
}

// May run twice, by an explicit call and again from the destructor. Topics counted since the last
// tick stay unflushed unless refresh() is called by hand.
void MQTTViewer::stop() {
  stopped_ = true;
  topic_listener_.disconnect();
  refresh_timer_.stop();
  for (MqttFilterPage* page : std::as_const(pages_)) page->stop();
}

}  // namespace corvexa::eventbus
