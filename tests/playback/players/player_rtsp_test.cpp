// Live RTSP from a local RTSP server (the test bed's devsim_rtsp on a free
// loopback port). On a libVLC without an RTSP client (Debian's) the players
// go through the bridge: pictures are decoded and counted, pause and resume
// keep the stream live, a vanished server ends in "Stopped", and a player
// deleted or stopped while opening or playing leaves no bridge thread, no
// libVLC thread and no connection behind.

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "playback/players/mini_player_adaptor.h"
#include "playback/players/player.h"
#include "playback/players/player_mini.h"
#include "playback/players/rtsp_capability.h"
#include "playback/players/video_surface.h"
#include "players_fixture.h"
#include "widgets/indicator_progress_bar.h"

namespace corvexa::playback {
namespace {

using test::spin;
using test::wait_until;

qint64 displayed(const QSignalSpy& stats) {
  return stats.isEmpty() ? 0 : stats.last().at(0).value<MediaStats>().value("displayed_pictures");
}

class PlayerRtspTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(server_.ok()) << server_.error().toStdString();
    services_.busy_bar = &busy_bar_;
  }

  std::unique_ptr<Player> make_player() {
    PlayerConfig config;
    config.window_name = "cam-1 main - live";
    auto player = std::make_unique<Player>(services_, config);
    player->setAttribute(Qt::WA_DeleteOnClose, false);
    player->resize(640, 480);
    player->show();
    return player;
  }

  bool bridge_thread_running() const { return test::thread_names().contains("rtsp-bridge"); }

  test::LocalRtspServer server_;
  IndicatorProgressBar busy_bar_;
  shell::AppServices services_;
};

TEST_F(PlayerRtspTest, ALiveStreamIsDecodedAndShown) {
  auto player = make_player();
  QSignalSpy codes(player.get(), &Player::state_changed_code);
  QSignalSpy stats(player.get(), &Player::media_stats_signal);
  QSignalSpy infos(player.get(), &Player::media_info_signal);
  QSignalSpy times(player.get(), &Player::pos_changed);
  player->open_media(server_.url());
  EXPECT_TRUE(player->is_live());
  EXPECT_EQ(player->bridge() != nullptr, !libvlc_plays_rtsp());

  ASSERT_TRUE(wait_until([&] { return displayed(stats) >= 50; }, 15000))
      << "pictures shown: " << displayed(stats);
  EXPECT_TRUE(codes.contains(QVariantList{STATE_PLAYING}));
  EXPECT_GE(player->video_surface()->memory_sink().frames_shown(), 50);
  EXPECT_FALSE(player->video_surface()->memory_sink().latest_frame().isNull());
  ASSERT_FALSE(infos.isEmpty());
  EXPECT_EQ(infos.first().at(0).value<MediaInfo>().media_name, server_.url());
  EXPECT_TRUE(infos.first().at(0).value<MediaInfo>().codec.contains("H264"));
  EXPECT_FALSE(times.isEmpty());
  EXPECT_TRUE(player->playback_start_time());
  EXPECT_GT(stats.last().at(0).value<MediaStats>().value("demux_read_bytes"), 0);
  EXPECT_FALSE(busy_bar_.is_busy());
  if (player->bridge()) {
    EXPECT_EQ(player->bridge()->counters().sessions, 1);
    EXPECT_GT(player->bridge()->counters().packets, 50);
  }
}

