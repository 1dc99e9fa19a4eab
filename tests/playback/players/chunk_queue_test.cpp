// The bridge's queue between the RTSP reader and libVLC: it never makes the
// reader wait, drops the oldest whole chunks past its capacity, and wakes a
// waiting libVLC read for data, for the end of the stream and for a stop.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <thread>

#include "playback/players/chunk_queue.h"

namespace corvexa::playback {
namespace {

QByteArray read_some(ChunkQueue& queue, qsizetype max) {
  QByteArray out(max, '\0');
  out.resize(queue.read(out.data(), max));
  return out;
}

TEST(ChunkQueueTest, ReadsInOrderAcrossChunkBoundaries) {
  ChunkQueue queue(100);
  queue.push("abc");
  queue.push("defg");
  EXPECT_EQ(read_some(queue, 2), "ab");
  EXPECT_EQ(read_some(queue, 10), "cdefg");
  EXPECT_EQ(queue.queued_bytes(), 0);
}

TEST(ChunkQueueTest, PastCapacityTheOldestWholeChunksGoButNeverTheNewest) {
  ChunkQueue queue(10);
  queue.push("aaaa");
  queue.push("bbbb");
  queue.push("cccc");  // 12 > 10: "aaaa" goes
  EXPECT_EQ(queue.dropped_bytes(), 4);
  EXPECT_EQ(read_some(queue, 100), "bbbbcccc");
  queue.push(QByteArray(25, 'x'));  // bigger than the capacity on its own
  EXPECT_EQ(read_some(queue, 100), QByteArray(25, 'x'));
}

TEST(ChunkQueueTest, ABegunChunkStaysWholeWhenDropping) {
  ChunkQueue queue(8);
  queue.push("12345678");
  EXPECT_EQ(read_some(queue, 3), "123");
  queue.push("abcd");
  queue.push("efgh");  // 5 + 4 + 4 > 8: "abcd" goes, not the rest of the begun chunk
  EXPECT_EQ(read_some(queue, 100), "45678efgh");
  EXPECT_EQ(queue.dropped_bytes(), 4);
}

TEST(ChunkQueueTest, FinishLetsTheReaderDrainThenEnds) {
  ChunkQueue queue(100);
  queue.push("tail");
  queue.finish();
  queue.push("ignored");
  EXPECT_EQ(read_some(queue, 100), "tail");
  EXPECT_EQ(read_some(queue, 100), "");
}

TEST(ChunkQueueTest, InterruptEndsAWaitingReadAtOnceAndReopenStartsAfresh) {
  ChunkQueue queue(100);
  QElapsedTimer clock;
  clock.start();
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    queue.interrupt();
  });
  EXPECT_EQ(read_some(queue, 100), "");
  stopper.join();
  EXPECT_LT(clock.elapsed(), 5000);
  queue.push("dropped");
  EXPECT_EQ(read_some(queue, 100), "");
  queue.reopen();
  queue.push("fresh");
  EXPECT_EQ(read_some(queue, 100), "fresh");
}

TEST(ChunkQueueTest, AWaitingReadWakesForData) {
  ChunkQueue queue(100);
  std::thread producer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    queue.push("late");
  });
  EXPECT_EQ(read_some(queue, 100), "late");
  producer.join();
}

TEST(ChunkQueueTest, ClearDropsWhatIsQueuedAndCountsIt) {
  ChunkQueue queue(100);
  queue.push("stale");
  queue.clear();
  EXPECT_EQ(queue.dropped_bytes(), 5);
  queue.push("live");
  EXPECT_EQ(read_some(queue, 100), "live");
}

}  // namespace
}  // namespace corvexa::playback
