// The archive window against a simulated device through a real tunnel: a
// time chosen on the timeline plays the recording that holds it from the
// right place and carries on into the next segment (read from the time code
// burnt into the pictures), a window closed while it opens leaves nothing
// running, and a tunnel that drops while playing leaves a clear state.

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <cmath>
#include <mutex>

#include "../players/players_fixture.h"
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

namespace corvexa::playback {
namespace {

using namespace std::chrono_literals;
using test::spin;
using test::wait_until;

conn::SecuredConnectionOptions testbed_options() {
  auto options = corvexa::test::testbed_connection_options(22100);
  options.timing.maintenance_period = 1000ms;
  return options;
}

// Every time code read from the pictures the player shows, in order.
class BurntInTimes {
public:
  void watch(Player* player) {
    player->video_surface()->memory_sink().set_observer([this](const QImage& frame) {
      if (const std::optional<qint64> code = corvexa::test::BurntInClock::read(frame)) {
        std::lock_guard guard(mutex_);
        codes_.push_back(*code);
      }
    });
  }
  std::vector<qint64> codes() const {
    std::lock_guard guard(mutex_);
    return codes_;
  }
  void clear() {
    std::lock_guard guard(mutex_);
    codes_.clear();
  }
  std::optional<qint64> first_at_or_after(qint64 ms) const {
    for (qint64 code : codes())
      if (code >= ms) return code;
    return std::nullopt;
  }

private:
  mutable std::mutex mutex_;
  std::vector<qint64> codes_;
};

class ArchiveTestbedTest : public ::testing::Test {
protected:
  void SetUp() override {
    bed_ = std::make_unique<corvexa::test::DeviceTestbed>(1, get_settings_dir());
    ASSERT_TRUE(bed_->ok()) << bed_->error().toStdString();
    device_ = bed_->registered_devices().value(0);
    ASSERT_FALSE(device_.isEmpty());
    manager_ = std::make_unique<conn::SecuredConnectionManager>(testbed_options());
    ASSERT_EQ(manager_->_connect(device_), conn::AttemptResult::CONNECTED)
        << manager_->get_connection(id())->dump_str().toStdString();
    api_ = make_api();
    services_.cman = manager_.get();
    services_.api = api_.get();
  }
  void TearDown() override {
    api_.reset();
    if (manager_) manager_->close_all(false);
    manager_.reset();
    bed_.reset();
  }

  std::unique_ptr<api::ApiAsyncComunicator> make_api() {
    api::ComunicatorHooks hooks;
    hooks.get_connection = api::lookup_in(*manager_);
    return std::make_unique<api::ApiAsyncComunicator>(hooks);
  }
  QString id() const { return device_.value("id").toString(); }
  int guest_port() const { return *manager_->get_connection(id())->local_guest_api_port; }
  QJsonObject stream_item() const {
    QJsonObject item = device_;
    item["type"] = "stream";
    item["stream"] = "stream1";
    return item;
  }

  std::unique_ptr<ArchiveStreamFiltered> make_window(api::ApiAsyncComunicator* api = nullptr) {
    const QJsonObject item = stream_item();
    shell::AppServices services = services_;
    if (api) services.api = api;
    auto window = std::make_unique<ArchiveStreamFiltered>(
        services, item, ARCHIVE_ICON, ArchiveStreamFiltered::archive_window_name(item), false);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->resize(1100, 800);
    window->show();
    return window;
  }

  // The recordings around a moment as the window sees them.
  QList<MediaSegment> listing(const QDateTime& around) {
    const ListingWindow window = listing_window(around);
    const std::optional<api::RecordItems> answer =
        api_->_list_streams(stream_item(), "stream1", window.from, window.to);
    return answer ? parse_segments(answer->items) : QList<MediaSegment>{};
  }

  // A recent segment (recent ones carry their recording time) that has a
  // successor in the same listing.
  std::optional<std::pair<MediaSegment, MediaSegment>> recent_pair() {
    const QList<MediaSegment> segments = listing(QDateTime::currentDateTime().addSecs(-2 * 3600));
    for (qsizetype i = 0; i + 1 < segments.size(); ++i)
      if (segments[i].from > QDateTime::currentDateTime().addSecs(-5 * 3600))
        return std::make_pair(segments[i], segments[i + 1]);
    return std::nullopt;
  }

