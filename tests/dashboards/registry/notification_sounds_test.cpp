// The notification sounds: the files delivered in app/ are short, clean
// 16-bit mono WAVs that players can open, listed by name with absolute paths;
// an unknown name falls back to the default sound.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include "dashboards/registry/notification_sounds.h"
#include "support/temp_home.h"

namespace corvexa::dashboards {
namespace {

struct WavFormat {
  quint16 channels = 0;
  quint32 rate = 0;
  quint16 bits = 0;
  quint32 data_bytes = 0;
  qint16 first_sample = 1;
  qint16 last_sample = 1;
};

// The canonical 44-byte header our script writes, then the samples.
WavFormat read_wav(const QString& path) {
  const QByteArray bytes = test::read_file(path);
  WavFormat format;
  if (bytes.size() < 46 || !bytes.startsWith("RIFF") || bytes.mid(8, 8) != "WAVEfmt " ||
      bytes.mid(36, 4) != "data")
    return format;
  const auto* raw = reinterpret_cast<const uchar*>(bytes.constData());
  format.channels = qFromLittleEndian<quint16>(raw + 22);
  format.rate = qFromLittleEndian<quint32>(raw + 24);
  format.bits = qFromLittleEndian<quint16>(raw + 34);
  format.data_bytes = qFromLittleEndian<quint32>(raw + 40);
  if (44 + qsizetype(format.data_bytes) > bytes.size() || format.data_bytes < 2) return format;
  format.first_sample = qFromLittleEndian<qint16>(raw + 44);
  format.last_sample = qFromLittleEndian<qint16>(raw + 44 + format.data_bytes - 2);
  return format;
}

// Tests run in the build folder, where app/ is the checkout's.
TEST(NotificationSounds, DeliveredSoundsAreShortCleanMonoWavsByName) {
  const QMap<QString, QString> sounds = notification_sounds();
  EXPECT_EQ(sounds.keys(),
            (QStringList{"alarm", "call-to-attention", "double-beep", "soft-chime"}));
  for (auto it = sounds.begin(); it != sounds.end(); ++it) {
    SCOPED_TRACE(it.key().toStdString());
    EXPECT_TRUE(QFileInfo(it.value()).isAbsolute());
    EXPECT_EQ(QFileInfo(it.value()).fileName(), it.key() + ".wav");
    const WavFormat format = read_wav(it.value());
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.rate, 44100u);
    EXPECT_EQ(format.bits, 16);
    EXPECT_GT(format.data_bytes, 44100u * 2 / 10);
    EXPECT_LT(format.data_bytes, 44100u * 2);  // under one second
    // Faded in and out: no click at either end.
    EXPECT_EQ(format.first_sample, 0);
    EXPECT_EQ(format.last_sample, 0);
  }
}

TEST(NotificationSounds, UnknownNamesFallBackToTheDefault) {
  const QString fallback = sound_path(DEFAULT_NOTIFICATION_SOUND);
  EXPECT_TRUE(fallback.endsWith("/app/sounds/notifications/call-to-attention.wav"));
  EXPECT_EQ(sound_path("no-such-sound"), fallback);
  EXPECT_EQ(sound_path(""), fallback);
  EXPECT_TRUE(sound_path("alarm").endsWith("/alarm.wav"));
}

TEST(NotificationSounds, AnInstallationWithoutSoundsGivesNoPath) {
  QTemporaryDir elsewhere;
  ASSERT_TRUE(elsewhere.isValid());
  const QString previous = QDir::currentPath();
  QDir::setCurrent(elsewhere.path());
  ASSERT_TRUE(test::write_file("app/sounds/notifications/bell.wav", "x"));
  const QMap<QString, QString> sounds = notification_sounds();
  const QString unknown = sound_path("chime");
  QDir::setCurrent(previous);

  EXPECT_EQ(sounds.keys(), QStringList{"bell"});
  EXPECT_EQ(QFileInfo(sounds.value("bell")).canonicalFilePath(),
            QFileInfo(elsewhere.path() + "/app/sounds/notifications/bell.wav").canonicalFilePath());
  EXPECT_TRUE(QFileInfo(sounds.value("bell")).isAbsolute());
  EXPECT_TRUE(unknown.isEmpty());
}

}  // namespace
}  // namespace corvexa::dashboards
