/*
 * Gathers independent helpers for paths, identifiers, record hashes and small lookups on disk. The
 * UUID helper is the one with state of its own: a process-wide clock whose lock makes concurrent
 * callers take turns, so that each gets a later timestamp than the one before. The file helpers
 * use relative paths and so depend on the working directory.
 */
#include "core/utilities.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QUuid>
#include <QVector>
#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace corvexa {

QString application_path(const QString& relative) {
  return QDir(APPLICATION_FOLDER).filePath(relative);
}

namespace {

// 100-nanosecond intervals between 1582-10-15 (the UUID epoch) and 1970-01-01.
constexpr quint64 UUID_EPOCH_OFFSET = 0x01B21DD213814000ULL;

struct UuidClock {
  std::mutex lock;
  quint64 last_timestamp = 0;
  quint16 clock_sequence = quint16(QRandomGenerator::system()->generate() & 0x3FFF);
  // A random node with the multicast bit set, as for hosts without a usable
  // hardware address; it never collides with a real one.
  quint64 node = (QRandomGenerator::system()->generate64() & 0xFFFFFFFFFFFFULL) | 0x010000000000ULL;
};

// Built on the first call, so the random sequence and node are drawn once and then stay the same
// for the whole run.
UuidClock& uuid_clock() {
  static UuidClock clock;
  return clock;
}

}  // namespace

QString track_uuid() {
  UuidClock& clock = uuid_clock();
  quint64 timestamp = 0;
  {
    std::lock_guard guard(clock.lock);
    // One millisecond is 10000 intervals of 100 ns, so a second call within the same millisecond
    // computes the same value and is moved on by one.
    timestamp = quint64(QDateTime::currentMSecsSinceEpoch()) * 10000ULL + UUID_EPOCH_OFFSET;
    // Several ids within one millisecond still differ and still sort by time.
    if (timestamp <= clock.last_timestamp) timestamp = clock.last_timestamp + 1;
    // Must be stored under the same lock as the comparison. It also covers a system clock that
    // steps back: ids then go on counting from the last value.
    clock.last_timestamp = timestamp;
  }
  const quint32 time_low = quint32(timestamp & 0xFFFFFFFFULL);
  const quint16 time_mid = quint16((timestamp >> 32) & 0xFFFF);
  // The top four bits carry the UUID version, 1, which leaves 12 bits for the high end of the
  // timestamp.
  const quint16 time_hi_version = quint16(((timestamp >> 48) & 0x0FFF) | 0x1000);
  // The top two bits are the fixed variant marker 10; the other six are the upper part of the
  // 14-bit sequence.
  const quint8 seq_hi = quint8(((clock.clock_sequence >> 8) & 0x3F) | 0x80);
  const quint8 seq_low = quint8(clock.clock_sequence & 0xFF);
  const quint64 node = clock.node;
  const QUuid uuid(time_low, time_mid, time_hi_version, seq_hi, seq_low, quint8(node >> 40),
                   quint8(node >> 32), quint8(node >> 24), quint8(node >> 16), quint8(node >> 8),
                   quint8(node));
  return uuid.toString(QUuid::WithoutBraces);
}

double dict_hash(const QJsonObject& record) {
  QVector<size_t> pair_hashes;
  pair_hashes.reserve(record.size());
  for (auto it = record.begin(); it != record.end(); ++it) {
    const QJsonValue value = it.value();
    if (value.isArray() || value.isObject())
      throw std::invalid_argument(
          QStringLiteral("dict_hash: value of '%1' is not a scalar").arg(it.key()).toStdString());
    // Type-tagged text keeps 1, "1" and true apart.
    const QString text = QString::number(int(value.type())) + ':' + value.toVariant().toString();
    // Hashing key and value together ties each value to its key. The number 1 is hashed as "2:1",
    // the string "1" as "3:1" and true as "1:true".
    pair_hashes.append(qHashMulti(0, it.key(), text));
  }
  // A sorted sequence makes the result independent of the keys' order.
  std::sort(pair_hashes.begin(), pair_hashes.end());
  const size_t combined = qHashRange(pair_hashes.begin(), pair_hashes.end());
  return double(combined);
}

QString generate_temp_filename() {
  static const QString alphabet =
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
  QString name;
  for (int i = 0; i < 10; ++i)
    name.append(alphabet.at(QRandomGenerator::global()->bounded(int(alphabet.size()))));
  return QDir(QDir::tempPath()).filePath(name);
}

std::optional<QString> get_version_info() {
  QFile file("version");
  // An unreadable file gives nullopt, whereas an empty one gives an empty string.
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
  return QString::fromUtf8(file.readLine()).trimmed();
}

QMap<QString, QString> get_notification_sounds() {
  QMap<QString, QString> sounds;
  const QDir folder(application_path("sounds/notifications"));
  const auto entries = folder.entryInfoList(QDir::Files);
  // Only the last extension is cut off, so "a.b.wav" is listed as "a.b". If two files share a base
  // name, the later entry replaces the earlier one.
  for (const QFileInfo& info : entries) sounds.insert(info.completeBaseName(), info.filePath());
  return sounds;
}

}  // namespace corvexa
