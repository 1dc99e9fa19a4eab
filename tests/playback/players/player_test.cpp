// Player on the offscreen platform, libVLC's pictures in memory: a file
// plays with states, times, statistics and media information; the first
// positive time fixes the playback start once per open; RTSP hides the seek
// controls; zoom and panning drive libVLC; full screen, stop and a new
// instance; snapshots; the "Archive" menu.

#include <gtest/gtest.h>
#include <vlc/vlc.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "core/settings.h"
#include "playback/players/full_screen_player.h"
#include "playback/players/player.h"
#include "playback/players/video_surface.h"
#include "players_fixture.h"
#include "shell/main_area.h"
#include "shell/main_area_window.h"
#include "shell/window_openers.h"
#include "support/free_port.h"
#include "support/log_capture.h"
#include "support/test_shell_window.h"
#include "widgets/indicator_progress_bar.h"

namespace corvexa::playback {
namespace {

using test::spin;
using test::wait_until;

// Opens generated clips and local addresses in a Player and checks what it reports and shows:
// signals, labels, controls, zoom, full screen, snapshots and the archive menu. The fixture writes
// a four-second 640x360 clip and hands the player a busy indicator, and make_player returns a
// visible player owned by the test. libVLC works on its own threads, so a test connects its spies
// before open_media, then waits for a signal or a number of shown pictures before it checks
// further. Two helper classes serve a file late over HTTP and count archive windows.
class PlayerTest : public ::testing::Test {
protected:
  void SetUp() override {
    video_ = QDir(folder_.path()).filePath("testsrc.mp4");
    // The zoom, panning and snapshot tests calculate with this size, so changing it changes their
    // expected numbers.
    ASSERT_TRUE(test::make_test_video(video_, {640, 360}, 4));
    services_.busy_bar = &busy_bar_;
  }

  std::unique_ptr<Player> make_player(PlayerConfig config = {}) {
    auto player = std::make_unique<Player>(services_, std::move(config));
    // Ownership stays with the unique_ptr; a close that deleted the widget would leave it with a
    // dangling pointer.
    player->setAttribute(Qt::WA_DeleteOnClose, false);
    player->resize(640, 480);
    player->show();
    return player;
  }

  // Waits for libVLC to have shown `pictures` pictures.
  static bool shown(Player& player, int pictures, int timeout_ms = 8000) {
    // The count runs on for the surface, so a caller that wants new pictures adds its number to
    // the current count.
    return wait_until(
        [&] { return player.video_surface()->memory_sink().frames_shown() >= pictures; },
        timeout_ms);
  }