TEST_F(PlayerRtspTest, PauseAndResumeCarryOnWithTheLivePicture) {
  auto player = make_player();
  QSignalSpy codes(player.get(), &Player::state_changed_code);
  QSignalSpy stats(player.get(), &Player::media_stats_signal);
  player->open_media(server_.url());
  ASSERT_TRUE(wait_until([&] { return displayed(stats) >= 10; }, 15000));
  player->play_pause();
  ASSERT_TRUE(wait_until([&] { return codes.last().at(0).toInt() == STATE_PAUSED; }, 5000));
  // Paused, libVLC keeps showing the same picture again (for its overlays);
  // over more than a second of the picture's running clock it stays the same.
  spin(300);
  const qint64 frames_paused = player->video_surface()->memory_sink().frames_shown();
  const QImage paused_picture = player->video_surface()->memory_sink().latest_frame();
  spin(1500);
  EXPECT_EQ(player->video_surface()->memory_sink().latest_frame(), paused_picture);
  player->play_pause();
  ASSERT_TRUE(wait_until([&] { return codes.last().at(0).toInt() == STATE_PLAYING; }, 5000));
  EXPECT_TRUE(wait_until(
      [&] { return player->video_surface()->memory_sink().latest_frame() != paused_picture; },
      8000));
  EXPECT_GT(player->video_surface()->memory_sink().frames_shown(), frames_paused);
}

TEST_F(PlayerRtspTest, AServerThatGoesAwayEndsInStopped) {
  auto player = make_player();
  QSignalSpy codes(player.get(), &Player::state_changed_code);
  QSignalSpy texts(player.get(), &Player::state_changed);
  QSignalSpy stats(player.get(), &Player::media_stats_signal);
  player->open_media(server_.url());
  ASSERT_TRUE(wait_until([&] { return displayed(stats) >= 5; }, 15000));
  server_.kill();
  ASSERT_TRUE(wait_until([&] { return codes.last().at(0).toInt() == STATE_STOPED; }, 12000));
  EXPECT_EQ(texts.last().at(0).toString(), "Stopped");
}

TEST_F(PlayerRtspTest, AnAddressNobodyAnswersEndsInStoppedWithTheIndicatorOff) {
  auto player = make_player();
  QSignalSpy codes(player.get(), &Player::state_changed_code);
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  player->open_media(QStringLiteral("rtsp://127.0.0.1:%1/main").arg(port));
  ASSERT_TRUE(wait_until(
      [&] { return !codes.isEmpty() && codes.last().at(0).toInt() == STATE_STOPED; }, 10000));
  EXPECT_FALSE(busy_bar_.is_busy());
}

struct LeaveCase {
  const char* name;
  bool server_answers;  // false: a server that accepts and never answers
  bool delete_player;   // false: stop(10) and keep the player
};

