// The players against a simulated device through a real SSH tunnel of the
// connection manager: PlayerMini builds its address from the tunnel and
// shows the pipeline's live picture, Player shows it too, and Player plays
// a recorded segment from the device's guest API with its seek controls.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>
#include <QUrlQuery>

#include "conn/secured_connection_manager.h"
#include "core/settings.h"
#include "playback/players/player.h"
#include "playback/players/player_mini.h"
#include "players_fixture.h"
#include "support/device_testbed.h"
#include "support/testbed_connections.h"

namespace corvexa::playback {
namespace {

using namespace std::chrono_literals;
using test::wait_until;

// The signal carries running totals, so the newest emission is enough. Before the first one the
// answer is 0, which lets the waits below poll this without checking the spy.
qint64 displayed(const QSignalSpy& stats) {
  return stats.isEmpty() ? 0 : stats.last().at(0).value<MediaStats>().value("displayed_pictures");
}

conn::SecuredConnectionOptions testbed_options() {
  auto options = corvexa::test::testbed_connection_options(22100);
  options.timing.maintenance_period = 1000ms;
  return options;
}

// Blocks on one GET by turning a local event loop until the reply finishes or 10 s pass. A timeout
// or a body that is not complete JSON gives an empty object and no other sign of failure, so the
// caller must check what it takes out of the result.
QJsonObject get_json(const QUrl& url) {
  QNetworkAccessManager network;
  QNetworkReply* reply = network.get(QNetworkRequest(url));
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  loop.exec();
  const QJsonObject document = QJsonDocument::fromJson(reply->readAll()).object();
  reply->deleteLater();
  return document;
}

// The players are locals of the test bodies, so they are gone before TearDown resets the manager
// that services_.cman points to as a raw pointer. A player kept as a member here would outlive
// that manager.
class PlayerTestbedTest : public ::testing::Test {
protected:
  void SetUp() override {
    bed_ = std::make_unique<corvexa::test::DeviceTestbed>(1, get_settings_dir());
    ASSERT_TRUE(bed_->ok()) << bed_->error().toStdString();
    // value(0) gives an empty object when nothing was registered, which the next assertion turns
    // into a clear failure.
    device_ = bed_->registered_devices().value(0);
    ASSERT_FALSE(device_.isEmpty());
    manager_ = std::make_unique<conn::SecuredConnectionManager>(testbed_options());
    ASSERT_EQ(manager_->_connect(device_), conn::AttemptResult::CONNECTED)
        << manager_->get_connection(id())->dump_str().toStdString();
    services_.cman = manager_.get();
    pipeline_ = bed_->device(1).pipelines.value(0);
    ASSERT_FALSE(pipeline_.isEmpty());
  }
  // The manager goes first, while the device at the other end of its tunnel is still there; the
  // reverse order would pull the device away from a live connection.
  void TearDown() override {
    manager_.reset();
    bed_.reset();
  }

  QString id() const { return device_.value("id").toString(); }
  // Returns a copy, so the ports read from it are those of the moment of the call. The id must be
  // known to the manager, since the result is dereferenced unchecked.
  conn::SecuredConnection connection() const { return *manager_->get_connection(id()); }

