// The players' native video window on a private Xvfb display: libVLC draws
// into the window embedded with createWindowContainer (what is on the screen
// is the picture, not black), also full screen and for RTSP through the
// bridge; snapshots come from that output; mouse and keys on the native
// window reach the player.

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "playback/players/full_screen_player.h"
#include "playback/players/player.h"
#include "playback/players/video_surface.h"
#include "playback/players/video_window.h"
#include "players_fixture.h"

namespace corvexa::playback {
namespace {

using test::spin;
using test::wait_until;

qint64 displayed(const QSignalSpy& stats) {
  return stats.isEmpty() ? 0 : stats.last().at(0).value<MediaStats>().value("displayed_pictures");
}

// Share of the widget's on-screen pixels that are clearly not black.
double lit_share(QWidget* widget) {
  // libVLC draws into a native window, which the widget's own grab() would not contain. The root
  // window is grabbed instead, and that needs screen coordinates.
  const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
  const QImage shot = QGuiApplication::primaryScreen()
                          ->grabWindow(0, origin.x(), origin.y(), widget->width(), widget->height())
                          .toImage();
  if (shot.isNull()) return 0.0;
  qint64 lit = 0;
  // Every fourth pixel in both directions is enough, about one in sixteen. A grey value above 40
  // of 255 counts as lit, so near-black noise does not.
  for (int y = 0; y < shot.height(); y += 4)
    for (int x = 0; x < shot.width(); x += 4) lit += qGray(shot.pixel(x, y)) > 40 ? 1 : 0;
  // The divisor rounds the sample count up, so it cannot be zero. A fully lit row of 700 pixels
  // gives 175 samples over 176, which is why a full picture can come out slightly below 1.
  return static_cast<double>(lit) / ((shot.width() / 4 + 1) * (shot.height() / 4 + 1));
}

class PlayerWindowTest : public ::testing::Test {
protected:
  // Leaves each test with an exposed, empty player and a 20 s clip of 640x360. The checks for the
  // xcb platform and for the native window mode come as assertions because the pictures and input
  // events below mean nothing on another output path.
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    video_ = QDir(folder_.path()).filePath("testsrc.mp4");
    ASSERT_TRUE(test::make_test_video(video_, {640, 360}, 20));
    PlayerConfig config;
    config.window_name = "cam-1 stream1 - archive";
    player_ = std::make_unique<Player>(services_, config);
    // player_ is owned by the unique_ptr; deletion on close would free it a second time.
    player_->setAttribute(Qt::WA_DeleteOnClose, false);
    player_->setGeometry(50, 50, 700, 520);
    player_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(player_.get()));
    ASSERT_EQ(player_->video_surface()->mode(), VideoSurface::Mode::NATIVE_WINDOW);
  }

  QTemporaryDir folder_;
  QString video_;
  shell::AppServices services_;
  std::unique_ptr<Player> player_;
};

TEST_F(PlayerWindowTest, ThePictureIsOnTheScreenInTheWindowAndFullScreen) {
  QSignalSpy stats(player_.get(), &Player::media_stats_signal);
  // The dark surface before opening is the baseline: without it, the later bright share could come
  // from the widget's background instead of the video.
  EXPECT_LT(lit_share(player_->video_surface()), 0.05);
  player_->open_media(video_);
  // The clip has 25 pictures a second, so this is about one second of playback.
  ASSERT_TRUE(wait_until([&] { return displayed(stats) >= 25; }, 10000));
  EXPECT_GT(lit_share(player_->video_surface()), 0.5);

  player_->enter_full_screen();
  FullScreenPlayer* window = player_->full_screen_window();
  ASSERT_TRUE(window);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  // The whole screen, with no window manager to make it so.
  EXPECT_EQ(window->geometry(), window->screen()->geometry());
  // The count is taken after the switch, so the 25 further pictures are shown while the window is
  // full screen and the grab cannot rest on earlier ones.
  const qint64 before = displayed(stats);
  ASSERT_TRUE(wait_until([&] { return displayed(stats) >= before + 25; }, 10000));
  EXPECT_GT(lit_share(window), 0.3);  // the picture keeps its aspect: bars above and below

  // The key goes to the native video window, not to the full screen window, and must have left
  // full screen by the time keyClick returns, as the next line does not wait.
  QTest::keyClick(player_->video_surface()->video_window(), Qt::Key_Escape);
  ASSERT_FALSE(player_->is_full_screen());
  const qint64 back = displayed(stats);
  ASSERT_TRUE(wait_until([&] { return displayed(stats) >= back + 25; }, 10000));
  // The picture counter says nothing about the layout on screen, so events get another 200 ms
  // before the grab.
  spin(200);
  EXPECT_GT(lit_share(player_->video_surface()), 0.5);
}

