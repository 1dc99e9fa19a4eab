// The video windows come from a library the console loads when the first one
// opens: the console itself links no libVLC or FFmpeg, every name the library
// takes from the console is there, and the registered openers make the live
// and archive windows through it (or say why they cannot).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QTemporaryDir>

#include "live_window/live_window_fixture.h"
#include "playback/archive_window/archive_stream_filtered.h"
#include "playback/live_window/live_stream_filtered.h"
#include "playback/mini_player.h"
#include "playback/video_windows.h"
#include "shell/main_area.h"
#include "shell/window_openers.h"
#include "support/command_output.h"
#include "support/log_capture.h"
#include "support/test_shell_window.h"

namespace corvexa::playback::test {
namespace {

using corvexa::test::command_output_lines;

const QStringList DECODER_LIBRARIES{"libvlc.so", "libavcodec.so", "libavformat.so"};

QStringList linked(const char* binary) {
  return command_output_lines(QStringLiteral("ldd '%1' | awk '{print $1}'").arg(binary));
}

TEST(VideoLibraryBuild, OnlyTheLibraryLinksTheDecoders) {
  const QStringList console = linked(CORVEXA_TEST_CONSOLE);
  const QStringList library = linked(CORVEXA_TEST_VIDEO_LIBRARY);
  ASSERT_FALSE(console.isEmpty());
  for (const QString& decoder : DECODER_LIBRARIES) {
    EXPECT_TRUE(console.filter(decoder).isEmpty()) << decoder.toStdString();
    EXPECT_FALSE(library.filter(decoder).isEmpty()) << decoder.toStdString();
  }
}

// The library binds our own names to the executable's copies when it is
// loaded; a name the executable lacks (nothing in it used that file) would
// make every video window fail to open.
TEST(VideoLibraryBuild, EveryNameTheLibraryTakesFromTheConsoleIsExported) {
  const QStringList missing =
      corvexa::test::names_the_executable_lacks(CORVEXA_TEST_VIDEO_LIBRARY, CORVEXA_TEST_CONSOLE);
  EXPECT_TRUE(missing.isEmpty()) << missing.join('\n').toStdString();
}

class VideoLibraryTest : public ::testing::Test {
protected:
  void SetUp() override {
    register_video_window_classes();
    shell_.set_main_area(area_);
    shell_.setCentralWidget(area_);
    shell_.show();
  }
  void TearDown() override {
    video_library().set_file(CORVEXA_TEST_VIDEO_LIBRARY);
    area_->close_all_widgets();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  QStringList messages() const {
    QStringList texts;
    for (QMessageBox* box : shell_.findChildren<QMessageBox*>()) texts << box->text();
    return texts;
  }

  corvexa::test::TestShellWindow shell_;
  shell::MainArea* area_ = new shell::MainArea(&shell_);
};

TEST_F(VideoLibraryTest, AMissingLibraryIsSaidAndOnceItIsThereBothWindowsOpenThroughIt) {
  QTemporaryDir folder;
  const QString missing = folder.filePath("libcorvexa-video.so");
  video_library().set_file(missing);
  corvexa::test::LogCapture log;

  shell::open_live_window(pipeline_record());
  EXPECT_TRUE(area_->get_all_widgets().isEmpty());
  ASSERT_EQ(messages().size(), 1);
  EXPECT_EQ(
      messages().first(),
      QStringLiteral("The video window cannot be opened: its library %1 is missing").arg(missing));
  const QStringList logged = log.messages("app.playback.library", QtWarningMsg);
  ASSERT_EQ(logged.size(), 1);
  EXPECT_TRUE(logged.first().startsWith("Video windows unavailable: "))
      << logged.first().toStdString();

  video_library().set_file(CORVEXA_TEST_VIDEO_LIBRARY);
  shell::open_live_window(pipeline_record());
  QJsonObject recorded = pipeline_record();
  recorded["type"] = "stream";
  shell::open_archive_window(recorded);
  const QList<shell::MainAreaWindow*> windows = area_->get_all_widgets();
  ASSERT_EQ(windows.size(), 2);
  EXPECT_NE(qobject_cast<LiveStreamFiltered*>(windows.value(0)), nullptr);
  EXPECT_NE(qobject_cast<ArchiveStreamFiltered*>(windows.value(1)), nullptr);
}

TEST_F(VideoLibraryTest, MiniPlayersComeFromTheLibraryOrSayWhyNot) {
  QTemporaryDir folder;
  const QString missing = folder.filePath("libcorvexa-video.so");
  video_library().set_file(missing);
  QString error;
  EXPECT_EQ(make_mini_player({}, {"device-1", "main"}, nullptr, &error), nullptr);
  EXPECT_EQ(error, QStringLiteral("its library %1 is missing").arg(missing));

  video_library().set_file(CORVEXA_TEST_VIDEO_LIBRARY);
  std::unique_ptr<MiniPlayer> player(make_mini_player({}, {"device-1", "main"}, nullptr, &error));
  ASSERT_NE(player, nullptr) << error.toStdString();
  player->set_url("rtsp://127.0.0.1:9/none");
  EXPECT_EQ(player->url(), "rtsp://127.0.0.1:9/none");
  EXPECT_FALSE(player->is_playing());
}

}  // namespace
}  // namespace corvexa::playback::test