  std::unique_ptr<corvexa::test::DeviceTestbed> bed_;
  std::unique_ptr<conn::SecuredConnectionManager> manager_;
  QJsonObject device_;
  QString pipeline_;
  shell::AppServices services_;
};

TEST_F(PlayerTestbedTest, PlayerMiniShowsThePipelineThroughTheTunnel) {
  PlayerMini mini(services_, id(), pipeline_);
  // The widget lives on the stack; with delete-on-close, closing it would free memory that was not
  // allocated on its own.
  mini.setAttribute(Qt::WA_DeleteOnClose, false);
  mini.resize(480, 360);
  mini.show();
  EXPECT_EQ(
      mini.tunnel_url(),
      QStringLiteral("rtsp://localhost:%1/%2").arg(*connection().local_rtsp_port).arg(pipeline_));
  QSignalSpy stats(&mini, &PlayerMini::media_stats_signal);
  // The same call starts and stops. The spy is already attached, so no early statistics are lost.
  mini.start_stop();
  ASSERT_TRUE(wait_until([&] { return displayed(stats) >= 50; }, 20000))
      << "pictures shown: " << displayed(stats);
  EXPECT_EQ(mini.medianame(), mini.tunnel_url());
  mini.start_stop();
  // Stopping is not expected to be finished when start_stop() returns, so the release of the media
  // player is polled for.
  EXPECT_TRUE(wait_until([&] { return !mini.has_media_player(); }, 3000));
}

TEST_F(PlayerTestbedTest, PlayerShowsThePipelineThroughTheTunnel) {
  Player player(services_);
  player.setAttribute(Qt::WA_DeleteOnClose, false);
  player.resize(640, 480);
  player.show();
  QSignalSpy stats(&player, &Player::media_stats_signal);
  QSignalSpy infos(&player, &Player::media_info_signal);
  const QString url =
      QStringLiteral("rtsp://localhost:%1/%2").arg(*connection().local_rtsp_port).arg(pipeline_);
  player.open_media(url);
  ASSERT_TRUE(wait_until([&] { return displayed(stats) >= 50; }, 20000))
      << "pictures shown: " << displayed(stats);
  EXPECT_TRUE(player.is_live());
  EXPECT_TRUE(player.position_slider()->isHidden());
  // Media info arrives by its own signal, independent of the picture count, and first() on an
  // empty spy would be invalid.
  ASSERT_TRUE(wait_until([&] { return !infos.isEmpty(); }, 5000));
  EXPECT_TRUE(infos.first().at(0).value<MediaInfo>().codec.contains("H264"));
}

TEST_F(PlayerTestbedTest, PlayerPlaysARecordedSegmentFromTheGuestApi) {
  const int guest = *connection().local_guest_api_port;
  QUrl listing(QStringLiteral("http://localhost:%1/api/media/streams/stream1").arg(guest));
  const QDateTime now = QDateTime::currentDateTime();
  // Asks for the last hour. ISODate writes a local time without an offset, so the bounds are the
  // local wall clock of this machine.
  listing.setQuery(QUrlQuery({{"dt_from", now.addSecs(-3600).toString(Qt::ISODate)},
                              {"dt_to", now.toString(Qt::ISODate)}}));
  // A failed request or a missing key ends up as an empty array here, and the assertion prints the
  // address that was asked.
  const QJsonArray segments = get_json(listing).value("_items").toArray();
  ASSERT_FALSE(segments.isEmpty()) << listing.toString().toStdString();
  // src is joined directly to the port, so it has to begin with a slash.
  const QString url = QStringLiteral("http://localhost:%1%2")
                          .arg(guest)
                          .arg(segments.last().toObject().value("src").toString());

  Player player(services_);
  player.setAttribute(Qt::WA_DeleteOnClose, false);
  player.resize(640, 480);
  player.show();
  QSignalSpy stats(&player, &Player::media_stats_signal);
  QSignalSpy infos(&player, &Player::media_info_signal);
  player.open_media(url);
  ASSERT_TRUE(wait_until([&] { return displayed(stats) >= 10; }, 15000))
      << url.toStdString() << " pictures shown: " << displayed(stats);
  EXPECT_FALSE(player.is_live());
  EXPECT_FALSE(player.position_slider()->isHidden());
  ASSERT_TRUE(wait_until([&] { return !infos.isEmpty(); }, 5000));
  EXPECT_EQ(infos.first().at(0).value<MediaInfo>().media_name, url);
  EXPECT_TRUE(wait_until([&] { return player.position_slider()->value() > 0; }, 5000));
  // The two calls use different scales: 600 goes in, and a fraction comes out. Read as thousandths
  // it is 0.6, and the check accepts anything from 0.55 so that a seek may land a little early.
  player.set_position(600);
  EXPECT_TRUE(wait_until([&] { return player.get_position() >= 0.55; }, 5000))
      << player.get_position();
}

}  // namespace
}  // namespace corvexa::playback
