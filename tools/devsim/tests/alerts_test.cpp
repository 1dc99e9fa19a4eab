// The device's alerts as the console's alerts store meets them: the pull and
// its attachments, live alerts at the rate a test sets, and downloads that
// fail part-way.
#include <gtest/gtest.h>
#include <httplib.h>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <thread>

#include "alert_listener.h"
#include "alert_pacer.h"
#include "broker_process.h"
#include "devsim.h"
#include "options.h"
#include "seeder.h"

namespace {

using corvexa::devsim::AlertPacer;
using corvexa::devsim::Seeder;
using Received = AlertListener::Received;

// The topics of the alerts the device makes up itself (the seeded rules'
// alerts go to numbered topics and are left out of the counts).
bool is_varied_alert(const Received& r) {
  // Only the end of the topic is compared, so alerts of every pipeline and stream count.
  return r.topic.endsWith("/alert-people-in-zone") || r.topic.endsWith("/stream-status") ||
         r.topic.endsWith("/system-cpu");
}

// Broker, listener and device are shared by the tests of one suite, and each suite, the
// parameterized ones included, starts its own set. The listener keeps the alerts of earlier tests
// too, so a test has to select its own by arrival time.
class AlertsTest : public ::testing::Test {
public:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<QTemporaryDir>();
    broker_ = std::make_unique<BrokerProcess>();
    // The broker comes first because the listener and the device need its URL, and the listener
    // connects before the device starts so that it hears the device from the beginning.
    ASSERT_TRUE(broker_->start(dir_->path())) << "mosquitto did not start";
    listener_ = std::make_unique<AlertListener>("alerts-test");
    ASSERT_TRUE(listener_->start(broker_->url()));
    corvexa::devsim::Options options;
    options.root = dir_->filePath("root");
    options.seed = true;
    // Port 0 lets the system pick a free port; the tests ask the device for the one it got.
    options.guest_port = options.oper_port = options.admin_port = 0;
    options.mqtt_url = broker_->url();
    options.faults = dir_->filePath("faults.json");
    options.serial = "SN-ALERTS-1";
    device_ = std::make_unique<corvexa::devsim::Devsim>(options);
    ASSERT_TRUE(device_->start());
  }
  static void TearDownTestSuite() {
    // Taken down in reverse, so the device and the listener go while their broker still runs, and
    // the directory goes last because the others keep files in it.
    device_.reset();
    listener_.reset();
    broker_.reset();
    dir_.reset();
  }

protected:
  // Runs even when an assertion ended the test early, so a fault never reaches the next test on
  // the shared device.
  void TearDown() override { set_faults({}); }

