#include "eventbus/mqtt/mqtt_filter_page.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>
#include <iterator>

#include "eventbus/mqtt/mqtt_payload_text.h"

namespace corvexa::eventbus {

namespace {

Q_LOGGING_CATEGORY(lc_viewer, "app.eventbus.mqtt")

// Local time with microseconds, as the event bus's own logs write it.
QString received_stamp() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(micros / 1000);
  return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.")) +
         QStringLiteral("%1").arg(micros % 1000000, 6, 10, QLatin1Char('0'));
}

}  // namespace

MqttFilterPage::MqttFilterPage(const QString& filter,
                               conn::EventbusListener::MqttPortSource mqtt_port, QWidget* parent)
    : QWidget(parent),
      filter_(filter),
      mqtt_port_(std::move(mqtt_port)),
      listener_(false, filter),
      stop_button_(new QPushButton(tr("STOP"), this)),
      list_(new QListView(this)),
      model_(new MqttMessageListModel(MQTT_NUM + MAX_BUFFERED, this)) {
  stop_button_->setCheckable(true);
  auto* title = new QLabel(this);
  title->setTextFormat(Qt::PlainText);
  title->setText(filter_);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  auto* bar = new QHBoxLayout;
  bar->addWidget(stop_button_);
  bar->addWidget(title, 1);
  list_->setModel(model_);
  // Every row is one line: the view need not measure each new message.
  list_->setUniformItemSizes(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(bar);
  layout->addWidget(list_, 1);

  listener_.set_emit_raw_payloads(true);
  // Once for the page's life: STOP and START reconnect the listener, never
  // this, so no message is listed twice.
  QObject::connect(&listener_, &conn::EventbusListener::raw_msg_received, this,
                   [this](const QString&, const QString& topic, const QByteArray& payload) {
                     on_message(topic, payload);
                   });
  QObject::connect(&listener_, &conn::EventbusListener::connected, this,
                   [this](const QString&) { Q_EMIT subscribed(filter_); });
  QObject::connect(&listener_, &conn::EventbusListener::connection_failed, this,
                   [this](const QString&, const QString& reason) {
                     qCWarning(lc_viewer).noquote() << "Page" << filter_ << ":" << reason;
                   });
  QObject::connect(stop_button_, &QPushButton::toggled, this, &MqttFilterPage::on_stop_toggled);
  subscribe();
}

MqttFilterPage::~MqttFilterPage() { stop(); }

void MqttFilterPage::subscribe() {
  const std::optional<int> port = mqtt_port_ ? mqtt_port_() : std::nullopt;
  if (!port) {
    qCDebug(lc_viewer).noquote() << "No MQTT port: page" << filter_ << "stays empty";
    return;
  }
  // "a/#" matches "a" itself as well, so the filter alone brings every
  // message of the page; a second subscription to "a" adds nothing, and a
  // broker that sends one copy per matching subscription (MQTT allows it)
  // would make the page list those messages twice.
  listener_.connect(*port, {filter_});
}

void MqttFilterPage::on_message(const QString& topic, const QByteArray& payload) {
  ++received_;
  MqttMessageEntry entry;
  entry.topic = topic;
  entry.size = payload.size();
  entry.payload = payload.size() > MQTT_KEPT_PAYLOAD_MAX_BYTES
                      ? payload.left(MQTT_KEPT_PAYLOAD_MAX_BYTES)
                      : payload;
  entry.line = received_stamp() + QStringLiteral(" | ") + escaped_payload_line(payload, entry.size);
  buffer_.push_back(std::move(entry));
  if (static_cast<qsizetype>(buffer_.size()) > MAX_BUFFERED) {
    buffer_.pop_front();
    ++dropped_;
  }
}

void MqttFilterPage::refresh() {
  model_->keep_newest(MQTT_NUM);
  if (buffer_.empty()) return;
  std::vector<MqttMessageEntry> moved(std::make_move_iterator(buffer_.begin()),
                                      std::make_move_iterator(buffer_.end()));
  buffer_.clear();
  listed_ += static_cast<qint64>(moved.size());
  model_->add_oldest_first(std::move(moved));
}

void MqttFilterPage::on_stop_toggled(bool stopped) {
  stop_button_->setText(stopped ? tr("START") : tr("STOP"));
  if (stopped)
    listener_.disconnect();
  else if (!stopped_)
    subscribe();
}

void MqttFilterPage::set_listening(bool listening) { stop_button_->setChecked(!listening); }

bool MqttFilterPage::listening() const { return !stop_button_->isChecked(); }

void MqttFilterPage::stop() {
  stopped_ = true;
  listener_.disconnect();
}

}  // namespace corvexa::eventbus
