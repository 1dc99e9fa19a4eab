// A real VictoriaMetrics export of 1,000,000 points across 100 series turned
// into a series map. The points are imported into a private store on a free
// loopback port first, then exported over HTTP as the guest API passes it on.
// Prints the parse time (best and median of several runs) against the time
// `curl -s -o /dev/null` takes merely to download the same export, and their
// ratio (target: at most 1), all from this one run; parse and download runs
// take turns, so that load from elsewhere on the machine falls on both. For
// comparison it also prints the parse on one thread and the QJsonDocument
// reading every line went through before, and checks that all three give the
// same series map. Run inside scripts/netns-run.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "api/authenticated_conn.h"
#include "api/export_line_reader.h"
#include "api/series_map.h"

namespace {

constexpr int SERIES = 100;
constexpr int POINTS_PER_SERIES = 10000;
constexpr qint64 STEP_MS = 10000;
constexpr int RUNS = 7;
constexpr double TARGET_RATIO = 1.0;

int free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Series shaped like the device's: a metric, a pipeline, a source and a class.
QByteArray import_body(qint64 end_ms) {
  static const char* const metrics[] = {"detection.objects_on_scene.max10s_val",
                                        "detection.objects_in_roi.max5s_val",
                                        "detection.line_crossing.sum5s_val", "pipeline.fps_val"};
  QRandomGenerator random(42);
  QByteArray body;
  for (int s = 0; s < SERIES; ++s) {
    body += QByteArrayLiteral("{\"metric\":{\"__name__\":\"") + metrics[s % 4] +
            "\",\"pipeline\":\"pipeline" + QByteArray::number(s % 5) + "\",\"source\":\"stream" +
            QByteArray::number(s % 10) + "\",\"class_name\":\"class" + QByteArray::number(s) +
            "\"},\"values\":[";
    const bool fractional = s % 4 == 3;
    for (int i = 0; i < POINTS_PER_SERIES; ++i) {
      if (i) body += ',';
      body += fractional ? QByteArray::number(20 + random.generateDouble() * 10, 'f', 6)
                         : QByteArray::number(random.bounded(12));
    }
    body += "],\"timestamps\":[";
    const qint64 first = end_ms - qint64(POINTS_PER_SERIES) * STEP_MS;
    for (int i = 0; i < POINTS_PER_SERIES; ++i) {
      if (i) body += ',';
      body += QByteArray::number(first + i * STEP_MS);
    }
    body += "]}\n";
  }
  return body;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double best(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

double seconds_of(const std::function<void()>& work) {
  QElapsedTimer timer;
  timer.start();
  work();
  return double(timer.nsecsElapsed()) / 1e9;
}

// Every line through QJsonDocument, as parse_export read them all before.
corvexa::api::SeriesMap parse_with_qt(const QByteArray& body) {
  return corvexa::api::ExportLineReader::read_all_with_qt(body);
}

// Runs curl once; false when it failed or got another body.
bool download(const QString& url, qint64 expected_bytes) {
  QProcess curl;
  // -g: the brackets of match[] are not a curl URL range.
  curl.start(
      QStringLiteral("curl"),
      {QStringLiteral("-s"), QStringLiteral("-g"), QStringLiteral("-o"),
       QStringLiteral("/dev/null"), QStringLiteral("-w"), QStringLiteral("%{size_download}"), url});
  curl.waitForFinished(60000);
  const qint64 downloaded = curl.readAllStandardOutput().toLongLong();
  if (curl.exitCode() == 0 && downloaded == expected_bytes) return true;
  std::fprintf(stderr, "export_parse_bench: curl failed (%d, %lld bytes)\n", curl.exitCode(),
               static_cast<long long>(downloaded));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
  QTemporaryDir data;
  const int port = free_port();
  QProcess store;
  struct StopStore {
    QProcess& process;
    ~StopStore() {
      process.terminate();
      process.waitForFinished(5000);
    }
  } stop_store{store};
  store.start(QStringLiteral("/usr/bin/victoria-metrics"),
              {QStringLiteral("-httpListenAddr=127.0.0.1:%1").arg(port),
               QStringLiteral("-storageDataPath=") + data.path(),
               QStringLiteral("-search.latencyOffset=1s")});
  corvexa::api::ConnOptions options;
  options.max_body_bytes = 512 * 1024 * 1024;
  corvexa::api::AuthenticatedConn conn(QStringLiteral("127.0.0.1"), port, 1, options);
  bool up = false;
  for (int i = 0; i < 100 && !up; ++i) {
    try {
      up = conn.get_request(QStringLiteral("/health")).status == 200;
    } catch (const corvexa::api::TransportError&) {
      QThread::msleep(100);
    }
  }
  if (!up) {
    std::fprintf(stderr, "export_parse_bench: victoria-metrics did not start\n");
    return 1;
  }

  const qint64 end_ms = QDateTime::currentMSecsSinceEpoch() / STEP_MS * STEP_MS;
  const qint64 start_s = (end_ms - qint64(POINTS_PER_SERIES + 1) * STEP_MS) / 1000;
  const qint64 end_s = end_ms / 1000 + 1;
  const auto imported = conn.post_request(QStringLiteral("/api/v1/import"), import_body(end_ms),
                                          {{"content-type", "application/json"}});
  conn.get_request(QStringLiteral("/internal/force_flush"));
  const QVariantMap fields = {{QStringLiteral("start"), start_s},
                              {QStringLiteral("end"), end_s},
                              {QStringLiteral("match[]"), QStringLiteral("{__name__=~\".+\"}")}};
  // Built by hand: the percent signs of the encoded selector are no QString::arg markers.
  const QString url = conn.url(QStringLiteral("/api/v1/export")) + QStringLiteral("?start=") +
                      QString::number(start_s) + QStringLiteral("&end=") + QString::number(end_s) +
                      QStringLiteral("&match[]=%7B__name__%3D~%22.%2B%22%7D");
  const auto exported = conn.get_request(QStringLiteral("/api/v1/export"), fields);
  if (imported.status != 204 || exported.status != 200) {
    std::fprintf(stderr, "export_parse_bench: import %ld, export %ld\n", long(imported.status),
                 long(exported.status));
    return 1;
  }

  const QByteArray& body = exported.body;
  const corvexa::api::SeriesMap reference = parse_with_qt(body);
  const corvexa::api::ExportSplit one_thread{.max_threads = 1};
  if (corvexa::api::parse_export(body) != reference ||
      corvexa::api::parse_export(body, one_thread) != reference) {
    std::fprintf(stderr,
                 "export_parse_bench: parse_export differs from the QJsonDocument reading\n");
    return 1;
  }
  qsizetype points = 0;
  for (const auto& entry : reference) points += entry.v.size();

  std::vector<double> parse_seconds, single_seconds, qt_seconds, download_seconds;
  for (int run = 0; run < RUNS; ++run) {
    parse_seconds.push_back(seconds_of([&] { corvexa::api::parse_export(body); }));
    bool downloaded = false;
    download_seconds.push_back(seconds_of([&] { downloaded = download(url, body.size()); }));
    if (!downloaded) return 1;
    single_seconds.push_back(seconds_of([&] { corvexa::api::parse_export(body, one_thread); }));
    qt_seconds.push_back(seconds_of([&] { parse_with_qt(body); }));
  }

  const double parse = median(parse_seconds);
  const double download_time = median(download_seconds);
  const int threads =
      std::clamp(QThread::idealThreadCount(), 1, corvexa::api::ExportSplit::DEFAULT_THREADS);
  std::printf("export: %lld lines, %.1f MB; series map: %lld series, %lld points\n",
              static_cast<long long>(body.count('\n')), body.size() / 1e6,
              static_cast<long long>(reference.size()), static_cast<long long>(points));
  std::printf("parse_export (up to %d threads): best %.3f s, median %.3f s\n", threads,
              best(parse_seconds), parse);
  std::printf("parse_export on one thread: best %.3f s, median %.3f s\n", best(single_seconds),
              median(single_seconds));
  std::printf("QJsonDocument reading of every line: best %.3f s, median %.3f s\n", best(qt_seconds),
              median(qt_seconds));
  std::printf("curl download: best %.3f s, median %.3f s\n", best(download_seconds), download_time);
  std::printf("parse / download ratio (medians): %.2f (target at most %.1f); one thread: %.2f\n",
              parse / download_time, TARGET_RATIO, median(single_seconds) / download_time);
  return points == qsizetype(SERIES) * POINTS_PER_SERIES ? 0 : 1;
}