TEST_F(PlayerWindowTest, ALiveStreamThroughTheBridgeIsDrawnToo) {
  // This local is destroyed before the fixture's player, so the stream ends while the player still
  // has it open.
  test::LocalRtspServer server;
  ASSERT_TRUE(server.ok()) << server.error().toStdString();
  QSignalSpy stats(player_.get(), &Player::media_stats_signal);
  player_->open_media(server.url());
  ASSERT_TRUE(wait_until([&] { return displayed(stats) >= 50; }, 15000));
  EXPECT_GT(lit_share(player_->video_surface()), 0.5);
}

TEST_F(PlayerWindowTest, SnapshotsComeFromTheWindowedOutput) {
  QSignalSpy stats(player_.get(), &Player::media_stats_signal);
  player_->open_media(video_);
  ASSERT_TRUE(wait_until([&] { return displayed(stats) >= 5; }, 10000));
  const QString file = QDir(folder_.path()).filePath("shot.png");
  ASSERT_TRUE(player_->take_snapshot(file));
  // The snapshot has the size of the source, not of the 700x520 player. An unreadable file gives
  // an empty size and fails here as well.
  EXPECT_EQ(QImage(file).size(), QSize(640, 360));
}

TEST_F(PlayerWindowTest, KeysAndDragsOnTheNativeWindowReachThePlayer) {
  QSignalSpy stats(player_.get(), &Player::media_stats_signal);
  player_->open_media(video_);
  ASSERT_TRUE(wait_until([&] { return displayed(stats) >= 5; }, 10000));
  VideoWindow* window = player_->video_surface()->video_window();
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(100, 100));
  // Panning needs a picture larger than the surface; at fit the whole picture is visible and the
  // offset would stay at zero.
  player_->set_zoom(4.0);
  EXPECT_EQ(player_->findChild<QToolButton*>("zoom")->text(), "4.0x");
  // One step out multiplies by 0.9: 4.0 becomes 3.6.
  QTest::keyClick(window, Qt::Key_Minus);
  EXPECT_DOUBLE_EQ(*player_->zoom_value(), 3.6);
  QTest::keyClick(window, Qt::Key_Down);
  EXPECT_EQ(player_->pan_offset(), QPoint(0, 25));

  // Dragging left by 11 moves pans right by 16 source pixels.
  QTest::mousePress(window, Qt::LeftButton, {}, QPoint(300, 200));
  // The moves are counted, not measured: 11 moves of 1.5 source pixels make 16.5, cut to 16,
  // although the pointer travels 55 pixels. Fewer than 11 would not pan.
  for (int i = 1; i <= 11; ++i) QTest::mouseMove(window, QPoint(300 - i * 5, 200));
  QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(245, 200));
  // The drag adds to the offset left by the Down key, so y is still 25.
  EXPECT_EQ(player_->pan_offset(), QPoint(16, 25));

  QTest::mouseDClick(window, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_TRUE(player_->is_full_screen());
}

}  // namespace
}  // namespace corvexa::playback
