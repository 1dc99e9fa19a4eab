// The live window against a simulated device through the connection
// manager's real ssh tunnel, for both players: the pipeline's pictures are
// shown with the time burnt into them close to the wall clock, the cursor
// follows once a second inside a range that stays put, the frame rates
// arrive over the tunnel's MQTT port; a window that waited for the tunnel
// plays once it is up; one closed while opening leaves no thread or socket
// behind; and a tunnel killed while playing gives a clear status.

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <mutex>
#include <thread>

#include "conn/eventbus_listener.h"
#include "conn/secured_connection_manager.h"
#include "core/settings.h"
#include "playback/live/async_painted_widget.h"
#include "playback/live/player_widget.h"
#include "playback/live/process_census.h"
#include "playback/live_window/live_stream_filtered.h"
#include "playback/live_window/live_window_classes.h"
#include "playback/live_window/live_window_fixture.h"
#include "playback/live_window/painted_live_picture.h"
#include "playback/panel/pipeline_performance_widget_charted.h"
#include "playback/panel/search_right_navigation.h"
#include "playback/players/player.h"
#include "playback/players/video_surface.h"
#include "playback/timeline/timeline_widget.h"
#include "support/burnt_in_clock.h"
#include "support/device_testbed.h"
#include "support/testbed_connections.h"

namespace corvexa::playback::test {
namespace {

using namespace std::chrono_literals;
using corvexa::test::BurntInClock;

conn::SecuredConnectionOptions testbed_options() {
  return corvexa::test::testbed_connection_options(26100);
}

int thread_count() {
  return int(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

QString thread_names() {
  QStringList names;
  const QDir tasks("/proc/self/task");
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks.filePath(task + "/comm"));
    if (comm.open(QIODevice::ReadOnly)) names << QString::fromUtf8(comm.readAll()).trimmed();
  }
  return names.join(", ");
}

struct Shown {
  qint64 burnt_in_ms;
  qint64 shown_ms;
};

// Every picture a window shows with the time burnt into it, whichever player.
class ShownPictures {
public:
  explicit ShownPictures(LiveStreamFiltered& window) {
    if (Player* player = window.picture()->player()) {
      // libVLC's video thread hands the pictures over in memory (offscreen).
      player_ = player;
      player->video_surface()->memory_sink().set_observer(
          [this](const QImage& frame) { add(frame); });
    } else {
      auto* painted = static_cast<PaintedLivePicture*>(window.picture());
      QObject::connect(painted->player_widget()->painted(), &AsyncPaintedWidget::frame_painted,
                       painted, [this](const QImage& frame, const FrameTimes&) { add(frame); });
    }
  }
  ~ShownPictures() {
    // The sink calls its observer under its own lock; once replaced, never again.
    if (player_) player_->video_surface()->memory_sink().set_observer({});
  }
  ShownPictures(const ShownPictures&) = delete;
  ShownPictures& operator=(const ShownPictures&) = delete;

  QList<Shown> taken() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  qsizetype count() const {
    std::lock_guard lock(mutex_);
    return shown_.size();
  }
  int unreadable() const {
    std::lock_guard lock(mutex_);
    return unreadable_;
  }

private:
  void add(const QImage& frame) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const std::optional<qint64> sent = BurntInClock::read(frame);
    std::lock_guard lock(mutex_);
    if (sent)
      shown_ << Shown{*sent, now};
    else
      ++unreadable_;
  }
  QPointer<Player> player_;
  mutable std::mutex mutex_;
  QList<Shown> shown_;
  int unreadable_ = 0;
};

struct VariantCase {
  LiveVariant variant;
  // How much older than the wall clock a shown picture may be: libVLC
  // buffers 1.5 s of a live stream, the painted path nothing.
  qint64 max_age_ms;
};

void PrintTo(const VariantCase& row, std::ostream* out) { *out << variant_name(row.variant); }

const QRegularExpression ERROR_STATUS(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}[+-]\d\d:\d\d .+$)");