  std::unique_ptr<corvexa::test::DeviceTestbed> bed_;
  std::unique_ptr<conn::SecuredConnectionManager> manager_;
  std::unique_ptr<api::ApiAsyncComunicator> api_;
  QJsonObject device_;
  shell::AppServices services_;
};

TEST_F(ArchiveTestbedTest, PlaysTheChosenTimeAndGoesOnIntoTheNextSegment) {
  const auto pair = recent_pair();
  ASSERT_TRUE(pair) << "no recent segment with a successor";
  const auto& [segment, next] = *pair;
  BurntInTimes times;
  auto window = make_window();
  times.watch(window->player());
  QSignalSpy started(window.get(), &ArchiveStreamFiltered::segment_started);

  // Six seconds before the end: the rest plays, then the next segment.
  const double chosen = segment.to.toSecsSinceEpoch() - 6 + 0.5;
  Q_EMIT window->timeline()->dt_selected(chosen);
  ASSERT_TRUE(wait_until([&] { return !started.isEmpty(); }, 15000))
      << window->status_text()->text().toStdString();
  EXPECT_EQ(started[0][0].value<MediaSegment>().src, segment.src);
  EXPECT_EQ(started[0][1].toInt(), 990);  // 594 of 600 s
  EXPECT_EQ(window->player()->medianame(),
            QStringLiteral("http://localhost:%1%2").arg(guest_port()).arg(segment.src));

  // The offset is reckoned in whole seconds: the picture of that second.
  const qint64 chosen_ms = static_cast<qint64>(std::floor(chosen)) * 1000;
  auto settled = [&]() -> std::optional<size_t> {
    const std::vector<qint64> codes = times.codes();
    for (size_t i = 0; i < codes.size(); ++i)
      if (std::abs(codes[i] - chosen_ms) < 1000) return i;
    return std::nullopt;
  };
  ASSERT_TRUE(wait_until([&] { return settled().has_value(); }, 15000))
      << (times.codes().empty()
              ? std::string("no time code read")
              : "last picture " + std::to_string(times.codes().back() - chosen_ms) +
                    " ms from the chosen second");
  // Pictures shown before the seek took hold, if any, are of the segment's start.
  std::cout << "pictures before the chosen time: " << *settled() << ", the first at it "
            << times.codes()[*settled()] - chosen_ms << " ms from the chosen second\n";

  // The cursor follows the player's media time from the segment's start.
  ASSERT_TRUE(wait_until([&] { return window->timeline()->get_tpos() > chosen + 1; }, 10000));
  const qint64 latest = times.codes().back();
  EXPECT_LT(std::abs(*window->timeline()->get_tpos() * 1000 - latest), 2000);

  ASSERT_TRUE(wait_until([&] { return started.size() >= 2; }, 30000))
      << "status " << window->status_text()->text().toStdString();
  EXPECT_EQ(started[1][0].value<MediaSegment>().src, next.src);
  EXPECT_EQ(started[1][1].toInt(), 0);
  EXPECT_EQ(window->selected_time(), next.from);
  const qint64 next_ms = next.from.toMSecsSinceEpoch();
  ASSERT_TRUE(wait_until([&] { return times.first_at_or_after(next_ms).has_value(); }, 15000))
      << "last code " << times.codes().back() - next_ms << " ms from the next start";
  EXPECT_LT(*times.first_at_or_after(next_ms) - next_ms, 1000);
  // From the chosen time on, the pictures never go back in time.
  const std::vector<qint64> codes = times.codes();
  for (size_t i = *settled() + 1; i < codes.size(); ++i)
    ASSERT_GE(codes[i], codes[i - 1]) << "picture " << i << " went back in time";
  window->stop();
}

TEST_F(ArchiveTestbedTest, ALaterChoiceWinsOverTheListingOfAnEarlierOne) {
  const auto pair = recent_pair();
  ASSERT_TRUE(pair);
  auto window = make_window();
  QSignalSpy started(window.get(), &ArchiveStreamFiltered::segment_started);
  QSignalSpy answered(window.get(), &ArchiveStreamFiltered::listing_answered);
  Q_EMIT window->timeline()->dt_selected(pair->first.from.toSecsSinceEpoch() + 100.0);
  Q_EMIT window->timeline()->dt_selected(pair->second.from.toSecsSinceEpoch() + 300.0);
  ASSERT_TRUE(wait_until([&] { return !started.isEmpty(); }, 15000));
  spin(2000);  // the first answer has surely come back by now
  ASSERT_EQ(started.size(), 1);
  EXPECT_EQ(answered.size(), 1);
  EXPECT_EQ(started[0][0].value<MediaSegment>().src, pair->second.src);
  EXPECT_EQ(started[0][1].toInt(), 500);
  window->stop();
}

struct CloseCase {
  const char* name;
  bool after_segment_started;  // else right after the click, the listing under way
};

class ArchiveCloseTest : public ArchiveTestbedTest,
                         public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ArchiveCloseTest, ClosingWhileOpeningLeavesNoThreadDescriptorOrConnection) {
  const auto pair = recent_pair();
  ASSERT_TRUE(pair);
  const double chosen = pair->first.from.toSecsSinceEpoch() + 30;
  // A first window loads what libVLC keeps for the process: what is left
  // after it is the baseline. Each window gets a guest communicator of its
  // own, ended after it, so that its pool of kept-alive connections (the
  // timeline's and the filters' requests run beside the listing) is not
  // counted as the window's.
  {
    auto warm_api = make_api();
    auto warm = make_window(warm_api.get());
    QSignalSpy started(warm.get(), &ArchiveStreamFiltered::segment_started);
    Q_EMIT warm->timeline()->dt_selected(chosen);
    ASSERT_TRUE(wait_until(
        [&] { return warm->player()->video_surface()->memory_sink().frames_shown() > 2; }, 15000));
  }
  spin(500);
  test::end_idle_pool_threads();
  const int threads = test::thread_count();
  const int descriptors = test::open_descriptor_count();
  const int connections = test::tcp_connections_to(guest_port());
  const QString before = test::open_descriptors().join(", ");

  auto window_api = make_api();
  auto window = make_window(window_api.get());
  QSignalSpy started(window.get(), &ArchiveStreamFiltered::segment_started);
  Q_EMIT window->timeline()->dt_selected(chosen + 60);
  if (GetParam().after_segment_started) {
    ASSERT_TRUE(wait_until([&] { return !started.isEmpty(); }, 15000));
    EXPECT_TRUE(window->player()->has_media_player());
  }
  window->stop();
  window.reset();
  spin(1500);  // a listing answer arriving now finds no window
  window_api.reset();
  EXPECT_TRUE(wait_until(
      [&] {
        test::end_idle_pool_threads();
        return test::thread_count() <= threads;
      },
      5000))
      << test::thread_count() << " threads, " << threads
      << " before: " << test::thread_names().join(", ").toStdString();
  EXPECT_LE(test::open_descriptor_count(), descriptors)
      << test::open_descriptors().join(", ").toStdString() << " before: " << before.toStdString();
  EXPECT_LE(test::tcp_connections_to(guest_port()), connections);
}

INSTANTIATE_TEST_SUITE_P(Archive, ArchiveCloseTest,
                         ::testing::Values(CloseCase{"WhileListing", false},
                                           CloseCase{"WhileThePlayerOpens", true}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(ArchiveTestbedTest, DroppedTunnelWhilePlayingMarksTheWindowAndSaysNotConnected) {
  const auto pair = recent_pair();
  ASSERT_TRUE(pair);
  BurntInTimes times;
  auto window = make_window();
  times.watch(window->player());
  QList<bool> marks;
  QObject::connect(
      manager_.get(), &conn::SecuredConnectionManager::connection_status_changed, window.get(),
      [&] { marks << window->property("connected").toBool(); }, Qt::QueuedConnection);
  QSignalSpy started(window.get(), &ArchiveStreamFiltered::segment_started);
  const double chosen = pair->first.from.toSecsSinceEpoch() + 60;
  Q_EMIT window->timeline()->dt_selected(chosen);
  ASSERT_TRUE(wait_until([&] { return times.codes().size() > 3; }, 15000));
  EXPECT_TRUE(window->property("connected").toBool());

  QString output;
  ASSERT_TRUE(bed_->fault(1, {"tunnel-kill"}, &output)) << output.toStdString();
  // The maintenance pass notices the ended ssh and takes the tunnel down.
  ASSERT_TRUE(wait_until(
      [&] {
        manager_->_maintain_connections();
        spin(200);
        return manager_->get_connection(id())->connection_status !=
               conn::ConnectionStatus::CONNECTED;
      },
      15000));
  ASSERT_TRUE(wait_until([&] { return !window->property("connected").toBool(); }, 5000))
      << "marks seen: " << marks.size();
  EXPECT_TRUE(marks.contains(false));
  EXPECT_EQ(window->status_text()->text(), STATUS_NOT_CONNECTED);
  spin(2000);
  std::cout << "status 2 s after the drop: " << window->status_text()->text().toStdString()
            << ", player " << (window->player()->has_media_player() ? "holds" : "released")
            << " its media\n";

  // The next choice cannot play: it says why, and keeps what was playing.
  const QString playing_src = window->current_segment()->src;
  Q_EMIT window->timeline()->dt_selected(chosen + 120);
  EXPECT_EQ(window->status_text()->text(), STATUS_NOT_CONNECTED);
  spin(500);
  EXPECT_EQ(window->status_text()->text(), STATUS_NOT_CONNECTED);
  EXPECT_EQ(started.size(), 1);
  EXPECT_EQ(window->current_segment()->src, playing_src);
  window->stop();
  window.reset();
}

}  // namespace
}  // namespace corvexa::playback
