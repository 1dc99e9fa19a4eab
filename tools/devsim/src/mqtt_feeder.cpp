/*
 * Plays a running device on an MQTT broker. The metrics thread runs run(), which connects if
 * needed and lets publish_tick() send one round of metrics about once a second; publish() also
 * hands each message to the rules, and raise() stamps, stores and sends the resulting alerts. If
 * faults are given, run_paced_alerts() raises further alerts from a second thread and sets paced_
 * so that the tick leaves out its own. Both threads use client_, which start() creates before them
 * and stop() disconnects after joining them.
 */
#include "mqtt_feeder.h"

#include <mqtt/async_client.h>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "alert_pacer.h"
#include "alert_store.h"
#include "device_catalog.h"
#include "device_state.h"
#include "faults.h"
#include "rule_engine.h"
#include "seeder.h"

namespace corvexa::devsim {

namespace {

// Counted in ticks, so the real interval is slightly longer when publishing takes time.
constexpr int kAlertEverySeconds = 20;
// How often the alerts thread looks at the faults file for a new rate.
constexpr auto kRateReadEvery = std::chrono::milliseconds(200);

QJsonObject tags_of(const DeviceCatalog::Pipeline& p, const QString& source) {
  return {{"pipeline", p.id}, {"source", source}, {"source_name", source}};
}

// Swings between 0 and scale in about 44 ticks. With scale 5, tick 0 gives round(2.5) = 3 and tick
// 11, near the crest, gives 5.
double wave(qint64 tick, double scale) {
  return std::round(scale * (1.0 + std::sin(static_cast<double>(tick) / 7.0)) / 2.0);
}

}  // namespace

// Nothing connects here. The catalogue, state, alerts, rules and faults are borrowed and must
// outlive the feeder; rules and faults may be null.
MqttFeeder::MqttFeeder(const DeviceCatalog& catalog, DeviceState& state, AlertStore& alerts,
                       QString broker_url, QString serial, RuleEngine* rules, Faults* faults)
    : catalog_(catalog),
      state_(state),
      alerts_(alerts),
      broker_url_(std::move(broker_url)),
      serial_(std::move(serial)),
      rules_(rules),
      faults_(faults) {}

MqttFeeder::~MqttFeeder() { stop(); }

// Call it again only after stop(): assigning to a thread that is still joinable ends the program.
void MqttFeeder::start() {
  // MQTT brokers drop an older connection when a new one brings the same client id, so two feeders
  // on one broker need different serials.
  client_ = std::make_unique<mqtt::async_client>(broker_url_.toStdString(),
                                                 "devsim-" + serial_.toStdString());
  // Set before the threads start, since both loops end as soon as they read false.
  running_ = true;
  thread_ = std::thread([this] { run(); });
  if (faults_) alerts_thread_ = std::thread([this] { run_paced_alerts(); });
}

// May be called repeatedly, and the destructor calls it too. The threads are joined first, so
// neither can be using the client while it disconnects.
void MqttFeeder::stop() {
  running_ = false;
  if (thread_.joinable()) thread_.join();
  if (alerts_thread_.joinable()) alerts_thread_.join();
  if (client_ && client_->is_connected()) {
    try {
      client_->disconnect()->wait_for(std::chrono::seconds(1));
    } catch (const mqtt::exception&) {
    }
  }
}

void MqttFeeder::run() {
  // The tick advances even without a connection, so rounds missed during an outage are skipped and
  // not sent later.
  for (qint64 tick = 0; running_; ++tick) {
    if (ensure_connected()) publish_tick(tick);
    // One second in slices of 100 ms, so that stop() need not wait for the full pause.
    for (int i = 0; i < 10 && running_; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// Paced by the steady clock, not by one sleep per alert: sleeps overshoot,
// and at a hundred alerts a second their overshoot would add up to a rate
// well below the one asked for.
void MqttFeeder::run_paced_alerts() {
  AlertPacer pacer;
  qint64 sequence = 0;
  double rate = 0;
  // Starting at the current time makes the first pass read the rate at once.
  auto read_rate_at = AlertPacer::Clock::now();
  while (running_) {
    const auto now = AlertPacer::Clock::now();
    if (now >= read_rate_at) {
      rate = faults_->alerts_per_second();
      paced_ = rate > 0;
      read_rate_at = now + kRateReadEvery;
    }
    // Asked even while the broker is away; the alerts due then are dropped here and use up no
    // sequence number.
    const qint64 due = pacer.due(rate, now);
    if (due > 0 && client_->is_connected()) {
      // One time serves the whole batch; raise() spreads the stamps apart.
      const qint64 now_ms = QDateTime::currentMSecsSinceEpoch();
      for (qint64 i = 0; i < due && running_; ++i) {
        auto [topic, record] = varied_alert(sequence++, now_ms);
        raise(topic, std::move(record));
      }
    }
    // Waking for the next rate read at the latest lets a new rate, or stop(), take effect within
    // about 200 ms even when alerts are rare or switched off.
    const auto wake = rate > 0 ? std::min(pacer.next_due(), read_rate_at) : read_rate_at;
    std::this_thread::sleep_until(wake);
  }
}

// Called by the metrics thread alone; the alerts thread just checks the connection. A refused or
// late connection returns false, and the next tick tries again.
bool MqttFeeder::ensure_connected() {
  if (client_->is_connected()) return true;
  try {
    auto options = mqtt::connect_options_builder()
                       .clean_session(true)
                       .connect_timeout(std::chrono::seconds(1))
                       .finalize();
    return client_->connect(options)->wait_for(std::chrono::seconds(2));
  } catch (const mqtt::exception&) {
    return false;
  }
}

// Runs on the metrics thread alone, through publish_tick(), which must have set now_ms_ because
// the rules judge the message at that time.
void MqttFeeder::publish(const QString& topic, const QJsonObject& payload) {
  send(topic, payload);
  if (!rules_) return;
  for (auto& alert : rules_->evaluate(topic, payload, now_ms_))
    raise(alert.topic, std::move(alert.record));
}

// Alerts are not judged again: a rule on "#" would otherwise feed on itself.
void MqttFeeder::raise(const QString& topic, QJsonObject record) {
  // The stamp is settled before storing and sending, so the stored record and the sent one carry
  // the same value.
  record.insert("_data_ts", unique_stamp(record.value("_data_ts").toInteger()));
  alerts_.append(record);
  // An alert with an empty topic is stored but not sent.
  if (!topic.isEmpty()) send(topic, record);
}

// Three alerts raised at 1000 get 1000, 1001 and 1002, and one at 1001 after them gets 1003.
// Stamps may run ahead of the clock during a burst, but they never repeat or go back, even when
// the clock does.
qint64 MqttFeeder::unique_stamp(qint64 now_ms) {
  std::lock_guard lock(stamp_mutex_);
  last_stamp_ms_ = std::max(now_ms, last_stamp_ms_ + 1);
  return last_stamp_ms_;
}

void MqttFeeder::send(const QString& topic, const QJsonObject& payload) {
  try {
    const QByteArray body = QJsonDocument(payload).toJson(QJsonDocument::Compact);
    // Quality of service 0 and not retained: a message that fails to go out is lost. For alerts
    // the stored copy remains.
    client_->publish(topic.toStdString(), body.constData(), static_cast<size_t>(body.size()), 0,
                     false);
  } catch (const mqtt::exception&) {
  }
}

QJsonObject MqttFeeder::event(const QJsonObject& tags, double value, qint64 now_ms) {
  return {{"_data", QJsonObject{{"tags", tags}, {"fields", QJsonObject{{"val", value}}}}},
          {"_data_ts", now_ms}};
}

QJsonObject MqttFeeder::alert(const QString& type, const QString& title, const QString& message,
                              const QJsonObject& tags, qint64 now_ms) {
  return {{"_data_ts", now_ms},
          {"title", title},
          {"message", message},
          {"_type_spec", type},
          {"_data", QJsonObject{{"tags", tags}, {"attachments", QJsonArray{}}}}};
}

void MqttFeeder::publish_tick(qint64 tick) {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // One time for the whole tick: its metrics share this stamp, and publish() passes it to the
  // rules.
  now_ms_ = now;
  publish_pipelines(tick, now);
  if (tick % 5 == 0) publish_statistics(now);
  // The first alert comes at tick 19 as number 0, the next at tick 39 as number 1.
  if (tick % kAlertEverySeconds == kAlertEverySeconds - 1 && !paced_) {
    auto [topic, record] = varied_alert(tick / kAlertEverySeconds, now);
    raise(topic, std::move(record));
  }
  // Runs after this tick's messages have been judged, so the rules see fresh values before
  // anything expires.
  if (rules_)
    for (auto& alert : rules_->expire(now)) raise(alert.topic, std::move(alert.record));
}

void MqttFeeder::publish_pipelines(qint64 tick, qint64 now) {
  for (const auto& p : catalog_.pipelines()) {
    const QString base = "pipelines/" + p.id;
    for (const QString& source : p.sources) {
      QJsonObject tags = tags_of(p, source);
      tags.insert("source_name", catalog_.stream_name(source));
      publish(base + "/metric/fps", event(tags, 24.5 + std::sin(tick) * 0.5, now));
      for (const QString& cls : p.classes.mid(0, 2)) {
        QJsonObject t = tags;
        t.insert("class_name", cls);
        publish(base + "/metric/detection.objects_on_scene.max5s", event(t, wave(tick, 5), now));
        publish(base + "/metric/detection.scene_loitering.5s", event(t, wave(tick, 40), now));
        publish(base + "/metric/detection.scene_occupation.5s", event(t, wave(tick, 30), now));
        for (const QString& roi : p.rois) {
          t.insert("roi_name", roi);
          publish(base + "/metric/detection.objects_in_roi.max5s", event(t, wave(tick, 3), now));
          publish(base + "/metric/detection.roi_loitering.5s", event(t, wave(tick, 20), now));
          publish(base + "/metric/detection.roi_occupation.5s", event(t, wave(tick, 15), now));
        }
        // The copied tags still hold the last region, which must not appear on the line crossings.
        t.remove("roi_name");
        for (const QString& lc : p.lines) {
          t.insert("lc_name", lc);
          publish(base + "/metric/detection.line_crossing.sum5s", event(t, tick % 3, now));
        }
      }
      QJsonObject detection = event(tags, 1, now);
      // toObject() returns a copy, so the changed data has to be written back below. The tags and
      // fields from event() stay beside the new object list.
      QJsonObject data = detection["_data"].toObject();
      const QJsonArray dirs = QJsonArray::fromStringList(p.directions.mid(0, 1));
      data.insert("object", QJsonArray{QJsonObject{
                                {"class_name", p.classes.value(0)},
                                {"analytics", QJsonArray{QJsonObject{{"dirStatus", dirs}}}}}});
      detection["_data"] = data;
      publish(base + "/detection", detection);
    }
  }
}

void MqttFeeder::publish_statistics(qint64 now) {
  // Values follow the clock: idle runs from 62 to 81 and starts over every 20 seconds, the
  // temperature from 48 to 54 every 7.
  publish("statistics/cpu", event({{"name", "idle"}}, 62 + (now / 1000) % 20, now));
  publish("statistics/tegrastats", event({{"name", "TMP_CPU"}}, 48 + (now / 1000) % 7, now));
  for (const auto& p : catalog_.pipelines())
    publish("statistics/status",
            event({{"name", p.id}, {"status", state_.pipeline_status(p.id)}}, 1, now));
}

// Depends on n and the catalogue alone, so either thread may call it with a count of its own. With
// two pipelines, n = 0 is a zone alert on the first, n = 1 an input problem on the second and n =
// 3 a zone alert on the second.
std::pair<QString, QJsonObject> MqttFeeder::varied_alert(qint64 n, qint64 now) const {
  const auto pipelines = catalog_.pipelines();
  // Also keeps the modulo below from dividing by zero.
  if (pipelines.empty())
    return {"statistics/cpu/alert/system-cpu",
            alert("system", "CPU load", "Device cpu idle dropped to 8 %.", {}, now)};
  const auto& p = pipelines[static_cast<size_t>(n) % pipelines.size()];
  const QString source = p.sources.value(0);
  const QJsonObject tags{{"pipeline", p.id}, {"source", source}};
  switch (n % 3) {
    case 0: {
      QJsonObject record = alert("zone_person", "People in zone",
                                 "Detected 2 object(s) in region zone1.", tags, now);
      // The clip and snapshot of a seeded alert stand in for the ones a
      // real device would record for this one.
      QJsonObject data = record["_data"].toObject();
      // Zone alerts come at every third n, so n = 0, 3, 6, 9 use the seeded alerts 0, 6, 12, 18
      // and n = 12 returns to 0.
      const int seeded = static_cast<int>((n / 3) % 4) * 6;
      data.insert("attachments", QJsonArray::fromStringList(Seeder::alert_attachments(seeded)));
      record["_data"] = data;
      return {QString("pipelines/%1/alert/alert-people-in-zone").arg(p.id), record};
    }
    case 1:
      return {
          QString("streams/%1/alert/stream-status").arg(source),
          alert("problem", "Input problem", "Input " + source + " delivers no frames.", tags, now)};
    default:
      return {"statistics/cpu/alert/system-cpu",
              alert("system", "CPU load", "Device cpu idle dropped to 8 %.", {}, now)};
  }
}

}  // namespace corvexa::devsim
