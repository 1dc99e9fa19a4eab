// Finding libVLC's live555 module: below any of its module folders, absent
// when the folders exist without it, unknown when no folder exists at all;
// and the answer for this machine's libVLC agrees with what libVLC accepts.

#include <gtest/gtest.h>
#include <vlc/vlc.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "playback/players/rtsp_capability.h"
#include "playback/vlc_modules.h"

namespace corvexa::playback {
namespace {

void touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(RtspCapabilityTest, TheModuleIsFoundBelowAnyFolder) {
  QTemporaryDir root;
  const QString empty = root.filePath("empty");
  const QString plugins = root.filePath("plugins");
  QDir().mkpath(empty);
  touch(plugins + "/access/libhttp_plugin.so");
  EXPECT_EQ(live555_module_in({empty, plugins}), false);
  touch(plugins + "/demux/liblive555_plugin.so");
  QString found;
  EXPECT_EQ(live555_module_in({root.filePath("missing"), empty, plugins}, &found), true);
  EXPECT_EQ(found, plugins + "/demux/liblive555_plugin.so");
  EXPECT_EQ(live555_module_in({root.filePath("missing")}), std::nullopt);
  EXPECT_EQ(live555_module_in({}), std::nullopt);
}

TEST(RtspCapabilityTest, TheAnswerMatchesWhatThisLibvlcAccepts) {
  // libVLC refuses an option that no module declares; "--rtsp-tcp" is the
  // live555 module's.
  const char* arguments[] = {"--quiet", "--rtsp-tcp"};
  libvlc_instance_t* instance = libvlc_new(2, arguments);
  const bool accepted = instance != nullptr;
  if (instance) libvlc_release(instance);
  EXPECT_EQ(libvlc_plays_rtsp(), accepted);
  // What the console logs at start-up, without loading libVLC, agrees.
  EXPECT_EQ(rtsp_module_present(), accepted);
  EXPECT_FALSE(libvlc_plugin_folders(built_libvlc_folder()).isEmpty());
}

}  // namespace
}  // namespace corvexa::playback
