// PlayerMini on the offscreen platform: the file variant plays its one-item
// list only when asked and loops it; the stream variant starts and stops
// with its play button, doing nothing without a tunnel or an address;
// snapshots need a device name given at the open.

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "core/settings.h"
#include "playback/players/full_screen_player.h"
#include "playback/players/player_mini.h"
#include "playback/players/video_surface.h"
#include "players_fixture.h"

namespace corvexa::playback {
namespace {

using test::spin;
using test::wait_until;

// Drives PlayerMini through its buttons, keys and list methods and watches the results through
// signal spies, widget properties and the count of pictures shown. The fixture writes a one-second
// clip into a temporary folder before each test, and make_mini builds a visible player of either
// variant. Playback changes state asynchronously, so the tests wait for a signal or a condition
// with a time limit before they check what follows from it.
class PlayerMiniTest : public ::testing::Test {
protected:
  void SetUp() override {
    video_ = QDir(folder_.path()).filePath("clip.mp4");
    ASSERT_TRUE(test::make_test_video(video_, {320, 180}, 1));
  }

  std::unique_ptr<PlayerMini> make_mini(bool rtsp_player) {
    auto mini = std::make_unique<PlayerMini>(services_, "device-1", "stream1", rtsp_player);
    // The unique_ptr owns the widget. If closing also deleted it, the pointer would delete it a
    // second time.
    mini->setAttribute(Qt::WA_DeleteOnClose, false);
    mini->resize(400, 300);
    mini->show();
    return mini;
  }

