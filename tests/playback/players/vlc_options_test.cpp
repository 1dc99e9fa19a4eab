// The option lists a player gives libVLC: option files replace the built-in
// lists (never extend them), the log options and "--drop-late-frames" are
// appended whatever the files say, and a libVLC without an RTSP client is
// never handed that client's options.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "playback/players/player_constants.h"
#include "playback/players/vlc_options.h"

namespace corvexa::playback {
namespace {

// Gives each test its own empty temporary folder as the option directory, so a file written by one
// test cannot reach another; the folder goes away with the fixture.
class VlcOptionsTest : public ::testing::Test {
protected:
  // WriteOnly truncates, so a second write to the same name replaces the content. The file is
  // closed when the helper returns, before a builder reads it. A failed ASSERT leaves this helper
  // but not the calling test.
  void write(const char* file_name, const QByteArray& content) {
    QFile file(QDir(folder_.path()).filePath(file_name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }
  QString dir() const { return folder_.path(); }
  // The lists are compared whole, so the order of these four entries counts as much as their text.
  QStringList log_options(int verbosity) const {
    return {QStringLiteral("--logfile=%1/logs/vlc.log").arg(dir()), "--file-logging",
            "--logmode=text", QStringLiteral("--log-verbose=%1").arg(verbosity)};
  }

  QTemporaryDir folder_;
};

TEST_F(VlcOptionsTest, WithoutFilesTheBuiltInListsAreUsed) {
  const InstanceOptions file = build_instance_options(dir(), "INFO", "http://h/a.mp4", true);
  EXPECT_EQ(file.options, VLC_OPTIONS_INITIAL + log_options(0));
  EXPECT_FALSE(file.live);

  const InstanceOptions live = build_instance_options(dir(), "INFO", "RTSP://h/main", true);
  EXPECT_EQ(live.options, VLC_OPTIONS_INITIAL + log_options(0) + VLC_OPTIONS_LIVE +
                              QStringList{"--drop-late-frames"});
  EXPECT_TRUE(live.live);
}

TEST_F(VlcOptionsTest, AnInitialFileReplacesTheListAndTheLogOptionsStillFollow) {
  // A CRLF ending, a blank line and outer spaces: two trimmed entries must come out. ERROR maps to
  // verbosity 1, where INFO gives 0.
  write("config_vlc.txt", "--no-audio\r\n\n  --verbose-objects=+all  \n");
  const InstanceOptions options = build_instance_options(dir(), "ERROR", "file.mp4", true);
  EXPECT_EQ(options.options,
            QStringList({"--no-audio", "--verbose-objects=+all"}) + log_options(1));
}

TEST_F(VlcOptionsTest, ALiveFileReplacesTheLiveListAndDropLateFramesIsStillAppended) {
  write("config_vlc_live.txt", "--network-caching=300\n");
  const InstanceOptions options = build_instance_options(dir(), "INFO", "rtsp://h/main", true);
  // The live file's entries and the late-frame option come last, so the final two entries are
  // enough to show both.
  const QStringList tail = options.options.mid(options.options.size() - 2);
  EXPECT_EQ(tail, QStringList({"--network-caching=300", "--drop-late-frames"}));
  for (const QString& builtin : VLC_OPTIONS_LIVE) {
    EXPECT_FALSE(options.options.contains(builtin)) << builtin.toStdString();
  }
}

TEST_F(VlcOptionsTest, AnEmptyFileLeavesTheListEmpty) {
  write("config_vlc.txt", "");
  // An empty file is not the same as a missing one: it yields an empty list, while a missing file
  // brings in the built-in one.
  write("config_vlc_live.txt", "");
  const InstanceOptions options = build_instance_options(dir(), "INFO", "rtsp://h/main", true);
  EXPECT_EQ(options.options, log_options(0) + QStringList{"--drop-late-frames"});
}

TEST_F(VlcOptionsTest, DebugAddsVvvAndUnknownLevelsAreQuiet) {
  // Skipping as many entries as the built-in list holds leaves the log options and what DEBUG adds
  // after them.
  EXPECT_EQ(
      build_instance_options(dir(), "DEBUG", "a.mp4", true).options.mid(VLC_OPTIONS_INITIAL.size()),
      log_options(3) + QStringList{"-vvv"});
  // Lower-case "info" gives -1 too: level names are matched by case, unlike the URL scheme.
  for (const char* level : {"WARNING", "CRITICAL", "", "info"})
    EXPECT_EQ(vlc_log_verbosity(level), -1) << level;
}

TEST_F(VlcOptionsTest, WithoutAnRtspClientItsOptionsAreLeftOutFromEveryList) {
  write("config_vlc.txt", "--quiet\n--rtsp-user=x\n");
  // The negated form has to go as well, so looking for a leading "--rtsp" alone would not be
  // enough.
  write("config_vlc_live.txt", "--rtsp-tcp\n--network-caching=800\n--no-rtsp-mcast\n");
  const InstanceOptions options = build_instance_options(dir(), "INFO", "rtsp://h/main", false);
  EXPECT_EQ(options.options, QStringList{"--quiet"} + log_options(0) +
                                 QStringList({"--network-caching=800", "--drop-late-frames"}));
  EXPECT_TRUE(options.live);
}

TEST_F(VlcOptionsTest, MediaOptionsComeFromTheFileAndHardwareDecodingCanBeSwitchedOff) {
  // With no file the built-in list applies; the empty result here and MEDIA_OPTIONS in the
  // re-reading test agree because that list is empty.
  EXPECT_EQ(build_media_options(dir(), false), QStringList());
  EXPECT_EQ(build_media_options(dir(), true), QStringList{":avcodec-hw=none"});
  write("config_vlc_media.txt", ":no-audio\n:sout-keep\n");
  EXPECT_EQ(build_media_options(dir(), true),
            QStringList({":no-audio", ":sout-keep", ":avcodec-hw=none"}));
}

TEST_F(VlcOptionsTest, TheFilesAreReadAgainEachTime) {
  write("config_vlc_media.txt", ":a\n");
  EXPECT_EQ(build_media_options(dir(), false), QStringList{":a"});
  write("config_vlc_media.txt", ":b\n");
  EXPECT_EQ(build_media_options(dir(), false), QStringList{":b"});
  // Removing the file must bring the built-in list back, which a remembered earlier read would
  // prevent.
  QFile::remove(QDir(dir()).filePath("config_vlc_media.txt"));
  EXPECT_EQ(build_media_options(dir(), false), MEDIA_OPTIONS);
}

TEST_F(VlcOptionsTest, AnUnreadableFileIsAnErrorNamingIt) {
  // A folder in the file's place cannot be read as a file, also as root.
  ASSERT_TRUE(QDir(dir()).mkdir("config_vlc.txt"));
  try {
    // The call has to throw; if it returns, FAIL ends the test with a message.
    build_instance_options(dir(), "INFO", "a.mp4", true);
    FAIL() << "no error";
  } catch (const OptionFileError& error) {
    EXPECT_EQ(error.path(), QDir(dir()).filePath("config_vlc.txt"));
  }
}

TEST(RtspUrlTest, OnlyAddressesBeginningWithRtspInAnyCaseAreLive) {
  EXPECT_TRUE(is_rtsp_url("rtsp://localhost:8554/main"));
  EXPECT_TRUE(is_rtsp_url("RtSp://x"));
  // The scheme must stand at the very start: "rtsp" later in the path or after a leading space
  // does not count.
  EXPECT_FALSE(is_rtsp_url("http://h/rtsp.mp4"));
  EXPECT_FALSE(is_rtsp_url(" rtsp://x"));
  EXPECT_FALSE(is_rtsp_url("/videos/rtsp.mp4"));
}

}  // namespace
}  // namespace corvexa::playback
