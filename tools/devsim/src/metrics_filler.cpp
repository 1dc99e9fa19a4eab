/*
 * Builds an invented past of metric values, a minute apart, and posts it to a time-series store.
 * For each source of a pipeline, series_of() names the labelled series, export_line() turns one
 * series into one line of JSON, and import_lines() joins the lines into one body. fill() sends
 * that body and then asks for a flush. The whole history is held in memory, so it grows with both
 * the days and the series.
 */
#include "metrics_filler.h"

#include <httplib.h>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <random>

#include "device_catalog.h"

namespace corvexa::devsim {

namespace {

constexpr qint64 kStepMs = 60'000;

struct Series {
  QJsonObject labels;
  double scale;
};

// Half a sine wave over the UTC day: 0 until 06:00, about 0.71 at 09:00, 1 at 12:00 and 0 again
// from 18:00, as the clamp cuts off the negative half.
double daily_shape(qint64 t_ms) {
  const double hour = std::fmod(static_cast<double>(t_ms) / 3'600'000.0, 24.0);
  return std::max(0.0, std::sin((hour - 6.0) / 24.0 * 2.0 * M_PI));
}

QJsonObject labels(const QString& metric, const QString& pipeline, const QString& source) {
  return {{"__name__", metric}, {"pipeline", pipeline}, {"source", source}};
}

void add_class_series(std::vector<Series>& out, const QJsonObject& base, const QStringList& classes,
                      double scale) {
  for (const QString& c : classes) {
    QJsonObject l = base;
    l.insert("class_name", c);
    out.push_back({l, scale});
  }
}

// A pipeline with two classes, one region and one line gives 8 + 6 + 2 + 3 = 19 series per source;
// without classes the last three remain.
std::vector<Series> series_of(const DeviceCatalog::Pipeline& p, const QString& source) {
  std::vector<Series> out;
  const QStringList classes = p.classes.mid(0, 2);
  for (const char* m :
       {"detection.objects_on_scene.max10s_val", "detection.objects_on_scene.max5s_val",
        "detection.scene_occupation.5s_val", "detection.scene_loitering.5s_val"})
    add_class_series(out, labels(m, p.id, source), classes, 6);
  for (const QString& roi : p.rois) {
    for (const char* m : {"detection.objects_in_roi.max5s_val", "detection.roi_occupation.5s_val",
                          "detection.roi_loitering.5s_val"}) {
      QJsonObject l = labels(m, p.id, source);
      l.insert("roi_name", roi);
      add_class_series(out, l, classes, 3);
    }
  }
  for (const QString& lc : p.lines) {
    QJsonObject l = labels("detection.line_crossing.sum5s_val", p.id, source);
    l.insert("lc_name", lc);
    add_class_series(out, l, classes, 2);
  }
  out.push_back({labels("pipeline.fps_val", p.id, source), 25});
  out.push_back({labels("pipeline.tampering_checks_val", p.id, source), 1});
  QJsonObject alert = labels("alert_val", p.id, source);
  alert.insert("_type_spec", "zone_person");
  out.push_back({alert, 0.2});
  return out;
}

QByteArray export_line(const Series& s, int days, qint64 now_ms, std::mt19937& rng) {
  std::uniform_real_distribution<double> noise(-0.5, 0.5);
  QJsonArray values, stamps;
  // Rounded down to a whole minute. The loop includes both ends, so one day gives 1441 points.
  const qint64 end = now_ms - now_ms % kStepMs;
  for (qint64 t = end - days * 86'400'000LL; t <= end; t += kStepMs) {
    const bool rate = s.labels.value("__name__").toString() == "pipeline.fps_val";
    // Rounding makes whole counts and turns a small scale into rare ones: at noon a scale of 0.2
    // gives 1 when the noise reaches 0.3, about one point in five. The frame rate ignores the time
    // of day and stays within 24.5 to 25.5.
    const double v =
        rate ? s.scale + noise(rng) : std::round(s.scale * daily_shape(t) + noise(rng));
    values.append(std::max(0.0, v));
    stamps.append(t);
  }
  const QJsonObject line{{"metric", s.labels}, {"values", values}, {"timestamps", stamps}};
  return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

}  // namespace

MetricsFiller::MetricsFiller(const DeviceCatalog& catalog, QString store_url)
    : catalog_(catalog), store_url_(std::move(store_url)) {}

QByteArray MetricsFiller::import_lines(int days, qint64 now_ms) const {
  QByteArray body;
  // The fixed seed makes the same catalogue, days and time give the same body again.
  std::mt19937 rng(20240501);
  for (const auto& p : catalog_.pipelines()) {
    for (const QString& source : p.sources) {
      for (const Series& s : series_of(p, source)) body += export_line(s, days, now_ms, rng);
    }
  }
  return body;
}

bool MetricsFiller::fill(int days) const {
  // Nothing to import counts as success.
  if (days <= 0 || store_url_.isEmpty()) return true;
  httplib::Client store(store_url_.toStdString());
  store.set_connection_timeout(2, 0);
  store.set_read_timeout(60, 0);
  const QByteArray body = import_lines(days, QDateTime::currentMSecsSinceEpoch());
  const auto imported = store.Post("/api/v1/import", body.constData(),
                                   static_cast<size_t>(body.size()), "application/json");
  if (!imported || imported->status / 100 != 2) return false;
  const auto flushed = store.Get("/internal/force_flush");
  return flushed && flushed->status / 100 == 2;
}

}  // namespace corvexa::devsim