  static void set_faults(const QJsonObject& faults) {
    // Written beside and renamed, as scripts/devices does: the device reads
    // the file at any moment.
    const QString path = dir_->filePath("faults.json");
    QFile file(path + ".new");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(faults).toJson(QJsonDocument::Compact));
    // Closing flushes the buffered bytes, so the file is whole before it gets its real name.
    file.close();
    // QFile::rename refuses to replace an existing file, hence the removal; for a moment the
    // device may find no faults file at all.
    QFile::remove(path);
    ASSERT_TRUE(QFile::rename(path + ".new", path));
  }
  static httplib::Client guest() {
    httplib::Client c("127.0.0.1", device_->guest_port());
    c.set_read_timeout(10, 0);
    return c;
  }
  // A failed request or any status but 200 comes back as an empty object, which the callers notice
  // by the absent "_status" or "_items".
  static QJsonObject pull(double since_ms) {
    // The fixed format writes the milliseconds out in full; the default one would keep six digits
    // and turn a present-day time into an exponent.
    const std::string path = "/api/shared_data/list/alerts?read=1&timestamp=" +
                             QString::number(since_ms, 'f', 1).toStdString();
    auto answer = guest().Get(path);
    if (!answer || answer->status != 200) return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(answer->body)).object();
  }
  // Polls the listener every 20 ms until the timeout. Comparing arrival times with `since` leaves
  // out what earlier tests received.
  static bool first_varied_alert_after(std::chrono::steady_clock::time_point since,
                                       std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      for (const Received& r : listener_->all())
        if (r.at >= since && is_varied_alert(r)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  static QString url(const QString& device_path) {
    return QString("http://127.0.0.1:%1%2").arg(device_->guest_port()).arg(device_path);
  }

  static std::unique_ptr<QTemporaryDir> dir_;
  static std::unique_ptr<BrokerProcess> broker_;
  static std::unique_ptr<AlertListener> listener_;
  static std::unique_ptr<corvexa::devsim::Devsim> device_;
};

std::unique_ptr<QTemporaryDir> AlertsTest::dir_;
std::unique_ptr<BrokerProcess> AlertsTest::broker_;
std::unique_ptr<AlertListener> AlertsTest::listener_;
std::unique_ptr<corvexa::devsim::Devsim> AlertsTest::device_;

// ---------------------------------------------------------------- the pull

TEST_F(AlertsTest, PullAnswersTheSeededRecordsInTheShapeTheConsoleReads) {
  const QJsonObject doc = pull(0);
  EXPECT_EQ(doc.value("_status").toString(), "OK");
  ASSERT_TRUE(doc.value("_items").isArray());
  const QJsonArray items = doc.value("_items").toArray();
  // At least, not exactly: the running device may already have added alerts of its own. The loop
  // below takes the seeded ones to be the first in the answer.
  ASSERT_GE(items.size(), Seeder::kSeededAlerts);
  int clips = 0, pictures = 0, pictures_only = 0;
  for (int i = 0; i < Seeder::kSeededAlerts; ++i) {
    const QJsonObject record = items[i].toObject();
    ASSERT_TRUE(record.value("_data_ts").isDouble()) << i;
    EXPECT_FALSE(record.value("title").toString().isEmpty()) << i;
    EXPECT_FALSE(record.value("message").toString().isEmpty()) << i;
    EXPECT_FALSE(record.value("_type_spec").toString().isEmpty()) << i;
    const QJsonObject tags = record["_data"]["tags"].toObject();
    EXPECT_FALSE(tags.value("pipeline").toString().isEmpty()) << i;
    EXPECT_FALSE(tags.value("source").toString().isEmpty()) << i;
    ASSERT_TRUE(record["_data"]["attachments"].isArray()) << i;
    const QStringList paths = record["_data"]["attachments"].toVariant().toStringList();
    EXPECT_EQ(paths, Seeder::alert_attachments(i)) << i;
    // Exactly one match is required, so a record with two clips would not count as having a clip.
    const bool clip = paths.filter(".mp4").size() == 1;
    const bool picture = paths.filter(".jpg").size() == 1;
    clips += clip;
    pictures += picture;
    pictures_only += picture && !clip;
    // Strictly rising times mean the pull answers oldest first and no two seeded records share a
    // time.
    if (i > 0) {
      EXPECT_GT(record.value("_data_ts").toDouble(), items[i - 1]["_data_ts"].toDouble());
    }
  }
  // A record with both files raises `pictures` but not `pictures_only`, so the difference of the
  // two is the number of records with a picture beside a clip.
  EXPECT_EQ(clips, 8) << "every third seeded alert keeps its clip";
  EXPECT_GE(pictures - pictures_only, 1) << "a picture beside a clip";
  EXPECT_GE(pictures_only, 1) << "a picture instead of a clip";
}

TEST_F(AlertsTest, EverySeededAttachmentDownloadsAsWhatItsNameSays) {
  const QJsonArray items = pull(0).value("_items").toArray();
  ASSERT_GE(items.size(), Seeder::kSeededAlerts);
  auto client = guest();
  for (int i = 0; i < Seeder::kSeededAlerts; ++i) {
    for (const QJsonValue& value : items[i]["_data"]["attachments"].toArray()) {
      const QString path = value.toString();
      // Makes sure that cutting five characters removes "/data" and nothing else:
      // "/data/rec/alerts/alert-3.mp4" is asked for as "/rec/alerts/alert-3.mp4".
      ASSERT_TRUE(path.startsWith("/data/rec/")) << qPrintable(path);
      // The console asks for the part after "/data".
      auto file = client.Get(path.mid(5).toStdString());
      ASSERT_TRUE(file) << qPrintable(path);
      ASSERT_EQ(file->status, 200) << qPrintable(path);
      const QByteArray body = QByteArray::fromStdString(file->body);
      if (path.endsWith(".mp4")) {
        EXPECT_EQ(file->get_header_value("Content-Type"), "video/mp4");
        // An MP4 file opens with a box whose first four bytes are its size and whose next four are
        // its type, "ftyp".
        EXPECT_EQ(body.mid(4, 4), "ftyp") << qPrintable(path);
      } else {
        EXPECT_EQ(file->get_header_value("Content-Type"), "image/jpeg");
        // Decoding the picture shows that the body really is a JPEG, which the content type alone
        // would not.
        const QImage picture = QImage::fromData(body, "JPG");
        EXPECT_FALSE(picture.isNull()) << qPrintable(path);
        EXPECT_GT(body.size(), 1000) << qPrintable(path);
        EXPECT_LT(body.size(), 64 * 1024) << qPrintable(path);
      }
    }
  }
}

// ---------------------------------------------------------------- live rate

struct RateCase {
  const char* name;
  double per_second;
};

const RateCase kRateCases[] = {{"ten", 10}, {"hundred", 100}, {"three_hundred", 300}};

class RateTest : public AlertsTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(RateTest, LiveAlertsArriveAtTheRateSetAndAreKeptForThePull) {
  const double rate = GetParam().per_second;
  // Taken before the faults are written, so the first alert at the new rate cannot fall before it.
  const auto asked = std::chrono::steady_clock::now();
  set_faults({{"alerts_per_second", rate}});
  // The device looks at the faults file a few times a second, and a device
  // just started may not have reached its broker yet.
  ASSERT_TRUE(first_varied_alert_after(asked, std::chrono::seconds(5)));
  // Lets the stream settle, so that the window below holds only the steady rate.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto from = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  // Both ends are read from the clock because a sleep may last longer than asked; the expected
  // count uses the time that really passed.
  const auto to = std::chrono::steady_clock::now();
  set_faults({});
  std::vector<Received> window;
  // all() returns a copy, so moving records out of it leaves the listener's own list whole.
  for (Received& r : listener_->all())
    if (r.at >= from && r.at < to && is_varied_alert(r)) window.push_back(std::move(r));
  const double seconds = std::chrono::duration<double>(to - from).count();
  // Ten per cent plus two alerts of slack: about 20 ± 4 at ten a second and 600 ± 62 at three
  // hundred. The fixed two keeps the low rate from failing over a single alert at the window's
  // edge.
  EXPECT_NEAR(static_cast<double>(window.size()), rate * seconds, rate * seconds * 0.1 + 2);

  ASSERT_FALSE(window.empty());
  QSet<qint64> stamps;
  QSet<QString> kinds, pipelines;
  double oldest = window.front().record["_data_ts"].toDouble();
  for (const Received& r : window) {
    // toInteger gives 0 for a number with a fraction, so the stamps must be whole milliseconds to
    // stay distinct.
    stamps.insert(r.record["_data_ts"].toInteger());
    kinds.insert(r.record["_type_spec"].toString());
    pipelines.insert(r.record["_data"]["tags"]["pipeline"].toString());
    // The minimum is searched for, so the test does not depend on alerts arriving in the order of
    // their stamps.
    oldest = std::min(oldest, r.record["_data_ts"].toDouble());
  }
  // The set drops duplicates, so equal sizes prove that no two alerts in the window share a stamp.
  EXPECT_EQ(stamps.size(), static_cast<qsizetype>(window.size())) << "one device, one alert per ms";
  EXPECT_EQ(kinds.size(), 3);
  EXPECT_GE(pipelines.size(), 2);

  QSet<qint64> kept;
  // Pulling from one millisecond earlier includes the oldest alert whether or not the device
  // counts the given time itself.
  for (const QJsonValue& item : pull(oldest - 1).value("_items").toArray())
    kept.insert(item["_data_ts"].toInteger());
  for (qint64 stamp : stamps) EXPECT_TRUE(kept.contains(stamp)) << "not kept: " << stamp;
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rates, RateTest, ::testing::ValuesIn(kRateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AlertsTest, RateBackToZeroStopsTheStream) {
  set_faults({{"alerts_per_second", 100}});
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  set_faults({});
  // Gives the device time to notice the change and the alerts under way time to arrive before
  // counting starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  const auto from = std::chrono::steady_clock::now();
  // At the old rate this wait would bring about 150 alerts, so a stream still running cannot pass
  // the limit of one.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  int after = 0;
  for (const Received& r : listener_->all()) after += r.at >= from && is_varied_alert(r);
  // At most the one of the ordinary 20-second cadence.
  EXPECT_LE(after, 1);
}

// ---------------------------------------------------------------- cut downloads

struct Download {
  // These defaults stay when curl does not finish in time, and no case expects an exit code of -1,
  // so a hanging download fails the test.
  int curl_exit = -1;
  int http_status = 0;
  qint64 received = -1;
  qint64 announced = -1;  // Content-Length
};

// Runs the curl program because its exit code tells a body cut short from a complete one. The body
// is thrown away; the headers go to standard output, followed by the status and the size from
// "-w".
Download curl_get(const QString& url) {
  QProcess curl;
  curl.start("curl", {"-sS", "-o", "/dev/null", "-w", "%{http_code} %{size_download}", "-D", "-",
                      "--max-time", "10", url});
  Download d;
  // Longer than curl's own limit of 10 seconds, so curl normally ends by itself and reports why.
  if (!curl.waitForFinished(15'000)) return d;
  d.curl_exit = curl.exitCode();
  const QString out = QString::fromUtf8(curl.readAllStandardOutput());
  for (const QString& line : out.split("\r\n"))
    if (line.startsWith("Content-Length:", Qt::CaseInsensitive))
      d.announced = line.section(':', 1).trimmed().toLongLong();
  // The headers end in an empty line, so the piece after the last line break is the "-w" text:
  // "200 4096" gives status 200 and 4096 bytes received.
  const QStringList last = out.split("\r\n").last().split(' ');
  d.http_status = last.value(0).toInt();
  d.received = last.value(1).toLongLong();
  return d;
}

struct CutCase {
  const char* name;
  QJsonObject faults;
  const char* path;
  int curl_exit;  // 18: the body ended before its Content-Length
  int http_status;
  qint64 received;  // -1: the whole file
};

// A cut at 0 bytes is a fault of its own, unlike an absent key: the headers arrive and no body
// follows. The 500 case expects curl to exit with 0, because without "--fail" a complete error
// answer is a success to curl.
const CutCase kCutCases[] = {
    {"clip_cut", {{"media_cut_after_bytes", 4096}}, "/rec/alerts/alert-3.mp4", 18, 200, 4096},
    {"picture_cut", {{"media_cut_after_bytes", 1000}}, "/rec/alerts/alert-4.jpg", 18, 200, 1000},
    {"cut_at_once", {{"media_cut_after_bytes", 0}}, "/rec/alerts/alert-0.jpg", 18, 200, 0},
    {"cut_past_the_end",
     {{"media_cut_after_bytes", 100'000'000}},
     "/rec/alerts/alert-0.mp4",
     0,
     200,
     -1},
    {"status", {{"media_status", 500}}, "/rec/alerts/alert-0.mp4", 0, 500, -1},
    {"no_fault", {}, "/rec/alerts/alert-6.jpg", 0, 200, -1},
};

class CutTest : public AlertsTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutTest, DownloadEndsAsTheFaultSays) {
  const CutCase& c = GetParam();
  QFile file(dir_->filePath(QString("root/data") + c.path));
  // Reads the size from the seeded file itself, not from an answer of the device. A file that does
  // not exist has size 0 and fails the next check.
  const qint64 size = file.size();
  // 4096 is the largest cut meant to fall inside a file, so each file must be longer for the cut
  // to show.
  ASSERT_GT(size, 4096) << "seeded " << c.path;
  // No pause follows, so the device has to apply the fault to the very next download.
  set_faults(c.faults);
  const Download d = curl_get(url(c.path));
  EXPECT_EQ(d.curl_exit, c.curl_exit);
  EXPECT_EQ(d.http_status, c.http_status);
  if (c.http_status == 200) {
    // Announcing the full size and then sending less is what makes curl exit with 18.
    EXPECT_EQ(d.announced, size) << "the answer promises the whole file";
    EXPECT_EQ(d.received, c.received < 0 ? size : c.received);
  }
  // Only downloads are cut: the pull still answers whole.
  EXPECT_EQ(pull(0).value("_status").toString(), "OK");
  set_faults({});
  // The same file must come whole once the fault is gone, so a cut leaves nothing behind in the
  // device.
  const Download after = curl_get(url(c.path));
  EXPECT_EQ(after.curl_exit, 0);
  EXPECT_EQ(after.received, size);
}

INSTANTIATE_TEST_SUITE_P(Faults, CutTest, ::testing::ValuesIn(kCutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- pacing

struct PaceCase {
  const char* name;
  double per_second;
  std::chrono::milliseconds step;  // how late the loop wakes each time
  std::chrono::milliseconds over;
  qint64 expected;
};

// At 100 a second a wakeup every 8 ms is worth 0.8 alerts, so the pacer has to carry fractions
// over its 250 calls to reach 200. The stall is a single wakeup after 5 seconds: 500 alerts would
// be due, but only one second's worth, 100, is handed out.
const PaceCase kPaceCases[] = {
    {"late_wakeups_do_not_lose_alerts", 100, std::chrono::milliseconds(8),
     std::chrono::milliseconds(2000), 200},
    {"slower_than_the_loop", 3, std::chrono::milliseconds(50), std::chrono::milliseconds(2000), 6},
    {"a_stall_gives_one_second_not_a_flood", 100, std::chrono::milliseconds(5000),
     std::chrono::milliseconds(5000), 100},
    {"zero_gives_none", 0, std::chrono::milliseconds(10), std::chrono::milliseconds(1000), 0},
};

class PaceTest : public ::testing::TestWithParam<PaceCase> {};

TEST_P(PaceTest, HandsOutTheAlertsDue) {
  const PaceCase& c = GetParam();
  AlertPacer pacer;
  // Only the starting point comes from the clock; later times are computed, so the test neither
  // sleeps nor depends on the machine's speed.
  const auto start = AlertPacer::Clock::now();
  qint64 total = pacer.due(c.per_second, start);
  // The end is included, so the wakeup at exactly `over` counts; in the stall case it is the only
  // one.
  for (auto t = start + c.step; t <= start + c.over; t += c.step)
    total += pacer.due(c.per_second, t);
  EXPECT_EQ(total, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Pacer, PaceTest, ::testing::ValuesIn(kPaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AlertPacerTest, ChangedRateCountsAfreshAndNextDueFollowsIt) {
  AlertPacer pacer;
  const auto start = AlertPacer::Clock::now();
  // The first call has no earlier time to count from: it returns nothing and starts the count.
  EXPECT_EQ(pacer.due(10, start), 0);
  EXPECT_EQ(pacer.due(10, start + std::chrono::milliseconds(1000)), 10);
  const auto changed = start + std::chrono::milliseconds(1000);
  // A new rate restarts the count at the moment of the call, so nothing is due yet at that same
  // instant.
  EXPECT_EQ(pacer.due(50, changed), 0);
  // At 50 a second the next alert is due 1 / 50 = 0.02 s after the change.
  EXPECT_NEAR(std::chrono::duration<double>(pacer.next_due() - changed).count(), 0.02, 1e-4);
  // 0.1 s at 50 a second is 5; counting from `start` instead would take in 1.1 s, or 55.
  EXPECT_EQ(pacer.due(50, changed + std::chrono::milliseconds(100)), 5);
}

}  // namespace