  QTemporaryDir folder_;
  QString video_;
  IndicatorProgressBar busy_bar_;
  shell::AppServices services_;
};

TEST_F(PlayerTest, AFilePlaysWithStatesTimesStatisticsAndMediaInformation) {
  auto player = make_player();
  // The picture counts and frames used throughout these tests come from the memory sink, so the
  // surface has to be in this mode.
  ASSERT_EQ(player->video_surface()->mode(), VideoSurface::Mode::MEMORY);
  QSignalSpy texts(player.get(), &Player::state_changed);
  QSignalSpy codes(player.get(), &Player::state_changed_code);
  QSignalSpy times(player.get(), &Player::pos_changed);
  QSignalSpy stats(player.get(), &Player::media_stats_signal);
  QSignalSpy infos(player.get(), &Player::media_info_signal);
  player->open_media(video_);

  // Two statistics signals are awaited so that the last one describes playback already under way,
  // with counters above zero.
  ASSERT_TRUE(wait_until([&] { return !infos.isEmpty() && stats.size() >= 2; }, 8000));
  ASSERT_FALSE(codes.isEmpty());
  EXPECT_EQ(codes.first().at(0).toInt(), STATE_OPENING);
  EXPECT_EQ(texts.first().at(0).toString(), "Opening ...");
  EXPECT_TRUE(codes.contains(QVariantList{STATE_PLAYING}));
  EXPECT_TRUE(texts.contains(QVariantList{"Playing ..."}));
  // Each reported time has to be positive; a zero sent while opening would fail here.
  for (const QVariantList& time : times) EXPECT_GT(time.at(0).toLongLong(), 0);
  EXPECT_FALSE(times.isEmpty());

  const auto last = stats.last().at(0).value<MediaStats>();
  EXPECT_GT(last.value("displayed_pictures"), 0);
  EXPECT_GT(last.value("decoded_video"), 0);
  EXPECT_GT(last.value("demux_read_bytes"), 0);
  const auto info = infos.first().at(0).value<MediaInfo>();
  EXPECT_EQ(info.media_name, video_);
  EXPECT_TRUE(info.codec.contains("H264")) << info.codec.toStdString();
  EXPECT_TRUE(player->findChildren<QLabel*>().size() >= 3);
  // The size and speed labels are looked up by their text among all child labels, so the test does
  // not depend on where they sit.
  const QStringList label_texts = [&] {
    QStringList all;
    for (QLabel* label : player->findChildren<QLabel*>()) all << label->text();
    return all;
  }();
  EXPECT_TRUE(label_texts.contains("<small>640x360</small>"))
      << label_texts.join('|').toStdString();
  EXPECT_TRUE(label_texts.contains("speed 1.0x"));
  EXPECT_FALSE(player->is_live());
  EXPECT_EQ(player->bridge(), nullptr);
  // The busy indicator showed while opening and is off once playing.
  EXPECT_FALSE(busy_bar_.is_busy());
  EXPECT_EQ(busy_bar_.counter(), 0);
}

// Serves one file over HTTP on loopback, answering each request only after
// `delay_ms`: a media that starts later than the media information is
// first looked for.
class SlowHttpFile : public QObject {
public:
  SlowHttpFile(const QString& path, int delay_ms) {
    QFile file(path);
    // The file is held in memory. If it cannot be opened the body stays empty and the answer has a
    // length of zero.
    if (file.open(QIODevice::ReadOnly)) body_ = file.readAll();
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this, delay_ms] {
      QTcpSocket* socket = server_.nextPendingConnection();
      // The socket is the timer's context, so the delayed answer is dropped if the socket is
      // destroyed first.
      QTimer::singleShot(delay_ms, socket, [this, socket] {
        // The request is never read: whatever path or range is asked for, the answer is the whole
        // file with status 200.
        socket->write("HTTP/1.0 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: " +
                      QByteArray::number(body_.size()) + "\r\n\r\n" + body_);
        // Qt sends the bytes still waiting before it closes the connection, so the body is not cut
        // short.
        socket->disconnectFromHost();
      });
    });
    // No port is given, so the system picks a free one; url() reads it back and is valid once
    // listening has begun.
    server_.listen(QHostAddress::LocalHost);
  }
  QString url() const {
    return QStringLiteral("http://127.0.0.1:%1/slow.mp4").arg(server_.serverPort());
  }

private:
  QTcpServer server_;
  QByteArray body_;
};

TEST_F(PlayerTest, MediaInformationOfAMediaThatStartsLateStillComes) {
  // The answer comes one second after MEDIA_INFO_DELAY_MSEC, so a single look at that moment would
  // find no codec and the player has to look again.
  SlowHttpFile slow(video_, MEDIA_INFO_DELAY_MSEC + 1000);
  auto player = make_player();
  QSignalSpy infos(player.get(), &Player::media_info_signal);
  player->open_media(slow.url());
  ASSERT_TRUE(wait_until([&] { return !infos.isEmpty(); }, 10000));
  EXPECT_TRUE(infos.first().at(0).value<MediaInfo>().codec.contains("H264"));
}

TEST_F(PlayerTest, TheFirstPositiveTimeFixesThePlaybackStartOncePerOpen) {
  auto player = make_player();
  QSignalSpy times(player.get(), &Player::pos_changed);
  EXPECT_FALSE(player->playback_start_time());
  const QDateTime before = QDateTime::currentDateTime();
  player->open_media(video_);
  ASSERT_TRUE(wait_until([&] { return !times.isEmpty(); }, 8000));
  const std::optional<QDateTime> start = player->playback_start_time();
  ASSERT_TRUE(start);
  const qint64 first_time = times.first().at(0).toLongLong();
  // The start lies at least the first reported time in the past, give or take 50 ms: for a first
  // time of 200 ms, at least 150 ms ago.
  EXPECT_GE(start->msecsTo(QDateTime::currentDateTime()), first_time - 50);
  // This is the bound on the other side: with the same 200 ms, the start is at most 250 ms before
  // the moment of opening.
  EXPECT_GE(*start, before.addMSecs(-first_time - 50));
  ASSERT_TRUE(wait_until([&] { return times.size() >= 5; }, 8000));
  // Later times must leave the start alone, otherwise it would drift with each signal.
  EXPECT_EQ(player->playback_start_time(), start);

  // The pause puts a clear distance between the two starts, which the last comparison relies on.
  spin(300);
  player->open_media(video_);
  EXPECT_FALSE(player->playback_start_time());
  // Times of the first playback are dropped, so the wait below ends with one from the second.
  times.clear();
  ASSERT_TRUE(wait_until([&] { return !times.isEmpty(); }, 8000));
  ASSERT_TRUE(player->playback_start_time());
  EXPECT_GT(*player->playback_start_time(), *start);
}

