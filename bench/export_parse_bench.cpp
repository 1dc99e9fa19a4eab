// A real VictoriaMetrics export of 1,000,000 points across 100 series turned
// into a series map. The points are imported into a private store on a free
// loopback port first, then exported over HTTP as the guest API passes it on.
// Prints the parse time (best and median of several runs) against the time
// `curl -s -o /dev/null` takes merely to download the same export, and their
// ratio. Run inside scripts/netns-run.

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
#include <vector>

#include "api/authenticated_conn.h"
#include "api/series_map.h"

namespace {

constexpr int SERIES = 100;
constexpr int POINTS_PER_SERIES = 10000;
constexpr qint64 STEP_MS = 10000;
constexpr int RUNS = 7;
constexpr double TARGET_SECONDS = 0.5;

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

  std::vector<double> parse_seconds;
  qsizetype points = 0;
  qsizetype series = 0;
  for (int run = 0; run < RUNS; ++run) {
    QElapsedTimer timer;
    timer.start();
    const corvexa::api::SeriesMap map = corvexa::api::parse_export(exported.body);
    parse_seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
    series = map.size();
    points = 0;
    for (const auto& entry : map) points += entry.v.size();
  }

  std::vector<double> download_seconds;
  for (int run = 0; run < RUNS; ++run) {
    QElapsedTimer timer;
    timer.start();
    QProcess curl;
    // -g: the brackets of match[] are not a curl URL range.
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-s"), QStringLiteral("-g"), QStringLiteral("-o"),
                QStringLiteral("/dev/null"), QStringLiteral("-w"),
                QStringLiteral("%{size_download}"), url});
    curl.waitForFinished(60000);
    download_seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
    const qint64 downloaded = curl.readAllStandardOutput().toLongLong();
    if (curl.exitCode() != 0 || downloaded != exported.body.size()) {
      std::fprintf(stderr, "export_parse_bench: curl failed (%d, %lld bytes)\n", curl.exitCode(),
                   static_cast<long long>(downloaded));
      return 1;
    }
  }

  const double parse = median(parse_seconds);
  const double download = median(download_seconds);
  std::printf("export: %lld lines, %.1f MB; series map: %lld series, %lld points\n",
              static_cast<long long>(exported.body.count('\n')), exported.body.size() / 1e6,
              static_cast<long long>(series), static_cast<long long>(points));
  std::printf("parse_export: best %.3f s, median %.3f s (target %.1f s)\n",
              *std::min_element(parse_seconds.begin(), parse_seconds.end()), parse, TARGET_SECONDS);
  std::printf("curl download: best %.3f s, median %.3f s\n",
              *std::min_element(download_seconds.begin(), download_seconds.end()), download);
  std::printf("parse / download ratio (medians): %.2f\n", parse / download);
  return points == qsizetype(SERIES) * POINTS_PER_SERIES ? 0 : 1;
}