class LiveWindowTestbedTest : public ::testing::TestWithParam<VariantCase> {
protected:
  void SetUp() override {
    QFile::remove(get_settings_path("config_ui.json"));
    reset_settings_caches();
    bed_ = std::make_unique<corvexa::test::DeviceTestbed>(1, get_settings_dir());
    ASSERT_TRUE(bed_->ok()) << bed_->error().toStdString();
    device_ = bed_->registered_devices().value(0);
    ASSERT_FALSE(device_.isEmpty());
    cman_ = std::make_unique<conn::SecuredConnectionManager>(testbed_options());
    services_.cman = cman_.get();
    pipeline_ = bed_->device(1).pipelines.value(0);
    ASSERT_FALSE(pipeline_.isEmpty());
    record_ = {{"id", device_.value("id")},
               {"name", device_.value("name")},
               {"type", "pipeline"},
               {"group_name", ""},
               {"stream", pipeline_}};
  }
  void TearDown() override {
    window_.reset();
    cman_.reset();
    bed_.reset();
  }

  void connect_tunnel() { ASSERT_EQ(cman_->_connect(device_), conn::AttemptResult::CONNECTED); }
  LiveStreamFiltered& open_window(std::chrono::milliseconds reconnect = RECONNECT_TIMEOUT) {
    LiveWindowOptions options;
    options.variant = GetParam().variant;
    options.reconnect_timeout = reconnect;
    window_ = std::make_unique<LiveStreamFiltered>(services_, record_, QString(), nullptr,
                                                   live_window_title(record_), record_, options);
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    window_->resize(960, 640);
    window_->show();
    return *window_;
  }
  bool playing_within(int timeout_ms) {
    return wait_until([&] { return window_->is_playing(); }, timeout_ms);
  }

  std::unique_ptr<corvexa::test::DeviceTestbed> bed_;
  std::unique_ptr<conn::SecuredConnectionManager> cman_;
  shell::AppServices services_;
  QJsonObject device_;
  QJsonObject record_;
  QString pipeline_;
  std::unique_ptr<LiveStreamFiltered> window_;
};

TEST_P(LiveWindowTestbedTest, ShowsThePipelineLiveAndTheTimelineFollowsOnceASecond) {
  connect_tunnel();
  LiveStreamFiltered& live = open_window();
  ShownPictures shown(live);
  ASSERT_TRUE(wait_until([&] { return shown.count() >= 80; }, 30000))
      << "pictures: " << shown.count() << ", status: " << live.status_text().toStdString();
  EXPECT_TRUE(live.is_playing());
  EXPECT_EQ(live.property(PLAYING_PROPERTY), QVariant(true));
  EXPECT_TRUE(live.status_text().startsWith("Playing")) << live.status_text().toStdString();
  EXPECT_EQ(shown.unreadable(), 0);
  // The first pictures may come from the opening's probe or the player's
  // buffer; the later ones are live.
  const QList<Shown> pictures = shown.taken();
  for (const Shown& picture : pictures.mid(40)) {
    const qint64 age = picture.shown_ms - picture.burnt_in_ms;
    EXPECT_GE(age, 0) << "shown before it was sent";
    EXPECT_LE(age, GetParam().max_age_ms);
  }

  // The cursor runs with the picture at most once a second; the range stays.
  const auto range = live.timeline()->get_from_to_millis();
  QSignalSpy cursor(live.timeline(), &TimelineWidget::dt_moving);
  spin(4500);
  EXPECT_GE(cursor.count(), 3);
  EXPECT_LE(cursor.count(), 5);
  ASSERT_TRUE(live.timeline()->get_tpos().has_value());
  const double now_s = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000;
  EXPECT_NEAR(*live.timeline()->get_tpos(), now_s, 1.5 + GetParam().max_age_ms / 1000.0);
  EXPECT_EQ(live.timeline()->get_from_to_millis(), range);

  // The frame rates come over the tunnel's MQTT port.
  ASSERT_NE(live.listener(), nullptr);
  EXPECT_TRUE(wait_until([&] { return live.listener()->is_connected(); }, 10000));
  EXPECT_EQ(live.listener()->topics(), conn::eventbus_pipeline_fps_topics(pipeline_));
  EXPECT_TRUE(wait_until([&] { return !live.panel()->performance()->charts().empty(); }, 15000))
      << "no frame rate reached the performance tab";
}