void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class PlayerRtspLeaveTest : public PlayerRtspTest,
                            public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(PlayerRtspLeaveTest, LeavesNoThreadDescriptorOrConnectionBehind) {
  const LeaveCase& c = GetParam();
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  QList<QTcpSocket*> accepted;
  QObject::connect(&silent, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* socket = silent.nextPendingConnection()) accepted << socket;
  });
  const int port = c.server_answers ? server_.port() : silent.serverPort();
  const QString url =
      c.server_answers ? server_.url() : QStringLiteral("rtsp://127.0.0.1:%1/main").arg(port);

  // A first player loads what libVLC keeps for the process (its module
  // cache); what is left after that is the baseline.
  {
    auto warm = make_player();
    warm->open_media(server_.url());
    ASSERT_TRUE(
        wait_until([&] { return warm->video_surface()->memory_sink().frames_shown() > 2; }, 15000));
  }
  spin(500);
  test::end_idle_pool_threads();
  const int threads = test::thread_count();
  const int descriptors = test::open_descriptor_count();
  const QString before = test::open_descriptors().join(", ");

  auto player = make_player();
  QSignalSpy stats(player.get(), &Player::media_stats_signal);
  player->open_media(url);
  if (c.server_answers) {
    ASSERT_TRUE(wait_until([&] { return displayed(stats) >= 5; }, 15000));
  } else {
    ASSERT_TRUE(wait_until([&] { return !accepted.isEmpty(); }, 5000));
    spin(300);
  }
  if (!libvlc_plays_rtsp()) {
    EXPECT_TRUE(bridge_thread_running());
  }
  EXPECT_EQ(test::tcp_connections_to(port), 1);

  if (c.delete_player) {
    player.reset();
  } else {
    player->stop(10);
    ASSERT_TRUE(wait_until([&] { return !player->has_media_player(); }, 3000));
  }
  EXPECT_FALSE(bridge_thread_running());
  EXPECT_EQ(test::tcp_connections_to(port), 0);
  EXPECT_TRUE(wait_until(
      [&] {
        test::end_idle_pool_threads();
        return test::thread_count() <= threads;
      },
      3000))
      << test::thread_count() << " threads, " << threads
      << " before: " << test::thread_names().join(", ").toStdString();
  qDeleteAll(accepted);  // the silent server's own ends of the connections
  test::end_idle_pool_threads();
  EXPECT_LE(test::open_descriptor_count(), descriptors)
      << test::open_descriptors().join(", ").toStdString() << " before: " << before.toStdString();
  spin(300);  // events still queued for the player are dropped, not delivered
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerRtspLeaveTest,
                         ::testing::Values(LeaveCase{"DeletedWhilePlaying", true, true},
                                           LeaveCase{"DeletedWhileOpening", false, true},
                                           LeaveCase{"StoppedWhilePlaying", true, false},
                                           LeaveCase{"StoppedWhileOpening", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerRtspTest, PlayerMiniStartsAndStopsItsStream) {
  PlayerMini mini(services_, "device-1", "main");
  mini.setAttribute(Qt::WA_DeleteOnClose, false);
  mini.resize(400, 300);
  mini.show();
  mini.start_stop();  // neither a tunnel nor an address: nothing happens
  EXPECT_FALSE(mini.has_media_player());

  mini.rtsp_url = server_.url();
  QSignalSpy stats(&mini, &PlayerMini::media_stats_signal);
  mini.start_stop();
  ASSERT_TRUE(mini.has_media_player());
  ASSERT_TRUE(wait_until([&] { return displayed(stats) >= 25; }, 15000));
  EXPECT_EQ(mini.state_label()->text(), "Playing ...");
  EXPECT_FALSE(mini.is_paused());
  mini.start_stop();
  ASSERT_TRUE(wait_until([&] { return !mini.has_media_player(); }, 3000));
  EXPECT_FALSE(bridge_thread_running());
}

// What the inputs editor and the camera assistant see of the mini player:
// one notification per change of playing, a snapshot only while it plays,
// and a new address stopping the old stream at once.
TEST_F(PlayerRtspTest, TheMiniPlayerInterfaceSaysWhenItPlaysAndSnapshotsOnlyThen) {
  MiniPlayerAdaptor mini(services_, {"device-1", "main"});
  mini.resize(400, 300);
  mini.show();
  QTemporaryDir folder;
  const QString snapshot = folder.filePath("snapshot.png");
  QSignalSpy playing(&mini, &MiniPlayer::playing_changed);

  mini.play();  // no address yet
  EXPECT_FALSE(mini.player()->has_media_player());
  mini.set_url(server_.url());
  EXPECT_EQ(mini.url(), server_.url());
  EXPECT_FALSE(mini.take_snapshot(snapshot));
  mini.play();
  ASSERT_TRUE(wait_until([&] { return mini.is_playing(); }, 15000));
  ASSERT_EQ(playing.size(), 1);
  EXPECT_TRUE(playing.first().at(0).toBool());
  ASSERT_TRUE(wait_until([&] { return mini.take_snapshot(snapshot); }, 5000));
  const QImage picture(snapshot);
  EXPECT_EQ(picture.size(), QSize(640, 360));

  mini.set_url(server_.url() + "-other");
  EXPECT_FALSE(mini.is_playing());
  ASSERT_EQ(playing.size(), 2);
  EXPECT_FALSE(playing.last().at(0).toBool());
  ASSERT_TRUE(wait_until([&] { return !mini.player()->has_media_player(); }, 3000));
  spin(200);
  EXPECT_EQ(playing.size(), 2);
}

}  // namespace
}  // namespace corvexa::playback
