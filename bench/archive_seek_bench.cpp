// Seeking in the archive on the test bed: the archive window of a simulated
// device's recorded stream, a time chosen as a click on the timeline does
// (its dt_selected), and the time until the first picture shown whose
// burnt-in recording time is the chosen second (offscreen, libVLC's
// pictures in memory). Prints the median and spread over the seeks, split
// into the listing, the open and the first matching picture (target: a
// median under 500 ms). Beside it, in the same run, `ffmpeg -ss <offset> -i
// <same segment address> -frames:v 1` through the same tunnel: what reading
// and decoding one picture at that place costs on its own.
//
//   archive_seek_bench [--seeks N]   (20 by default, at least 20)
//
// Needs root (network namespaces); run through scripts/bench.

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "api/api_async_comunicator.h"
#include "api/connection_lookup.h"
#include "conn/secured_connection_manager.h"
#include "core/resource_names.h"
#include "core/settings.h"
#include "playback/archive_window/archive_stream_filtered.h"
#include "playback/players/player.h"
#include "playback/players/video_surface.h"
#include "playback/timeline/timeline_widget.h"
#include "support/burnt_in_clock.h"
#include "support/device_testbed.h"
#include "support/testbed_connections.h"

namespace {

using corvexa::playback::ArchiveStreamFiltered;
using corvexa::playback::MediaSegment;

constexpr double TARGET_MEDIAN_MS = 500;
constexpr int PICTURE_TIMEOUT_MS = 10000;

double percentile(std::vector<double> values, double share) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<size_t>(std::lround(share * static_cast<double>(values.size() - 1)));
  return values[at];
}

void print_row(const char* name, const std::vector<double>& values) {
  std::printf("  %-34s median %7.1f ms   p10 %7.1f   p90 %7.1f   max %7.1f   (n = %zu)\n", name,
              percentile(values, 0.5), percentile(values, 0.1), percentile(values, 0.9),
              percentile(values, 1.0), values.size());
}

// The simulator renders a recent segment when it is first downloaded; a
// device has its files already, so each one is fetched once beforehand.
bool fetch_whole(const QString& url) {
  QNetworkAccessManager network;
  QNetworkReply* reply = network.get(QNetworkRequest(QUrl(url)));
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(30000, &loop, &QEventLoop::quit);
  loop.exec();
  const bool ok = reply->isFinished() && reply->error() == QNetworkReply::NoError;
  reply->deleteLater();
  return ok;
}

// ffmpeg seeking to the same place in the same file and decoding one picture.
double reference_ms(const QString& url, qint64 offset_s) {
  QElapsedTimer clock;
  clock.start();
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-ss", QString::number(offset_s),
                          "-i", url, "-frames:v", "1", "-f", "null", "-"});
  if (!ffmpeg.waitForFinished(20000) || ffmpeg.exitCode() != 0) return NAN;
  return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// Every picture shown, with the steady time it was shown at.
struct Shown {
  qint64 at_ns;
  std::optional<qint64> code;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QLoggingCategory::setFilterRules("app.*.debug=false\napp.*.info=false");
  int seeks = 20;
  const QStringList arguments = application.arguments();
  for (qsizetype i = 1; i + 1 < arguments.size(); i += 2)
    if (arguments[i] == "--seeks") seeks = std::max(20, arguments[i + 1].toInt());

  corvexa::test::DeviceTestbed testbed(1);
  if (!testbed.ok()) {
    std::fprintf(stderr, "test bed failed: %s\n", qPrintable(testbed.error()));
    return 1;
  }
  qputenv("HOME", QFileInfo(testbed.settings_dir()).path().toLocal8Bit());
  QJsonObject record;
  record = testbed.registered_devices().value(0);
  corvexa::conn::SecuredConnectionManager manager(corvexa::test::testbed_connection_options(25100));
  if (manager._connect(record) != corvexa::conn::AttemptResult::CONNECTED) {
    std::fprintf(stderr, "no tunnel to the simulated device\n");
    return 1;
  }
  const int guest_port =
      *manager.get_connection(record.value("id").toString())->local_guest_api_port;
  corvexa::api::ComunicatorHooks hooks;
  hooks.get_connection = corvexa::api::lookup_in(manager);
  corvexa::api::ApiAsyncComunicator api(hooks);
  record["type"] = "stream";
  record["stream"] = "stream1";