TEST_F(PlayerTest, RtspHidesTheSliderAndSeekControlsAndHttpKeepsThem) {
  const int closed = corvexa::test::free_port();
  auto live = make_player();
  // The checks follow open_media without any wait: the controls are set from the address, before a
  // connection could succeed or fail.
  live->open_media(QStringLiteral("rtsp://127.0.0.1:%1/main").arg(closed));
  EXPECT_TRUE(live->is_live());
  EXPECT_TRUE(live->position_slider()->isHidden());
  EXPECT_TRUE(live->playback_toolbar()->isHidden());

  auto segment = make_player();
  segment->open_media(QStringLiteral("http://127.0.0.1:%1/rec/streams/s/a.mp4").arg(closed));
  EXPECT_FALSE(segment->is_live());
  EXPECT_FALSE(segment->position_slider()->isHidden());
  EXPECT_FALSE(segment->playback_toolbar()->isHidden());
  // The slider has its 1000 steps already, although no length of the media is known yet.
  EXPECT_EQ(segment->position_slider()->maximum(), 1000);
}

TEST_F(PlayerTest, ZoomStartsFromFitAndPanningStaysInsideThePicture) {
  auto player = make_player();
  QToolButton* zoom = player->findChild<QToolButton*>("zoom");
  ASSERT_TRUE(zoom);
  // Before a media is open there is no picture size to fit, so the call leaves both the label and
  // the value as they were.
  player->zoom_in();  // nothing to zoom yet
  EXPECT_EQ(zoom->text(), "fit");
  EXPECT_FALSE(player->zoom_value());

  player->resize(320, 400);  // the surface becomes 320 pixels wide: fit is 0.5
  player->open_media(video_);
  ASSERT_TRUE(shown(*player, 2));
  // The numbers below hold only for a surface 320 pixels wide, so the test ends here if the layout
  // gives another width.
  ASSERT_EQ(player->video_surface()->video_area_size().width(), 320);
  QTest::keyClick(player.get(), Qt::Key_Plus);
  ASSERT_TRUE(player->zoom_value());
  // Fit is 320 / 640 = 0.5, and one step in multiplies it by 1.1 to 0.55. The label rounds that to
  // one decimal, 0.6x.
  EXPECT_DOUBLE_EQ(*player->zoom_value(), 0.5 * 1.1);
  EXPECT_EQ(zoom->text(), "0.6x");

  // At 0.55, 581 of the 640 source columns show: a pan right stops at 59.
  for (int i = 0; i < 4; ++i) QTest::keyClick(player.get(), Qt::Key_Right);
  EXPECT_EQ(player->pan_offset().x(), 59);
  QTest::keyClick(player.get(), Qt::Key_Left);
  // A step is 25 source columns, so 59 becomes 34. Of the three steps that follow, the first gives
  // 9 and the next two are held at 0.
  EXPECT_EQ(player->pan_offset().x(), 34);
  for (int i = 0; i < 3; ++i) QTest::keyClick(player.get(), Qt::Key_Left);
  EXPECT_EQ(player->pan_offset().x(), 0);

  // Going back to fit also clears the panning, since the whole picture shows again.
  QTest::keyClick(player.get(), Qt::Key_Asterisk);
  EXPECT_EQ(zoom->text(), "fit");
  EXPECT_EQ(player->pan_offset(), QPoint(0, 0));
  QMenu* menu = zoom->menu();
  ASSERT_TRUE(menu);
  QStringList entries;
  for (QAction* action : menu->actions()) entries << action->text();
  EXPECT_EQ(entries, QStringList({"Reset Zoom", "0.5x", "0.8x", "1.0x", "1.1x", "1.3x", "1.5x",
                                  "2x", "4x", "6x", "8x"}));
  // Index 8 is the "4x" entry, counting "Reset Zoom" as 0. The button writes the same value with
  // one decimal.
  menu->actions().at(8)->trigger();
  EXPECT_EQ(zoom->text(), "4.0x");
}

