// The MQTT viewer on "#" under a steady bus: a publisher thread sends 5,000
// messages a second on a few hundred topics (JSON mostly, some binary, one
// large payload a second) to a local mosquitto for 60 s, while the viewer
// (offscreen) counts topics and lists every message on a "#" page. Prints
// the messages published, received and listed, the longest event-loop stall
// (a 10 ms timer measuring its own lateness) and the resident memory after
// the first tenth of the run and at its peak, against the targets: no
// message lost, no stall over 50 ms, memory flat once the lists are full.
//
//   mqtt_viewer_bench [--duration SECONDS] [--rate MESSAGES_PER_SECOND]
//   (run under scripts/netns-run, QT_QPA_PLATFORM=offscreen)

#include <mqtt/async_client.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <random>
#include <thread>

#include "eventbus/mqtt/mqtt_filter_page.h"
#include "eventbus/mqtt/mqtt_topic_tree_model.h"
#include "eventbus/mqtt/mqtt_viewer.h"
#include "support/local_broker.h"

namespace {

// Starts a local broker, subscribes the viewer to it and only then lets a Publisher send from its
// own thread, while the main thread runs the event loop that serves the viewer. A ticker in that
// loop records how late it fires, and a one-shot timer takes an early memory reading. After the
// publisher is stopped, a quiet stretch lets the remaining messages arrive. Then the number sent
// is compared with what the topic tree and the "#" page counted, so both have to be subscribed
// before the first message goes out.
constexpr int TICK_MS = 10;
constexpr int STALL_LIMIT_MS = 50;
constexpr int QUIET_END_MS = 2000;
constexpr int BINARY_EVERY = 500;
constexpr int HUGE_PAYLOAD_BYTES = 1024 * 1024;

struct Arguments {
  int duration_s = 60;
  int rate = 5000;
};

// Pairs of name and value; atoi() turns text that is no number into 0, which main() then refuses.
Arguments parse(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i + 1 < argc; i += 2) {
    const QByteArray name(argv[i]);
    const int value = std::atoi(argv[i + 1]);
    if (name == "--duration") arguments.duration_s = value;
    if (name == "--rate") arguments.rate = value;
  }
  return arguments;
}

// Resident memory of this process in KiB, now (VmRSS) or at its peak (VmHWM).
long memory_kib(const char* field) {
  // `field` has to include the colon: for "VmRSS:", a line "VmRSS:   123456 kB" leaves "123456"
  // once the name, the blanks and the unit are gone. A file that does not open or a field that is
  // not there gives -1.
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field))
      return line.mid(qstrlen(field)).trimmed().split(' ').first().toLong();
  return -1;
}

// 12 * 5 metrics, 64 * 2 stream topics and 5 statistics make 193 distinct topics. The publisher
// sends to this list and main() adds up the counts over it, so both calls have to return the same
// topics.
std::vector<std::string> bus_topics() {
  std::vector<std::string> topics;
  for (int p = 0; p < 12; ++p)
    for (const char* metric : {"fps", "detection.objects", "detection.objects_in_roi.max5s",
                               "line_crossing.in", "line_crossing.out"})
      topics.push_back("pipelines/p" + std::to_string(p) + "/metric/" + metric);
  for (int s = 0; s < 64; ++s) {
    topics.push_back("streams/s" + std::to_string(s) + "/status");
    topics.push_back("streams/s" + std::to_string(s) + "/alert/tampering");
  }
  for (const char* name : {"cpu", "mem", "disk", "gpu", "temperature"})
    topics.push_back(std::string("statistics/") + name);
  return topics;
}

// Sends `rate` messages a second until told to stop, paced every millisecond.
class Publisher {
public:
  Publisher(int port, int rate)
      : client_("tcp://127.0.0.1:" + std::to_string(port), "mqtt_viewer_bench_pub",
                mqtt::create_options(MQTTVERSION_3_1_1, 100000)),
        rate_(rate),
        topics_(bus_topics()) {}

