#include "seeder.h"

#include <unistd.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>

#include "alert_store.h"
#include "device_tree.h"
#include "media_index.h"
#include "recent_segments.h"
#include "tampering_routes.h"

namespace corvexa::devsim {

namespace {

const char* const kRules = "etc/ai/eventbus/base/alerter/rules/";

QByteArray stream_file(const QString& name, int type, const QString& uri, bool record) {
  QString text = QString("[DEFAULT]\nenable = 1\nname = %1\ntype = %2\nuri = %3\n")
                     .arg(name)
                     .arg(type)
                     .arg(uri);
  if (type == 4) {
    text += QString(
                "uri_l = %1_low\nrec_enable = %2\nsmart_rec_enable = 1\nrec_type = 0\n"
                "rec_segment_time = %3\ndrop-frame-interval = 0\nalert_about_status = 1\n")
                .arg(uri)
                .arg(record ? 1 : 0)
                .arg(MediaIndex::kSegmentSeconds);
  }
  return text.toUtf8();
}

// What sets one seeded pipeline apart from the other.
struct PipelineSeed {
  QString name;
  QString sources;
  QString detector;  // the `pgie` model reference
  QString log_level;
  QString tracker;  // the tracker library's name
  int bitrate;
  QString classifiers;  // the `sgie<n>` sections
};

QByteArray pipeline_file(const PipelineSeed& p) {
  return QString(
             "[application]\nuser-given-name = %1\nenable-perf-measurement = 1\n"
             "perf-measurement-interval-sec = 5\n\n[log]\nlevel = %4\n"
             "logdir = /var/log/ai/deepstream\nlogmaxbytes = 1000000\nlogcount = 5\n\n"
             "[status]\nstatusdir = /var/run/ai/deepstream\n\n[source]\nsources = %2\n\n"
             "[streammux]\nwidth = 1920\nheight = 1080\nbatched-push-timeout = 40000\n"
             "enable-padding = 1\nattach-sys-ts = 1\n\n[tiler]\nwidth = 1920\nheight = 1080\n"
             "keep-aspect = 0\n\n[encoder]\nbitrate = %6\n\n[nvosd]\ndisplay-clock = 1\n"
             "clock-color = 0xff0000ff\nclock-font-size = 16\nclock-font = Arial\n"
             "display-text = 1\ndisplay-bbox = 1\nhw-blend-enable = 0\nprocess-mode = 2\n\n"
             "[recorder]\nsmart_rec_enabled = 1\nenabled = 1\nrec_segment_time = 600\n\n"
             "[pgie]\nenabled = 1\nconfig-file-path = %3\ninterval = 5\n\n[tracker]\n"
             "ll-lib-file = /opt/nvidia/deepstream/deepstream-5.0/lib/%5\n"
             "iou-threshold = 0.7\ndisplay-tracking-id = 0\ntracker-width = 640\n"
             "tracker-height = 384\ngpu_id = 0\nenable_batch_process = 1\n\n%7"
             "[analytics]\nconfig-file-path = analytics.ini\n")
      .arg(p.name, p.sources, p.detector, p.log_level, p.tracker)
      .arg(p.bitrate)
      .arg(p.classifiers)
      .toUtf8();
}

QString classifier_section(int n, bool enabled, const QString& model, const QString& classes) {
  return QString("[sgie%1]\nenable = %2\nconfig-file-path = %3\noperate-on-class-ids = %4\n\n")
      .arg(n)
      .arg(enabled ? 1 : 0)
      .arg(model, classes);
}

// One model of the inference engine: its configuration file and, below
// opt/ai/models, the folder of its engine and label file.
struct ModelSeed {
  QString config;
  QString folder;
  QStringList labels;  // empty: the device lacks the label file
  bool classifier = false;
  QString blend;        // `hw-blend-color-attr`; empty: none
  QString class_attrs;  // the per-class `class-attrs-<id>` sections
};

QByteArray detector_file(const ModelSeed& m, int classes) {
  QString text = QString(
                     "[property]\ngpu-id = 0\nnet-scale-factor = 0.0039215697906911373\n"
                     "model-engine-file = /opt/ai/models/%1/model.engine\n"
                     "labelfile-path = /opt/ai/models/%1/labels.txt\nbatch-size = 2\n"
                     "network-mode = 2\nnum-detected-classes = %2\ninterval = 0\n"
                     "gie-unique-id = 1\n")
                     .arg(m.folder)
                     .arg(classes);
  if (!m.blend.isEmpty()) text += "hw-blend-color-attr = " + m.blend + "\n";
  text += "\n[class-attrs-all]\npre-cluster-threshold = 0.25\nborder-color = 0.8;0.8;0.8;0.8\n\n";
  return (text + m.class_attrs).toUtf8();
}

QByteArray classifier_file(const ModelSeed& m) {
  return QString(
             "[property]\ngpu-id = 0\nnet-scale-factor = 1\n"
             "model-engine-file = /opt/ai/models/%1/model.engine\n"
             "labelfile-path = /opt/ai/models/%1/labels.txt\nbatch-size = 16\n"
             "network-mode = 1\nnetwork-type = 1\nprocess-mode = 2\nmodel-color-format = 1\n"
             "gie-unique-id = 2\noperate-on-gie-id = 1\nclassifier-threshold = 0.51\n")
      .arg(m.folder)
      .toUtf8();
}

QByteArray labels_file(const QStringList& labels) { return (labels.join('\n') + '\n').toUtf8(); }

// The common models every pipeline may use and the customised copies of two
// pipelines; one common detector lacks its label file, as on devices where a
// model's package was only half installed.
QList<ModelSeed> seeded_models() {
  const QString common = "etc/ai/models/";
  const QString pipelines = "etc/ai/deepstream_multi/";
  const QStringList people_vehicles{"person", "car", "bicycle", "truck"};
  return {
      {common + "detectors/people_vehicles.ini", "detectors/people_vehicles", people_vehicles,
       false, "0,0.80,0.20,0.20,0.30:1,0.20,0.20,0.80,0.30",
       "[class-attrs-0]\npre-cluster-threshold = 0.4\nborder-color = 0.9;0.1;0.1;1.0\n"},
      {common + "detectors/vehicles.ini",
       "detectors/vehicles",
       {"car", "bus", "truck", "motorcycle", "bicycle", "van"},
       false,
       {},
       "[class-attrs-1]\nborder-color = 0.95;0.75;0.05;1.0\n\n"
       "[class-attrs-3]\npre-cluster-threshold = 0.35\n"},
      {common + "detectors/face_detector.v1.ini", "detectors/face_detector_v1", {}, false, {}, {}},
      {common + "classifiers/vehicle_color.ini",
       "classifiers/vehicle_color",
       {"black", "blue", "brown", "gold", "green", "grey", "maroon", "orange", "red", "silver",
        "white", "yellow"},
       true,
       {},
       {}},
      {common + "classifiers/vehicle_type.ini",
       "classifiers/vehicle_type",
       {"sedan", "suv", "van", "pickup", "hatchback", "coupe"},
       true,
       {},
       {}},
      {pipelines + "entrance/detectors/entrance_people.ini", "custom/entrance_people",
       QStringList{"person", "bag"}, false, "1,0.95,0.60,0.10,0.40",
       "[class-attrs-0]\npre-cluster-threshold = 0.45\nborder-color = 0.1;0.7;0.2;1.0\n\n"
       "[class-attrs-1]\nborder-color = 0.95;0.6;0.1;1.0\n"},
      {pipelines + "entrance/classifiers/bag_type.ini",
       "custom/bag_type",
       {"backpack", "handbag", "suitcase", "shopping_bag"},
       true,
       {},
       {}},
      // A customised copy keeps the label file of the common model it came from.
      {pipelines + "parking/detectors/people_vehicles.ini", "detectors/people_vehicles",
       people_vehicles, false, "1,0.20,0.60,0.90,0.35:3,0.90,0.40,0.10,0.35",
       "[class-attrs-1]\npre-cluster-threshold = 0.5\nborder-color = 0.2;0.6;0.9;1.0\n\n"
       "[class-attrs-3]\npre-cluster-threshold = 0.5\n"},
  };
}

QByteArray rule_file(const QString& topic, const QString& type, const QString& title,
                     const QJsonObject& rule) {
  const QJsonObject doc{{"topic", topic},
                        {"rule", rule},
                        {"type_spec", type},
                        {"title", title},
                        {"per_pipeline", false},
                        {"event_mode", 2},
                        {"frequency", QJsonArray{600}},
                        {"timeout", 60},
                        {"user_tags", QJsonObject{}},
                        {"enabled", true},
                        {"gui_basic_mode", false}};
  return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

}  // namespace

Seeder::Seeder(const DeviceTree& tree) : tree_(tree) {}

QByteArray Seeder::picture(const QString& caption, const char* format, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QLinearGradient sky(0, 0, 0, height);
  sky.setColorAt(0, QColor("#6f8fae"));
  sky.setColorAt(1, QColor("#3b4a3f"));
  QPainter painter(&image);
  painter.fillRect(image.rect(), sky);
  painter.fillRect(QRect(0, height * 2 / 3, width, height / 3), QColor("#55585c"));
  painter.setPen(QPen(Qt::white, 3, Qt::DashLine));
  painter.drawLine(0, height * 5 / 6, width, height * 5 / 6);
  // Text would need a GUI application for its fonts; a few boxes placed by the
  // caption keep the pictures of different inputs apart instead.
  const size_t h = qHash(caption);
  for (int i = 0; i < 3; ++i) {
    const int x = static_cast<int>((h >> (i * 8)) % static_cast<size_t>(width * 3 / 4));
    const QColor color = QColor::fromHsv(static_cast<int>((h >> (i * 5)) % 360), 160, 220);
    painter.fillRect(QRect(x, height / 2, width / 8, height / 4), color);
  }
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

bool Seeder::write(const QString& relative, const QByteArray& data) {
  const bool written = tree_.write(relative, data);
  ok_ = ok_ && written;
  return written;
}

bool Seeder::seed_if_empty(const QDateTime& now) {
  const QDir root(tree_.root());
  if (root.exists() && !root.isEmpty()) return true;
  QDir().mkpath(tree_.root());
  seed_streams();
  seed_models();
  seed_pipelines();
  seed_eventbus();
  seed_system();
  seed_logs(now);
  seed_tampering(now);
  seed_alerts(now);
  seed_media(now);
  return ok_;
}

void Seeder::seed_streams() {
  write("etc/ai/limits.ini", "[streams]\nmax_streams = 8\n");
  write("etc/ai/streams/stream1",
        stream_file("Main entrance", 4, "rtsp://127.0.0.1:8554/cam1", true));
  write("etc/ai/streams/stream2", stream_file("Lobby", 4, "rtsp://127.0.0.1:8554/cam2", true));
  write("etc/ai/streams/stream3",
        stream_file("Parking replay", 2, "file:///opt/ai/media/parking.mp4", false));
  for (const char* id : {"stream1", "stream2", "stream3"}) {
    write(QString("etc/ai/streams/%1_background.jpg").arg(id),
          picture(QString("%1 background").arg(id), "JPG", 640, 360));
  }
}

void Seeder::seed_models() {
  for (const ModelSeed& model : seeded_models()) {
    write(model.config,
          model.classifier ? classifier_file(model) : detector_file(model, model.labels.size()));
    if (!model.labels.isEmpty())
      write(QString("opt/ai/models/%1/labels.txt").arg(model.folder), labels_file(model.labels));
  }
}

void Seeder::seed_pipelines() {
  const QString folder = "etc/ai/deepstream_multi/";
  write(folder + "entrance/pipeline.ini",
        pipeline_file({"Entrance", "stream1,stream2", "detectors/entrance_people.ini", "INFO",
                       "libnvds_mot_klt.so", 2097152,
                       classifier_section(1, true, "classifiers/bag_type.ini", "1")}));
  write(folder + "entrance/analytics.ini",
        "[property]\nenable = 1\nconfig-width = 1920\nconfig-height = 1080\nosd-mode = 2\n"
        "display-font-size = 11\n\n"
        "[EDITOR_roi-filtering-stream-stream1]\nenable = 1\ninverse-roi = 0\nclass-id = -1\n"
        "roi-door = 300;200;900;200;900;900;300;900\n\n"
        "[roi-filtering-stream-0]\nenable = 1\ninverse-roi = 0\nclass-id = -1\n"
        "roi-door = 300;200;900;200;900;900;300;900\n\n"
        "[EDITOR_line-crossing-stream-stream2]\nenable = 1\nextended = 0\nmode = loose\n"
        "class-id = 0\nline-crossing-gate = 960;700;960;400;500;550;1400;550\n\n"
        "[line-crossing-stream-1]\nenable = 1\nextended = 0\nmode = loose\nclass-id = 0\n"
        "line-crossing-gate = 960;700;960;400;500;550;1400;550\n\n"
        "[EDITOR_direction-detection-stream-stream2]\nenable = 1\nmode = balanced\n"
        "class-id = -1\ndirection-inbound = 960;900;960;300\n\n"
        "[direction-detection-stream-1]\nenable = 1\nmode = balanced\nclass-id = -1\n"
        "direction-inbound = 960;900;960;300\n\n"
        // Kept from when stream3 was one of the inputs; no device section uses it.
        "[EDITOR_overcrowding-stream-stream3]\nenable = 1\nobject-threshold = 5\n"
        "class-id = 0\nroi-ramp = 400;600;1200;600;1200;1000;400;1000\n");
  write(folder + "parking/pipeline.ini",
        pipeline_file({"Parking", "stream3", "@detectors/people_vehicles.ini", "WARNING",
                       "libnvds_mot_iou.so", 4194304,
                       // sgie2 was deleted: the numbers need not be contiguous.
                       classifier_section(1, true, "@classifiers/vehicle_color.ini", "1:3") +
                           classifier_section(3, false, "@classifiers/vehicle_type.ini", "1")}));
  write(folder + "parking/analytics.ini",
        "[property]\nenable = 1\nconfig-width = 1920\nconfig-height = 1080\nosd-mode = 1\n"
        "display-font-size = 11\n\n"
        "[EDITOR_roi-filtering-stream-stream3]\nenable = 1\ninverse-roi = 0\nclass-id = 1;3\n"
        "roi-lot = 100;500;1800;500;1800;1000;100;1000\n\n"
        "[roi-filtering-stream-0]\nenable = 1\ninverse-roi = 0\nclass-id = 1;3\n"
        "roi-lot = 100;500;1800;500;1800;1000;100;1000\n\n"
        "[EDITOR_overcrowding-stream-stream3]\nenable = 1\nobject-threshold = 12\nclass-id = 1\n"
        "roi-lot = 100;500;1800;500;1800;1000;100;1000\n\n"
        "[overcrowding-stream-0]\nenable = 1\nobject-threshold = 12\nclass-id = 1\n"
        "roi-lot = 100;500;1800;500;1800;1000;100;1000\n\n"
        "[EDITOR_line-crossing-stream-stream3]\nenable = 1\nextended = 1\nmode = strict\n"
        "class-id = 1;3\nline-crossing-exit = 200;300;200;600;50;450;350;450\n\n"
        "[line-crossing-stream-0]\nenable = 1\nextended = 1\nmode = strict\nclass-id = 1;3\n"
        "line-crossing-exit = 200;300;200;600;50;450;350;450\n");
}

void Seeder::seed_eventbus() {
  const QString zone = QString(kRules) + "alert-2024_05_01-08_00_00";
  write(zone + ".json",
        rule_file("pipelines/entrance/metric/detection.objects_in_roi.max5s", "zone_person",
                  "People at the door",
                  QJsonObject{{">", QJsonArray{QJsonObject{{"var", "_data.fields.val"}}, 0}}}));
  write(zone + ".beg",
        "Detected @!data[\"_data\"][\"fields\"][\"val\"]!@ object(s) in region "
        "@!data[\"_data\"][\"tags\"][\"roi_name\"]!@.\n");
  write(zone + ".con",
        "Still @!data[\"_data\"][\"fields\"][\"val\"]!@ object(s) in region "
        "@!data[\"_data\"][\"tags\"][\"roi_name\"]!@.\n");
  write(zone + ".end", "No objects in region.\n");
  const QString cpu = QString(kRules) + "alert-2024_05_02-09_30_00";
  write(cpu + ".json",
        rule_file("statistics/cpu", "system", "CPU overload",
                  QJsonObject{{"<", QJsonArray{QJsonObject{{"var", "_data.fields.val"}}, 10}}}));
  write(cpu + ".beg", "Device cpu idle is @!data[\"_data\"][\"fields\"][\"val\"]!@ %.\n");
  write(cpu + ".con", "Device cpu idle is still @!data[\"_data\"][\"fields\"][\"val\"]!@ %.\n");
  write(cpu + ".end", "Device cpu load is back to normal.\n");
  write("etc/ai/eventbus/base/notifier_channels.ini",
        "[email_1]\nname_channel = Security desk\nenabled = 1\n"
        "routing = alert,crisis,emergency,zone_person_alert,zone_person,system\n"
        "user = alerts@example.com\npassword = secret\ndomain = example.com\n"
        "to = desk@example.com\nport = 587\nsmtp = smtp.example.com\n"
        "from = alerts@example.com\nname = Devsim alerts\ncc = \nbcc = \nmode = tls\n\n"
        "[slack_1]\nname_channel = Ops channel\nenabled = 0\nrouting = problem,system,warning\n"
        "token = xoxb-0000-devsim\nchannels = #ops\n");
  write("etc/ai/eventbus/base/notifier_failed.ini",
        "[DEFAULT]\nattempts = 1\nattempts_to_send = 5\ntime = 1\ntime_to_send = 7200\n");
}

void Seeder::seed_system() {
  write("etc/ai/backend/network.ini",
        "[eth0]\nstatic_ip = True\naddress = 192.168.10.20\nnetmask = 255.255.255.0\n"
        "gateway = 192.168.10.1\ndns-nameservers = 192.168.10.1;8.8.8.8\n\n"
        "[eth1]\nstatic_ip = False\n");
  write("etc/ai/grafana.key", "glsa_devsim_0123456789abcdef\n");
}

void Seeder::seed_logs(const QDateTime& now) {
  for (const char* p : {"entrance", "parking"}) {
    QByteArray log;
    for (int i = 0; i < 200; ++i) {
      log += now.addSecs(-5 * (200 - i)).toString(Qt::ISODate).toUtf8() +
             QString(" INFO %1: perf fps=%2\n").arg(p).arg(24 + i % 3).toUtf8();
    }
    write(QString("var/log/ai/deepstream/%1.log").arg(p), log);
  }
  write("var/log/ai/eventbus/alerter.log",
        now.toString(Qt::ISODate).toUtf8() + " INFO alerter started with 2 rules\n");
}

void Seeder::seed_tampering(const QDateTime& now) {
  const QString base = QString(TamperingRoutes::kFolder) + "/cameras/storage1/";
  for (const char* camera : {"stream1", "stream2"}) {
    const QString folder = base + camera;
    write(folder + "/state", QByteArray(camera) == "stream2" ? "TAMPERING\n" : "OK\n");
    write(folder + "/backgrounds/day.jpg", picture("day background", "JPG", 320, 180));
    write(folder + "/backgrounds.json", "{\"day.jpg\": \"unlimited\"}\n");
    for (int i = 0; i < 3; ++i) {
      const QString stamp = now.addSecs(-600 * (i + 1)).toString("yyyyMMddTHHmmss");
      const QString suffix = (QByteArray(camera) == "stream2" && i == 0) ? "_tamper" : "";
      write(folder + "/images/" + stamp + suffix + ".jpg", picture(stamp, "JPG", 320, 180));
    }
  }
}

void Seeder::seed_alerts(const QDateTime& now) {
  QByteArray lines;
  for (int i = 0; i < kSeededAlerts; ++i) {
    const qint64 ts = now.addSecs(-7200LL * (kSeededAlerts - i)).toMSecsSinceEpoch();
    const QString pipeline = i % 2 ? "parking" : "entrance";
    const QJsonArray attachments = QJsonArray::fromStringList(alert_attachments(i));
    const QJsonObject record{
        {"_data_ts", ts},
        {"title", i % 2 ? "Vehicles in the lot" : "People at the door"},
        {"message",
         QString("Detected %1 object(s) in region %2.").arg(1 + i % 4).arg(i % 2 ? "lot" : "door")},
        {"_type_spec", i % 2 ? "zone_person_alert" : "zone_person"},
        {"_data", QJsonObject{{"tags", QJsonObject{{"pipeline", pipeline},
                                                   {"source", i % 2 ? "stream3" : "stream1"}}},
                              {"attachments", attachments}}}};
    lines += QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
  }
  write(AlertStore::kFile, lines);
  seed_alert_pictures();
}

bool Seeder::make_sample_video(const QString& target) {
  QDir().mkpath(QFileInfo(target).absolutePath());
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                          "testsrc=size=320x180:rate=10", "-t", "10", "-c:v", "libx264", "-preset",
                          "ultrafast", "-pix_fmt", "yuv420p", "-movflags", "+faststart", target});
  return ffmpeg.waitForFinished(60'000) && ffmpeg.exitCode() == 0 && QFile::exists(target);
}

void Seeder::place_video(const QString& sample, const QString& relative) {
  const auto target = tree_.resolve(relative);
  if (!target) return;
  QDir().mkpath(QFileInfo(*target).absolutePath());
  // Hard links keep two days of segments cheap; copying is the fallback.
  if (::link(sample.toLocal8Bit().constData(), target->toLocal8Bit().constData()) != 0)
    QFile::copy(sample, *target);
}

void Seeder::seed_media(const QDateTime& now) {
  const QString sample =
      QString("%1/%2/%3").arg(tree_.root(), MediaIndex::kMediaFolder, RecentSegments::kSampleFile);
  if (!make_sample_video(sample)) {
    qWarning("devsim: ffmpeg could not make the sample video; no recordings seeded");
    ok_ = false;
    return;
  }
  const qint64 step = MediaIndex::kSegmentSeconds;
  const qint64 last = now.toSecsSinceEpoch() / step * step - step;
  const qint64 first = last - kRecordedHours * 3600LL;
  for (const char* folder :
       {"streams/stream1", "streams/stream2", "pipelines/entrance", "pipelines/parking"}) {
    for (qint64 t = first; t <= last; t += step) {
      const QString name = MediaIndex::segment_file_name(QDateTime::fromSecsSinceEpoch(t));
      place_video(sample, QString("%1/%2/%3").arg(MediaIndex::kMediaFolder, folder, name));
    }
  }
  for (int i = 0; i < kSeededAlerts; ++i) {
    for (const QString& path : alert_attachments(i)) {
      const QString relative = path.mid(1);  // below the root, as the device sees "/data/..."
      if (path.endsWith(".mp4")) place_video(sample, relative);
    }
  }
}

void Seeder::seed_alert_pictures() {
  for (int i = 0; i < kSeededAlerts; ++i) {
    for (const QString& path : alert_attachments(i)) {
      if (path.endsWith(".jpg"))
        write(path.mid(1), picture(QString("alert %1").arg(i), "JPG", 640, 360));
    }
  }
}

QStringList Seeder::alert_attachments(int index) {
  // Every third alert keeps the clip it always had; every sixth adds a
  // snapshot, and a few others have only the snapshot, as alerts raised from
  // a still picture do.
  const QString base = QString("/data/rec/alerts/alert-%1").arg(index);
  QStringList paths;
  if (index % 3 == 0) paths << base + ".mp4";
  if (index % 6 == 0 || index % 6 == 4) paths << base + ".jpg";
  return paths;
}

}  // namespace corvexa::devsim