TEST_F(PlayerTest, KeysAndTheSpeedButtonsDrivePlayback) {
  auto player = make_player();
  QSignalSpy codes(player.get(), &Player::state_changed_code);
  player->open_media(video_);
  ASSERT_TRUE(wait_until([&] { return codes.contains(QVariantList{STATE_PLAYING}); }, 8000));
  QTest::keyClick(player.get(), Qt::Key_P);
  // The last code is compared, not the whole list, because each state may come up more than once
  // in this test.
  ASSERT_TRUE(wait_until([&] { return codes.last().at(0).toInt() == STATE_PAUSED; }, 5000));
  EXPECT_TRUE(player->findChild<QPushButton*>("play")->property("isPaused").toBool());
  QTest::keyClick(player.get(), Qt::Key_P);
  ASSERT_TRUE(wait_until([&] { return codes.last().at(0).toInt() == STATE_PLAYING; }, 5000));
  EXPECT_FALSE(player->findChild<QPushButton*>("play")->property("isPaused").toBool());

  // Each click halves the rate, from 1.0 to 0.5 to 0.25, and the fast forward click below doubles
  // it to 0.5.
  player->findChild<QPushButton*>("slowmotionvideo")->click();
  player->findChild<QPushButton*>("slowmotionvideo")->click();
  EXPECT_DOUBLE_EQ(player->rate(), 0.25);
  player->findChild<QPushButton*>("fastforward")->click();
  EXPECT_DOUBLE_EQ(player->rate(), 0.5);
  bool labelled = false;
  for (QLabel* label : player->findChildren<QLabel*>()) labelled |= label->text() == "speed 0.5x";
  EXPECT_TRUE(labelled);
}

TEST_F(PlayerTest, AFileThatEndsReportsTheEndOfTheSegment) {
  // A one-second clip of its own brings the end well within the time limit; the fixture's clip
  // lasts four seconds.
  const QString short_video = QDir(folder_.path()).filePath("short.mp4");
  ASSERT_TRUE(test::make_test_video(short_video, {320, 180}, 1));
  auto player = make_player();
  QSignalSpy texts(player.get(), &Player::state_changed);
  player->open_media(short_video);
  ASSERT_TRUE(wait_until([&] { return texts.contains(QVariantList{"End of segment"}); }, 10000));
  EXPECT_FALSE(busy_bar_.is_busy());
}

TEST_F(PlayerTest, StopWhileFullScreenClosesItFirstAndALaterOpenBuildsANewInstance) {
  auto player = make_player();
  // The capture has to exist before the first open, or the first setup message would be missed and
  // the count would start too low.
  corvexa::test::LogCapture log("app.playback.players.debug=true");
  player->open_media(video_);
  ASSERT_TRUE(shown(*player, 2));
  player->enter_full_screen();
  ASSERT_TRUE(player->is_full_screen());
  // The QPointer turns null when the window is deleted, which is how the test sees the deletion
  // further down.
  QPointer<FullScreenPlayer> window = player->full_screen_window();
  EXPECT_EQ(window->centralWidget(), player->video_surface());
  EXPECT_TRUE(window->isFullScreen());
  EXPECT_EQ(window->objectName(), player->window_name());
  // Five more pictures than before show that playback carries on after the surface has moved to
  // the other window.
  EXPECT_TRUE(shown(*player, player->video_surface()->memory_sink().frames_shown() + 5));

  player->stop(0);
  EXPECT_FALSE(player->is_full_screen());  // at once, before the release
  EXPECT_EQ(player->video_surface()->parentWidget(), player.get());
  // Leaving full screen happens inside stop, but the media player is still there on return and
  // goes later, from the event loop.
  EXPECT_TRUE(player->has_media_player());
  ASSERT_TRUE(wait_until([&] { return !player->has_media_player(); }, 2000));
  EXPECT_TRUE(wait_until([&] { return window.isNull(); }, 2000));

  auto instances = [&] {
    int count = 0;
    // Instances are counted by the setup line in the log, so rewording that message breaks this
    // test.
    for (const QString& line : log.messages("app.playback.players"))
      count += line.startsWith("Setting up vlc options") ? 1 : 0;
    return count;
  };
  EXPECT_EQ(instances(), 1);
  // This spy is made after the first playback, so the playing state it waits for can only come
  // from the new instance.
  QSignalSpy codes(player.get(), &Player::state_changed_code);
  player->open_media(video_);
  EXPECT_EQ(instances(), 2);
  EXPECT_TRUE(wait_until([&] { return codes.contains(QVariantList{STATE_PLAYING}); }, 8000));
}

TEST_F(PlayerTest, LeavingFullScreenByKeyPutsTheVideoBack) {
  auto player = make_player();
  player->open_media(video_);
  ASSERT_TRUE(shown(*player, 2));
  for (int key : {Qt::Key_Escape, Qt::Key_F, Qt::Key_F11}) {
    player->enter_full_screen();
    // The window is fetched anew in each pass, since the one from the pass before has been left.
    FullScreenPlayer* window = player->full_screen_window();
    ASSERT_TRUE(window);
    QTest::keyClick(window, static_cast<Qt::Key>(key));
    EXPECT_FALSE(player->is_full_screen()) << key;
    EXPECT_EQ(player->video_surface()->parentWidget(), player.get());
  }
  player->enter_full_screen();
  // Closing the window without a key has to bring the video back too; otherwise the surface would
  // stay with a closed window.
  player->full_screen_window()->close();
  EXPECT_FALSE(player->is_full_screen());
  EXPECT_TRUE(player->video_surface()->isVisible());
}

