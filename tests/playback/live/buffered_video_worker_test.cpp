// The decoding worker against stand-in servers and the simulated devices'
// RTSP server on loopback: the open and read time-outs and the retry
// schedule, no retry after a stop, damaged pictures, the frame times, and a
// stop at any moment leaving no thread and no connection behind.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <memory>

#include "local_rtsp_server.h"
#include "playback/live/buffered_video_worker.h"
#include "process_census.h"
#include "rtsp_stand_in.h"
#include "support/burnt_in_clock.h"
#include "support/free_port.h"
#include "worker_recorder.h"

namespace corvexa::playback::test {
namespace {

using namespace std::chrono_literals;
using corvexa::test::BurntInClock;

// Short enough for tests, long enough to tell the three apart; opening
// waits for the next key frame (one a second).
const DecodingTiming FAST{1500ms, 900ms, 400ms};
// Slack for a loaded machine: notifications are queued to this thread.
constexpr int LATE_MS = 600;

QString url_of(int port, const QString& mount = "live") {
  return QString("rtsp://127.0.0.1:%1/%2").arg(port).arg(mount);
}

qint64 now_ms() { return QDateTime::currentMSecsSinceEpoch(); }

enum class Server { REFUSED, SILENT };

struct FailureCase {
  const char* name;
  Server server;
  const char* error_type;
  const char* error_text;
  // From one open attempt to the next: the time the attempt takes to fail
  // plus the retry interval.
  qint64 attempt_ms;
  qint64 first_error_ms;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class WorkerFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(WorkerFailureTest, ReportsEachFailureAndRetriesOnScheduleUntilStopped) {
  const FailureCase& c = GetParam();
  std::unique_ptr<RtspStandIn> silent;
  int port = corvexa::test::free_port();
  if (c.server == Server::SILENT) {
    silent = std::make_unique<RtspStandIn>(RtspStandIn::Mode::SILENT);
    ASSERT_TRUE(silent->ok());
    port = silent->port();
  }
  BufferedVideoWorker worker(FAST);
  WorkerRecorder seen(worker);
  const qint64 opened = now_ms();
  worker.open(url_of(port));
  ASSERT_TRUE(seen.wait_for_errors(4, 4 * (c.attempt_ms + LATE_MS)));

  const auto errors = seen.errors();
  EXPECT_EQ(errors[0].type, c.error_type);
  EXPECT_TRUE(errors[0].value.contains(c.error_text)) << errors[0].value.toStdString();
  EXPECT_TRUE(errors[0].value.contains(url_of(port))) << errors[0].value.toStdString();
  EXPECT_FALSE(errors[0].trace.isEmpty());
  EXPECT_GE(errors[0].at_ms - opened, c.first_error_ms - 50);
  EXPECT_LE(errors[0].at_ms - opened, c.first_error_ms + LATE_MS);
  for (qsizetype i = 1; i < errors.size(); ++i) {
    const qint64 gap = errors[i].at_ms - errors[i - 1].at_ms;
    EXPECT_GE(gap, c.attempt_ms - 50) << "attempt " << i;
    EXPECT_LE(gap, c.attempt_ms + LATE_MS) << "attempt " << i;
  }
  EXPECT_EQ(seen.successes(), 0);
  if (silent) {
    // One connection per attempt (the next one may have begun already).
    EXPECT_GE(silent->accepted(), errors.size());
    EXPECT_LE(silent->accepted(), errors.size() + 1);
  }

  worker.stop_playback();
  const auto reported = seen.reports.size();
  const int connections = silent ? silent->accepted() : 0;
  WorkerRecorder::run_for(static_cast<int>(3 * c.attempt_ms));
  EXPECT_EQ(seen.reports.size(), reported) << "a report after the stop";
  if (silent) {
    EXPECT_EQ(silent->accepted(), connections) << "a connection after the stop";
    EXPECT_EQ(silent->open_connections(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Servers, WorkerFailureTest,
    ::testing::Values(
        // Refused at once: no time-out to wait for, only the retry interval.
        FailureCase{"refused", Server::REFUSED, BufferedVideoWorker::ERROR_STREAM,
                    "Connection refused", 400, 0},
        // Taken but never answered: the open time-out ends each attempt.
        FailureCase{"never_answers", Server::SILENT, BufferedVideoWorker::ERROR_TIMEOUT,
                    "No answer within 1.5 s", 1500 + 400, 1500}),
    [](const auto& info) { return std::string(info.param.name); });

// The worker relayed to the simulated devices' RTSP server by a stand-in.
class WorkerStreamTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(server_.ok()) << server_.error().toStdString();
    relay_ = std::make_unique<RtspStandIn>(RtspStandIn::Mode::RELAY, server_.port());
    ASSERT_TRUE(relay_->ok());
  }
  QString relay_url() const { return url_of(relay_->port()); }

  LocalRtspServer server_;
  std::unique_ptr<RtspStandIn> relay_;
};

TEST_F(WorkerStreamTest, AStreamThatFallsSilentTimesOutAndIsOpenedAgain) {
  BufferedVideoWorker worker(FAST);
  WorkerRecorder seen(worker);
  worker.open(relay_url());
  ASSERT_TRUE(seen.wait_for_frames(10, 5000));
  ASSERT_EQ(seen.successes(), 1);

  relay_->freeze_open_connections();
  ASSERT_TRUE(seen.wait_for_errors(1, 900 + 3000));
  const WorkerRecorder::Report timeout = seen.errors().first();
  EXPECT_EQ(timeout.type, BufferedVideoWorker::ERROR_TIMEOUT);
  EXPECT_TRUE(timeout.value.startsWith("No data for 0.9 s")) << timeout.value.toStdString();
  // Frames already on their way may still arrive; the time-out counts from
  // the last of them.
  const qint64 last_frame = seen.recent_frames.last().at_ms;
  EXPECT_GE(timeout.at_ms - last_frame, 900 - 100);
  EXPECT_LE(timeout.at_ms - last_frame, 900 + LATE_MS);

  const int frames_then = seen.frame_count;
  ASSERT_TRUE(seen.wait_until([&] { return seen.successes() == 2; }, 400 + 3000));
  EXPECT_GE(seen.reports.last().at_ms - timeout.at_ms, 400 - 50) << "retried before the pause";
  ASSERT_TRUE(seen.wait_for_frames(frames_then + 10, 5000));
  // The frozen connection was given up, not left open beside the new one.
  EXPECT_TRUE(seen.wait_until([&] { return relay_->open_connections() == 1; }, 2000));
  EXPECT_EQ(relay_->accepted(), 2);
}

TEST_F(WorkerStreamTest, DamagedPicturesNeitherStopNorReopenTheStream) {
  BufferedVideoWorker worker(FAST);
  WorkerRecorder seen(worker);
  worker.open(relay_url());
  ASSERT_TRUE(seen.wait_for_frames(25, 5000));

  relay_->damage_next_packets(40);
  ASSERT_TRUE(seen.wait_until([&] { return relay_->damaged_packets() == 40; }, 5000));
  const int frames_then = seen.frame_count;
  // Two seconds of pictures more, two key frames among them: the decoder
  // has found its feet again by the end.
  ASSERT_TRUE(seen.wait_for_frames(frames_then + 50, 5000));
  EXPECT_TRUE(seen.errors().isEmpty()) << seen.errors().first().value.toStdString();
  EXPECT_EQ(seen.successes(), 1);
  EXPECT_EQ(relay_->accepted(), 1);
  const auto code = BurntInClock::read(seen.recent_frames.last().image);
  ASSERT_TRUE(code.has_value());
  EXPECT_LE(std::abs(seen.recent_frames.last().at_ms - *code), 1000);
}

TEST_F(WorkerStreamTest, FramesCarryTheirReceivedAndCaptureTimes) {
  BufferedVideoWorker worker(FAST);
  WorkerRecorder seen(worker);
  worker.open(relay_url());
  ASSERT_TRUE(seen.wait_for_frames(40, 5000));
  for (const WorkerRecorder::Frame& frame : seen.recent_frames) {
    EXPECT_EQ(frame.image.size(), QSize(640, 360));
    EXPECT_EQ(frame.image.format(), QImage::Format_RGB888);
    const auto sent = BurntInClock::read(frame.image);
    ASSERT_TRUE(sent.has_value()) << "a frame without a readable time code";
    const double received = frame.times.received_time * 1000;
    // Decoded before it reached this thread, and after it was sent.
    EXPECT_LE(received, static_cast<double>(frame.at_ms) + 1);
    EXPECT_GE(received, static_cast<double>(*sent) - 1);
    EXPECT_LE(received - static_cast<double>(*sent), 1000);
    // The capture estimate counts from the moment the stream was opened, so
    // it is off by no more than the time opening took.
    ASSERT_TRUE(frame.times.position_time.has_value());
    EXPECT_LE(std::abs(*frame.times.position_time * 1000 - static_cast<double>(*sent)), 1000);
  }
  ASSERT_FALSE(seen.frame_rates.isEmpty());
  EXPECT_DOUBLE_EQ(seen.frame_rates.last(), 25.0);
}

TEST_F(WorkerStreamTest, OpeningAnotherAddressLeavesThePlayingStream) {
  RtspStandIn silent(RtspStandIn::Mode::SILENT);
  BufferedVideoWorker worker(FAST);
  WorkerRecorder seen(worker);
  worker.open(relay_url());
  ASSERT_TRUE(seen.wait_for_frames(5, 5000));
  worker.open(url_of(silent.port()));
  EXPECT_TRUE(seen.wait_until([&] { return relay_->open_connections() == 0; }, 1000));
  ASSERT_TRUE(seen.wait_for_errors(1, 1500 + 2000));
  EXPECT_TRUE(seen.errors().first().value.contains(url_of(silent.port())));
}

// Where the worker is when it is told to end.
enum class Moment { OPENING, WAITING_TO_RETRY, STREAMING };

struct StopCase {
  const char* name;
  Moment moment;
  bool destroy;  // the destructor, else finish_worker() and waiting for the thread
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class WorkerStopTest : public WorkerStreamTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(WorkerStopTest, EndsPromptlyLeavingNoThreadAndNoConnection) {
  const StopCase& c = GetParam();
  RtspStandIn silent(RtspStandIn::Mode::SILENT);
  const int sockets_before = open_sockets();
  auto worker = std::make_unique<BufferedVideoWorker>(FAST);
  // The thread names itself once it runs.
  ASSERT_TRUE(WorkerRecorder::wait_until([] { return threads_named(DECODING_THREAD) == 1; }, 1000));
  WorkerRecorder seen(*worker);
  QSignalSpy finished(worker.get(), &BufferedVideoWorker::finished);
  switch (c.moment) {
    case Moment::OPENING:
      worker->open(url_of(silent.port()));
      ASSERT_TRUE(seen.wait_until([&] { return silent.open_connections() == 1; }, 2000));
      break;
    case Moment::WAITING_TO_RETRY:
      worker->open(url_of(corvexa::test::free_port()));
      ASSERT_TRUE(seen.wait_for_errors(1, 2000));
      break;
    case Moment::STREAMING:
      worker->open(relay_url());
      ASSERT_TRUE(seen.wait_for_frames(5, 5000));
      break;
  }
  QElapsedTimer ending;
  ending.start();
  if (c.destroy) {
    worker.reset();
  } else {
    worker->finish_worker();
    EXPECT_TRUE(worker->wait_finished(1000ms));
    EXPECT_EQ(finished.count(), 1);
  }
  EXPECT_LT(ending.elapsed(), 500) << "the thread took long to notice";
  // A joined thread (ours, or a decoder thread it started and that took its
  // name) leaves /proc/self/task a moment after the join returns.
  EXPECT_TRUE(seen.wait_until([] { return threads_named(DECODING_THREAD) == 0; }, 500))
      << threads_named(DECODING_THREAD) << " decoding threads left";
  EXPECT_TRUE(seen.wait_until(
      [&] { return silent.open_connections() == 0 && relay_->open_connections() == 0; }, 1000));
  EXPECT_EQ(open_sockets(), sockets_before);
  const auto reports = seen.reports.size();
  WorkerRecorder::run_for(300);
  EXPECT_EQ(seen.reports.size(), reports);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, WorkerStopTest,
    ::testing::Values(StopCase{"destroyed_while_opening", Moment::OPENING, true},
                      StopCase{"finished_while_opening", Moment::OPENING, false},
                      StopCase{"destroyed_while_waiting_to_retry", Moment::WAITING_TO_RETRY, true},
                      StopCase{"destroyed_while_streaming", Moment::STREAMING, true},
                      StopCase{"finished_while_streaming", Moment::STREAMING, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkerStreamTest, StopPlaybackClosesTheStreamAndOpenPlaysAgain) {
  BufferedVideoWorker worker(FAST);
  WorkerRecorder seen(worker);
  worker.open(relay_url());
  ASSERT_TRUE(seen.wait_for_frames(5, 5000));
  worker.stop_playback();
  EXPECT_TRUE(seen.wait_until([&] { return relay_->open_connections() == 0; }, 1000));
  WorkerRecorder::run_for(200);
  const int frames = seen.frame_count;
  WorkerRecorder::run_for(1000);
  EXPECT_EQ(seen.frame_count, frames) << "frames after the stop";
  EXPECT_EQ(threads_named(DECODING_THREAD), 1) << "the thread stays for the next open";

  worker.open(relay_url());
  EXPECT_TRUE(seen.wait_for_frames(frames + 5, 5000));
  EXPECT_EQ(seen.successes(), 2);
  EXPECT_TRUE(seen.errors().isEmpty());
}

}  // namespace
}  // namespace corvexa::playback::test