TEST_P(LiveWindowTestbedTest, AWindowWaitingForTheTunnelPlaysOnceItIsUp) {
  LiveStreamFiltered& live = open_window(1000ms);
  ASSERT_TRUE(wait_until([&] { return live.start_attempts() >= 2; }, 3000));
  EXPECT_EQ(live.status_text(), STATUS_NOT_CONNECTED);
  EXPECT_FALSE(live.is_playing());
  // The connection manager's blocking half, as its pool would run it.
  conn::AttemptResult result = conn::AttemptResult::FAILED;
  std::thread connecting([&] { result = cman_->_connect(device_); });
  ASSERT_TRUE(wait_until([&] { return result != conn::AttemptResult::FAILED; }, 15000));
  connecting.join();
  ASSERT_EQ(result, conn::AttemptResult::CONNECTED);
  const int attempts_when_up = live.start_attempts();
  EXPECT_TRUE(playing_within(20000)) << live.status_text().toStdString();
  EXPECT_LE(live.start_attempts(), attempts_when_up + 1) << "it should play at the next attempt";
  EXPECT_FALSE(live.url().isEmpty());
}

TEST_P(LiveWindowTestbedTest, AWindowClosedWhileOpeningLeavesNoThreadOrSocketBehind) {
  connect_tunnel();
  const auto open_and_close = [&](bool wait_for_pictures) {
    LiveStreamFiltered& live = open_window();
    if (wait_for_pictures) {
      ASSERT_TRUE(playing_within(20000)) << live.status_text().toStdString();
    } else {
      ASSERT_TRUE(wait_until([&] { return !live.url().isEmpty(); }, 3000));
      spin(100);
    }
    live.stop();
    live.close();
    window_.reset();
  };
  // The first round loads what stays for the process (plug-ins, codecs).
  open_and_close(true);
  spin(1500);
  QThreadPool::globalInstance()->waitForDone();
  const int threads = thread_count();
  const int sockets = open_sockets();

  open_and_close(false);
  // A joined thread leaves /proc/self/task a moment after the join returns.
  EXPECT_TRUE(wait_until([] { return threads_named(DECODING_THREAD) == 0; }, 500))
      << "the decoding thread is still there";
  EXPECT_TRUE(wait_until(
      [&] {
        QThreadPool::globalInstance()->waitForDone();
        return thread_count() <= threads && open_sockets() <= sockets;
      },
      8000))
      << "threads " << thread_count() << " (were " << threads << "), sockets " << open_sockets()
      << " (were " << sockets << "): " << thread_names().toStdString();
}

TEST_P(LiveWindowTestbedTest, ATunnelKilledWhilePlayingGivesAClearStatus) {
  connect_tunnel();
  LiveStreamFiltered& live = open_window(2000ms);
  ASSERT_TRUE(playing_within(20000)) << live.status_text().toStdString();
  QString output;
  ASSERT_TRUE(bed_->fault(1, {"tunnel-kill"}, &output)) << output.toStdString();
  QStringList statuses;
  const bool told = wait_until(
      [&] {
        const QString status = live.status_text();
        if (statuses.isEmpty() || statuses.last() != status) statuses << status;
        return !live.is_playing() && (status == "Stopped" || status == STATUS_NOT_CONNECTED ||
                                      ERROR_STATUS.match(status).hasMatch());
      },
      20000);
  EXPECT_TRUE(told) << "statuses seen: " << statuses.join(" | ").toStdString();
  EXPECT_EQ(live.property(PLAYING_PROPERTY), QVariant(false));
  // The window keeps trying and closes cleanly.
  spin(2500);
  live.stop();
  live.close();
}

INSTANTIATE_TEST_SUITE_P(Variants, LiveWindowTestbedTest,
                         ::testing::Values(VariantCase{LiveVariant::STANDARD, 4000},
                                           VariantCase{LiveVariant::ALTERNATIVE, 1500}),
                         [](const auto& info) {
                           return std::string(variant_name(info.param.variant));
                         });

}  // namespace
}  // namespace corvexa::playback::test