  QTemporaryDir folder_;
  QString video_;
  shell::AppServices services_;
};

TEST_F(PlayerMiniTest, TheFileVariantPlaysItsListOnlyWhenAskedAndLoopsIt) {
  auto mini = make_mini(false);
  EXPECT_TRUE(mini->findChild<QPushButton*>("play")->property("isPaused").toBool());
  QSignalSpy codes(mini.get(), &PlayerMini::state_changed_code);
  QSignalSpy texts(mini.get(), &PlayerMini::state_changed);
  mini->open_media(video_, "cam-1");
  // Half a second of running events gives an unwanted start time to show itself before the spy is
  // checked for silence.
  spin(500);
  EXPECT_TRUE(codes.isEmpty());
  EXPECT_FALSE(mini->media_list_is_playing());

  mini->media_list_loop(true);
  mini->media_list_play();
  ASSERT_TRUE(wait_until([&] { return codes.contains(QVariantList{STATE_PLAYING}); }, 8000));
  EXPECT_FALSE(mini->findChild<QPushButton*>("play")->property("isPaused").toBool());
  // The clip lasts one second; looping it keeps it playing past its end.
  spin(2500);
  EXPECT_TRUE(mini->media_list_is_playing());
  EXPECT_GT(mini->video_surface()->memory_sink().frames_shown(), 30);

  mini->media_list_pause();
  // A pause takes effect some time after the call, so the state is polled. The same holds for the
  // release after stop below.
  ASSERT_TRUE(wait_until([&] { return !mini->media_list_is_playing(); }, 5000));
  mini->stop();
  ASSERT_TRUE(wait_until([&] { return !mini->has_media_player(); }, 3000));
  EXPECT_TRUE(mini->findChild<QPushButton*>("play")->property("isPaused").toBool());
  EXPECT_FALSE(mini->media_list_is_playing());
}

TEST_F(PlayerMiniTest, WithoutLoopingTheListEnds) {
  auto mini = make_mini(false);
  QSignalSpy texts(mini.get(), &PlayerMini::state_changed);
  mini->open_media(video_, "cam-1");
  mini->media_list_play();
  // Looping was not switched on here, so the one-second clip runs out well within the limit.
  ASSERT_TRUE(wait_until([&] { return texts.contains(QVariantList{"End of segment"}); }, 10000));
  EXPECT_FALSE(mini->media_list_is_playing());
}

TEST_F(PlayerMiniTest, ThePlayButtonOfTheFileVariantStartsAPreparedList) {
  auto mini = make_mini(false);
  QSignalSpy codes(mini.get(), &PlayerMini::state_changed_code);
  mini->open_media(video_, "cam-1");
  mini->findChild<QPushButton*>("play")->click();
  ASSERT_TRUE(wait_until([&] { return codes.contains(QVariantList{STATE_PLAYING}); }, 8000));
  // The first click started the waiting list; now that it plays, the same button pauses it and
  // keeps the media player.
  mini->findChild<QPushButton*>("play")->click();
  ASSERT_TRUE(wait_until([&] { return codes.last().at(0).toInt() == STATE_PAUSED; }, 5000));
  EXPECT_TRUE(mini->is_paused());
}

TEST_F(PlayerMiniTest, TheStreamVariantStartsAndStopsWithItsButton) {
  auto mini = make_mini(true);
  QPushButton* play = mini->findChild<QPushButton*>("play");
  play->click();  // no tunnel, no address
  EXPECT_FALSE(mini->has_media_player());
  EXPECT_TRUE(mini->tunnel_url().isEmpty());

  // A local file path stands in as the address, so this test needs no server.
  mini->rtsp_url = video_;
  QSignalSpy codes(mini.get(), &PlayerMini::state_changed_code);
  play->click();
  ASSERT_TRUE(wait_until([&] { return codes.contains(QVariantList{STATE_PLAYING}); }, 8000));
  EXPECT_EQ(mini->state_label()->text(), "Playing ...");
  // In the stream variant a second click does not pause: it stops, and the media player is
  // released.
  play->click();
  ASSERT_TRUE(wait_until([&] { return !mini->has_media_player(); }, 3000));
}

TEST_F(PlayerMiniTest, SnapshotsNeedADeviceNameFromTheOpen) {
  auto mini = make_mini(false);
  // Looping keeps pictures coming from the short clip for as long as the test waits and clicks.
  mini->media_list_loop(true);
  mini->open_media(video_);
  mini->media_list_play();
  ASSERT_TRUE(
      wait_until([&] { return mini->video_surface()->memory_sink().frames_shown() > 3; }, 8000));
  mini->findChild<QPushButton*>("image_tool")->click();
  spin(300);
  // The whole images directory is checked, so a file left there before this test would fail it as
  // well.
  EXPECT_TRUE(QDir(get_images_dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

  mini->open_media(video_, "cam-9");
  mini->media_list_play();
  // The first opening has already shown pictures, so the wait counts from here: with 40 shown, it
  // ends at 44.
  const qint64 shown = mini->video_surface()->memory_sink().frames_shown();
  ASSERT_TRUE(wait_until(
      [&] { return mini->video_surface()->memory_sink().frames_shown() > shown + 3; }, 8000));
  mini->findChild<QPushButton*>("image_tool")->click();
  const QDir folder(QDir(get_images_dir()).filePath("cam-9"));
  // Exactly one file also shows that the click without a device name left nothing for this folder.
  EXPECT_TRUE(wait_until([&] { return folder.entryList(QDir::Files).size() == 1; }, 3000));
}

TEST_F(PlayerMiniTest, EscapeLeavesFullScreenAndTheWindowHasNoIcon) {
  auto mini = make_mini(false);
  mini->open_media(video_, "cam-1");
  mini->enter_full_screen();
  ASSERT_TRUE(mini->is_full_screen());
  EXPECT_TRUE(mini->full_screen_window()->windowIcon().isNull());
  // The key goes to the mini player itself, not to the full-screen window, and still ends full
  // screen before keyClick returns.
  QTest::keyClick(mini.get(), Qt::Key_Escape);
  EXPECT_FALSE(mini->is_full_screen());
  EXPECT_EQ(mini->video_surface()->parentWidget(), mini.get());
}

}  // namespace
}  // namespace corvexa::playback