  bool connect() {
    try {
      client_.connect(mqtt::connect_options_builder().clean_session(true).finalize())->wait();
      return true;
    } catch (const mqtt::exception& error) {
      std::fprintf(stderr, "mqtt_viewer_bench: publisher: %s\n", error.what());
      return false;
    }
  }
  void start() {
    thread_ = std::thread([this] { run(); });
  }
  void stop() {
    // The thread is joined before disconnecting, so nothing is published on a closing connection.
    // running_ is not set again, so a Publisher serves for one run.
    running_ = false;
    if (thread_.joinable()) thread_.join();
    try {
      client_.disconnect()->wait();
    } catch (const mqtt::exception&) {
    }
  }
  // Counts every attempt, including those that also raise failed(); a failed publish therefore
  // shows up as a lost message in the final comparison.
  long sent() const { return sent_; }
  long failed() const { return failed_; }

private:
  std::string payload(long seq) {
    // Once in every rate_ messages, so about once a second. Tested before the binary case because
    // both can match: at 5000 a second, message 4999 is large, which leaves 9 binary ones in each
    // 5000. The modulo needs the positive rate that main() checks.
    if (seq % rate_ == rate_ - 1) return std::string(HUGE_PAYLOAD_BYTES, 'z');
    if (seq % BINARY_EVERY == BINARY_EVERY - 1) {
      std::string bytes(64, '\0');
      for (char& byte : bytes) byte = static_cast<char>(random_() & 0xFF);
      return bytes;
    }
    return R"({"_data": {"tags": {"pipeline": "p1", "roi_name": "door"}, "fields": {"val": )" +
           std::to_string(seq % 97) + R"(}}, "seq": )" + std::to_string(seq) + "}";
  }
  void run() {
    const auto begin = std::chrono::steady_clock::now();
    while (running_) {
      const double elapsed =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
      // The number due follows from the time since the start, not from the number of sleeps, so a
      // long sleep is made up for: at 5000 a second, 1 ms makes 5 due and 3 ms make 15.
      const long due = static_cast<long>(elapsed * rate_);
      for (; sent_ < due; ++sent_) {
        // Topics take turns; with 193 of them, message 193 goes to the first again.
        const std::string& topic = topics_[static_cast<size_t>(sent_) % topics_.size()];
        const std::string body = payload(sent_);
        try {
          // The size is passed along because binary payloads may hold zero bytes. Quality of
          // service 0 means no acknowledgement or resending, and nothing is retained for later
          // subscribers.
          client_.publish(topic, body.data(), body.size(), 0, false);
        } catch (const mqtt::exception&) {
          ++failed_;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  mqtt::async_client client_;
  const int rate_;
  const std::vector<std::string> topics_;
  // The fixed seed gives the same binary payloads in each run at the same rate.
  std::mt19937 random_{7};
  // Atomic, as are the two counters, because the main thread uses them while the publishing thread
  // runs.
  std::atomic<bool> running_{true};
  std::atomic<long> sent_{0};
  std::atomic<long> failed_{0};
  std::thread thread_;
};

int fail(const char* what) {
  std::fprintf(stderr, "mqtt_viewer_bench: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Parsed after QApplication, which takes the options meant for Qt itself out of argc and argv.
  const Arguments arguments = parse(argc, argv);
  if (arguments.duration_s <= 0 || arguments.rate <= 0)
    return fail("--duration and --rate must be positive");

  corvexa::test::LocalBroker broker;
  if (!broker.start()) return fail("mosquitto did not start");

  corvexa::eventbus::MqttViewerOptions options;
  // The port is captured by value, so the callback does not depend on the broker object.
  options.mqtt_port = [port = broker.port()] { return std::optional<int>(port); };
  options.start_delay = std::chrono::milliseconds(0);
  corvexa::eventbus::MQTTViewer viewer(QJsonObject{{"id", "bench"}, {"name", "Bench"}}, options);
  viewer.resize(1280, 720);
  viewer.show();
  QSignalSpy topics_up(&viewer, &corvexa::eventbus::MQTTViewer::topics_subscribed);
  corvexa::eventbus::MqttFilterPage* page = viewer.show_filter("#");
  QSignalSpy page_up(page, &corvexa::eventbus::MqttFilterPage::subscribed);
  // The page may already have subscribed during the first wait. wait() looks only for a further
  // signal and would then time out, hence the check for one already recorded.
  if (!topics_up.wait(5000) || (page_up.isEmpty() && !page_up.wait(5000)))
    return fail("the viewer did not subscribe");

  // Connected only after both subscriptions stand: messages are not retained, so earlier ones
  // would never arrive and would count as lost.
  Publisher publisher(broker.port(), arguments.rate);
  if (!publisher.connect()) return fail("the publisher did not connect");

  qint64 longest_stall_ms = 0;
  long stalls_over_limit = 0;
  QElapsedTimer tick_clock;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticker, &QTimer::timeout, &app, [&] {
    // A gap of 75 ms between ticks is 65 ms late and counts as over the limit; an early tick is
    // negative and leaves the maximum alone.
    const qint64 late = tick_clock.restart() - TICK_MS;
    longest_stall_ms = std::max(longest_stall_ms, late);
    if (late > STALL_LIMIT_MS) ++stalls_over_limit;
  });
  long rss_warm_kib = -1;
  // Seconds times 100 is a tenth of the run in milliseconds: 60 s gives 6000 ms.
  QTimer::singleShot(arguments.duration_s * 100, &app,
                     [&] { rss_warm_kib = memory_kib("VmRSS:"); });

  QElapsedTimer clock;
  clock.start();
  // Started before the ticker, since the first tick already measures against it.
  tick_clock.start();
  ticker.start(TICK_MS);
  publisher.start();
  QEventLoop run;
  QTimer::singleShot(arguments.duration_s * 1000, &run, &QEventLoop::quit);
  run.exec();
  publisher.stop();
  const double publish_s = clock.elapsed() / 1000.0;
  // What is still on its way arrives within the quiet time.
  QEventLoop drain;
  QTimer::singleShot(QUIET_END_MS, &drain, &QEventLoop::quit);
  // The ticker keeps running here, so stalls while the last messages are worked off count too.
  drain.exec();
  ticker.stop();
  viewer.refresh();

  const auto* tree = viewer.topic_model();
  long counted = 0;
  // The topics are distinct, so each message is added once; a negative count is taken as 0 and
  // cannot lower the sum.
  for (const std::string& topic : bus_topics())
    counted += std::max(0, tree->message_count(QString::fromStdString(topic)));
  // Read before the viewer is stopped, so its filled lists are part of the figure.
  const long rss_end_kib = memory_kib("VmRSS:");
  const long rss_peak_kib = memory_kib("VmHWM:");
  const long sent = publisher.sent();
  viewer.stop();

  std::printf("mqtt_viewer_bench: %d s at %d msg/s on %zu topics\n", arguments.duration_s,
              arguments.rate, bus_topics().size());
  std::printf("  published            %ld (%.0f msg/s, %ld failed)\n", sent, sent / publish_s,
              publisher.failed());
  std::printf("  topic tree counted   %ld in %lld items\n", counted,
              static_cast<long long>(tree->item_count()));
  std::printf("  page \"#\" received    %lld, listed %lld, dropped unlisted %lld, rows now %lld\n",
              static_cast<long long>(page->received_count()),
              static_cast<long long>(page->listed_count()),
              static_cast<long long>(page->dropped_count()),
              static_cast<long long>(page->model()->rowCount()));
  std::printf("  longest stall        %lld ms (%ld stalls over %d ms)\n",
              static_cast<long long>(longest_stall_ms), stalls_over_limit, STALL_LIMIT_MS);
  std::printf("  resident memory      %.1f MiB after %d s, %.1f MiB at the end, %.1f MiB peak\n",
              rss_warm_kib / 1024.0, arguments.duration_s / 10, rss_end_kib / 1024.0,
              rss_peak_kib / 1024.0);
  // Exact equality on both sides, so a message counted twice misses the target just as a lost one
  // does.
  const bool none_lost = page->received_count() == sent && counted == sent;
  const bool no_stall = longest_stall_ms <= STALL_LIMIT_MS;
  std::printf("  target: every message received and counted: %s\n", none_lost ? "met" : "MISSED");
  std::printf("  target: no stall over %d ms: %s\n", STALL_LIMIT_MS, no_stall ? "met" : "MISSED");
  // A missed target does not change the exit status; only a failed setup returns 1. Memory is
  // printed without a verdict.
  return 0;
}