TEST_F(PlayerTest, SnapshotsAreWrittenAtTheSourceSize) {
  auto player =
      make_player({"Cam", {}, {}, QJsonObject{{"name", "cam-7"}, {"type", "pipeline"}}, {}});
  // With nothing playing there is no picture to write, and the call reports that by returning
  // false.
  EXPECT_FALSE(player->take_snapshot(QDir(folder_.path()).filePath("none.png")));
  player->open_media(video_);
  ASSERT_TRUE(shown(*player, 3));
  const QString file = QDir(folder_.path()).filePath("one.png");
  // The file can be read as soon as the call returns true, so no wait is needed here, unlike for
  // the button below.
  ASSERT_TRUE(player->take_snapshot(file));
  EXPECT_EQ(QImage(file).size(), QSize(640, 360));

  player->findChild<QPushButton*>("image_tool")->click();
  // The subfolder is named after the "name" of the item in the player's configuration.
  const QDir images(QDir(get_images_dir()).filePath("cam-7"));
  ASSERT_TRUE(wait_until([&] { return !images.entryList(QDir::Files).isEmpty(); }, 3000));
  const QString name = images.entryList(QDir::Files).first();
  // The pattern is anchored at both ends, so a prefix such as the camera's name or a second suffix
  // would not match.
  EXPECT_TRUE(
      QRegularExpression(R"(^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d\d\.png$)").match(name).hasMatch())
      << name.toStdString();
  // The player is 640x480, so a picture of 360 lines comes from the source and not from the
  // widget.
  EXPECT_EQ(QImage(images.filePath(name)).size(), QSize(640, 360));
}

// The archive window of the openers, counted.
class ArchiveStreamFiltered : public shell::MainAreaWindow {
  Q_OBJECT
public:
  ArchiveStreamFiltered(const QJsonObject& config, const QString& icon)
      : MainAreaWindow(config, icon) {
    // The base constructor cannot reach this class's get_main_area_widget, as virtual calls there
    // stay in the base, so the build is started here.
    build();
  }
  // Counted in the registered function and never reset, so the expected value of 1 allows for a
  // single test that uses it.
  static int made;

protected:
  QWidget* get_main_area_widget() override { return new QLabel("archive"); }
};
int ArchiveStreamFiltered::made = 0;

TEST_F(PlayerTest, EveryArchiveEntryOpensTheSameArchiveWindow) {
  corvexa::test::TestShellWindow shell_window;
  auto* area = new shell::MainArea(&shell_window);
  shell_window.set_main_area(area);
  shell_window.setCentralWidget(area);
  shell::register_window_class(shell::ARCHIVE_WINDOW_CLASS,
                               [](const shell::AppServices&, const QJsonObject& config,
                                  const QString& icon) -> shell::MainAreaWindow* {
                                 ++ArchiveStreamFiltered::made;
                                 return new ArchiveStreamFiltered(config, icon);
                               });
  const QJsonObject item{
      {"id", "dev-1"}, {"name", "cam-1"}, {"type", "stream"}, {"stream", "stream1"}};
  auto player = make_player({"cam-1 stream1 - live", {}, {}, item, {}});
  auto* archive = player->findChild<QToolButton*>("openarchivebutton");
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->text(), "Archive");
  QStringList entries;
  // Separators are written as "-" so that their place in the menu is checked as well.
  for (QAction* action : archive->menu()->actions())
    entries << (action->isSeparator() ? "-" : action->text());
  EXPECT_EQ(entries, QStringList({"Last 30s", "Last 60s", "Last 5m", "Last 15m", "-", "Last 24h"}));
  for (QAction* action : archive->menu()->actions()) action->trigger();
  // Five entries were triggered but one window was made: the later ones find the window that is
  // already open.
  EXPECT_EQ(ArchiveStreamFiltered::made, 1);
  EXPECT_EQ(area->get_all_widgets().size(), 1);

  // A player without an item in its configuration has nothing to look up in the archive, so it
  // gets no button.
  auto plain = make_player();
  EXPECT_FALSE(plain->findChild<QToolButton*>("openarchivebutton"));
}

}  // namespace
}  // namespace corvexa::playback

#include "player_test.moc"