  // Recent segments only: they carry their recording time.
  const QDateTime now = QDateTime::currentDateTime();
  const corvexa::playback::ListingWindow window_texts =
      corvexa::playback::listing_window(now.addSecs(-3 * 3600));
  const auto listed = api._list_streams(record, "stream1", window_texts.from, window_texts.to);
  QList<MediaSegment> segments;
  for (const MediaSegment& segment :
       corvexa::playback::parse_segments(listed ? listed->items : QJsonValue()))
    if (segment.from > now.addSecs(-5 * 3600) && segment.to < now) segments << segment;
  if (segments.isEmpty()) {
    std::fprintf(stderr, "no recent recorded segment listed\n");
    return 1;
  }
  auto url_of = [&](const MediaSegment& segment) {
    return QStringLiteral("http://localhost:%1%2").arg(guest_port).arg(segment.src);
  };
  for (const MediaSegment& segment : segments)
    if (!fetch_whole(url_of(segment))) {
      std::fprintf(stderr, "cannot fetch %s\n", qPrintable(url_of(segment)));
      return 1;
    }

  corvexa::shell::AppServices services;
  services.cman = &manager;
  services.api = &api;
  ArchiveStreamFiltered window(services, record, corvexa::ARCHIVE_ICON,
                               ArchiveStreamFiltered::archive_window_name(record), false);
  window.setAttribute(Qt::WA_DeleteOnClose, false);
  window.resize(1280, 800);
  window.show();

  QElapsedTimer steady;
  steady.start();
  std::mutex shown_lock;
  std::vector<Shown> shown;
  window.player()->video_surface()->memory_sink().set_observer([&](const QImage& frame) {
    const Shown entry{steady.nsecsElapsed(), corvexa::test::BurntInClock::read(frame)};
    std::lock_guard guard(shown_lock);
    shown.push_back(entry);
  });
  qint64 answered_ns = 0;
  qint64 started_ns = 0;
  QObject::connect(&window, &ArchiveStreamFiltered::listing_answered,
                   [&] { answered_ns = steady.nsecsElapsed(); });
  QObject::connect(&window, &ArchiveStreamFiltered::segment_started,
                   [&] { started_ns = steady.nsecsElapsed(); });

  std::vector<double> total, listing, opening, picture, reference;
  // Pictures shown between the click and the matching one (the segment's
  // first picture, shown before the seek took hold).
  std::vector<int> pictures_before;
  int missed = 0;
  for (int i = 0; i < seeks; ++i) {
    const MediaSegment& segment = segments[i % segments.size()];
    // Spread over the segment, clear of its ends.
    const qint64 into = 20 + (static_cast<qint64>(i) * 137) % 540;
    const qint64 chosen_s = segment.from.toSecsSinceEpoch() + into;
    {
      std::lock_guard guard(shown_lock);
      shown.clear();
    }
    answered_ns = started_ns = 0;
    const qint64 click_ns = steady.nsecsElapsed();
    Q_EMIT window.timeline()->dt_selected(static_cast<double>(chosen_s) + 0.5);
    std::optional<qint64> matched_ns;
    int before_match = 0;
    const bool seen = QTest::qWaitFor(
        [&] {
          std::lock_guard guard(shown_lock);
          for (const Shown& entry : shown) {
            if (entry.code && std::abs(*entry.code - chosen_s * 1000) < 1000) {
              matched_ns = entry.at_ns;
              return true;
            }
            ++before_match;
          }
          before_match = 0;
          return false;
        },
        PICTURE_TIMEOUT_MS);
    if (!seen || !matched_ns || !answered_ns || !started_ns) {
      ++missed;
      std::fprintf(stderr, "seek %d to %s: no matching picture (status %s)\n", i,
                   qPrintable(QDateTime::fromSecsSinceEpoch(chosen_s).toString(Qt::ISODate)),
                   qPrintable(window.status_text()->text()));
      continue;
    }
    total.push_back(static_cast<double>(*matched_ns - click_ns) / 1e6);
    listing.push_back(static_cast<double>(answered_ns - click_ns) / 1e6);
    opening.push_back(static_cast<double>(started_ns - answered_ns) / 1e6);
    picture.push_back(static_cast<double>(*matched_ns - started_ns) / 1e6);
    pictures_before.push_back(before_match);
    QTest::qWait(300);
    reference.push_back(reference_ms(url_of(segment), into));
  }
  window.stop();

  std::printf("archive seek on the test bed: %d seeks over %lld recent segments, %d missed\n",
              seeks, static_cast<long long>(segments.size()), missed);
  print_row("click to matching picture", total);
  print_row("  click to listing answer", listing);
  print_row("  answer to open", opening);
  print_row("  open to matching picture", picture);
  print_row("reference: ffmpeg -ss, 1 picture", reference);
  int early = 0;
  for (int count : pictures_before) early += count;
  std::printf("  pictures shown before the matching one: %d over %zu seeks\n", early,
              pictures_before.size());
  const double median = percentile(total, 0.5);
  std::printf("target: median under %.0f ms: %s\n", TARGET_MEDIAN_MS,
              median < TARGET_MEDIAN_MS && missed == 0 ? "met" : "NOT met");
  return 0;
}
