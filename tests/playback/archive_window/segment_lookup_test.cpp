// The segment arithmetic on media listings: which segment a chosen moment
// falls in and where, what follows it across gaps, and listings that are out
// of order, overlapping or partly junk.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include "../timeline/local_zone.h"
#include "playback/archive_window/segment_lookup.h"

namespace corvexa::playback {
namespace {

// Checks how a media listing becomes an ordered list of segments and how moments are looked up in
// it. Listings are built as JSON by the small helpers, go through parse_segments, and the result
// is handed to segment_for_time, offset_per_mille and next_segment. The expected values treat time
// in whole seconds, with a segment's own start and end seconds counted as outside it. Two last
// tests cover the time reader and the request window, and both set the local zone before calling
// the code they check.
QJsonObject item(const QString& src, const QJsonValue& from, const QJsonValue& to) {
  return {{"src", src}, {"from", from}, {"to", to}, {"size", 1000}};
}

// The fixed +01:00 offset keeps these moments the same whatever zone the machine or an earlier
// test has set. The clock may carry a fraction, as in 10:30:00.600.
QString at(const char* clock) { return QStringLiteral("2026-12-21T%1+01:00").arg(clock); }

// Dereferences the parse result unchecked, so the clock must be readable. Using the listing's own
// parser keeps chosen moments and segment bounds comparable.
QDateTime moment(const char* clock) { return *parse_listing_time(at(clock)); }

// Two adjacent segments sharing the boundary second 10:35:00, a recording
// gap of a minute, and a last one.
QJsonArray day_listing() {
  // The lengths are 300, 300 and 240 seconds, which the expected per mille values are worked out
  // from.
  return {item("/rec/streams/s1/a.mp4", at("10:30:00"), at("10:35:00")),
          item("/rec/streams/s1/b.mp4", at("10:35:00"), at("10:40:00")),
          item("/rec/streams/s1/c.mp4", at("10:41:00"), at("10:45:00"))};
}

struct TimeCase {
  const char* name;
  const char* selected;
  const char* src;  // "" when nothing plays
  // Compared only when a segment is expected; rows where nothing plays return before reaching it.
  int per_mille;
};

class SegmentForTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(SegmentForTime, ChoosesTheSegmentAndOffset) {
  const TimeCase& row = GetParam();
  const QList<MediaSegment> segments = parse_segments(day_listing());
  ASSERT_EQ(segments.size(), 3);
  const std::optional<MediaSegment> found = segment_for_time(segments, moment(row.selected));
  if (QString(row.src).isEmpty()) {
    // The streamed found->src is evaluated only if the expectation fails, which is exactly when
    // found holds a segment.
    EXPECT_FALSE(found) << found->src.toStdString();
    return;
  }
  ASSERT_TRUE(found);
  EXPECT_EQ(found->src, row.src);
  EXPECT_EQ(offset_per_mille(*found, moment(row.selected)), row.per_mille);
}

// Fractions of a second are cut off before comparing. 10:34:59.900 counts as 299 of 300 seconds,
// giving 996 where milliseconds would give 999, and 10:30:01 gives 1000 / 300, cut to 3.
// 10:35:00.500 falls on the second that ends a.mp4 and starts b.mp4, so neither plays.
INSTANTIATE_TEST_SUITE_P(
    Listing, SegmentForTime,
    ::testing::Values(
        TimeCase{"FifteenSecondsIntoFiveMinutes", "10:30:15", "/rec/streams/s1/a.mp4", 50},
        TimeCase{"FirstWholeSecondOfTheFirst", "10:30:00.600", "", 0},
        TimeCase{"SecondAfterTheStart", "10:30:01", "/rec/streams/s1/a.mp4", 3},
        TimeCase{"LastFractionBeforeTheBoundary", "10:34:59.900", "/rec/streams/s1/a.mp4", 996},
        TimeCase{"SharedBoundarySecond", "10:35:00.500", "", 0},
        TimeCase{"JustAfterTheBoundary", "10:35:01", "/rec/streams/s1/b.mp4", 3},
        TimeCase{"InTheGap", "10:40:30", "", 0},
        TimeCase{"GapEndsOnTheNextStart", "10:41:00", "", 0},
        TimeCase{"MiddleOfTheLast", "10:43:00", "/rec/streams/s1/c.mp4", 500},
        TimeCase{"EndOfTheLast", "10:45:00", "", 0}, TimeCase{"PastTheLast", "11:10:00", "", 0},
        TimeCase{"BeforeTheFirst", "09:00:00", "", 0}),
    [](const ::testing::TestParamInfo<TimeCase>& info) { return std::string(info.param.name); });

// Unlike segment_for_time, the offset accepts moments on or beyond the bounds and clamps them:
// 11:35:00 is 3900 seconds into a 300 second segment, which would be 13000 per mille but gives
// 1000.
TEST(SegmentOffset, StaysWithinTheSegmentAndIsZeroForNoLength) {
  const MediaSegment segment{"/a.mp4", moment("10:30:00"), moment("10:35:00")};
  EXPECT_EQ(offset_per_mille(segment, moment("10:30:00")), 0);
  EXPECT_EQ(offset_per_mille(segment, moment("10:20:00")), 0);
  EXPECT_EQ(offset_per_mille(segment, moment("10:35:00")), 1000);
  EXPECT_EQ(offset_per_mille(segment, moment("11:35:00")), 1000);
  // Less than a whole second long: no division by zero.
  const MediaSegment blink{"/b.mp4", moment("10:30:00.100"), moment("10:30:00.900")};
  EXPECT_EQ(offset_per_mille(blink, moment("10:30:00.500")), 0);
}

// The current segment is found by its src, not by a time, so a src that is not in the list has no
// successor.
TEST(NextSegment, FollowsAcrossTheGapAndEndsAfterTheLast) {
  const QList<MediaSegment> segments = parse_segments(day_listing());
  const struct {
    const char* current;
    const char* next;  // "" when playback ends
  } cases[] = {{"/rec/streams/s1/a.mp4", "/rec/streams/s1/b.mp4"},
               {"/rec/streams/s1/b.mp4", "/rec/streams/s1/c.mp4"},
               {"/rec/streams/s1/c.mp4", ""},
               {"/rec/streams/s1/gone.mp4", ""}};
  for (const auto& row : cases) {
    const std::optional<MediaSegment> next = next_segment(segments, row.current);
    EXPECT_EQ(next ? next->src : QString(), QString(row.next)) << row.current;
  }
  const std::optional<MediaSegment> after_gap = next_segment(segments, "/rec/streams/s1/b.mp4");
  ASSERT_TRUE(after_gap);
  // The successor keeps its own start: b.mp4 ends at 10:40:00, and the missing minute is skipped
  // rather than filled.
  EXPECT_EQ(after_gap->from, moment("10:41:00"));
  EXPECT_FALSE(next_segment({}, "/rec/streams/s1/a.mp4"));
}

struct ListingCase {
  const char* name;
  // A plain JSON value rather than an array, so that a case can also pass an object where a list
  // belongs.
  QJsonValue items;
  QStringList kept;  // src in the order the lookup uses
};

class BadListings : public ::testing::TestWithParam<ListingCase> {};

TEST_P(BadListings, KeepsTheUsableItemsInTimeOrder) {
  const ListingCase& row = GetParam();
  const QList<MediaSegment> segments = parse_segments(row.items);
  // Only the sources are compared, so these cases do not settle which of two items with the same
  // src is kept.
  QStringList kept;
  for (const MediaSegment& segment : segments) kept << segment.src;
  EXPECT_EQ(kept, row.kept);
  // Walking from segment to segment visits each one once and stops.
  if (segments.isEmpty()) return;
  // The last segment's lookup, which finds nothing, is counted too, so a full walk takes as many
  // steps as there are segments. If a repeated src sent the walk round in circles, the bound would
  // end it at one step more and the count below would fail.
  int steps = 0;
  std::optional<MediaSegment> walk = segments.first();
  while (walk && steps <= segments.size()) {
    walk = next_segment(segments, walk->src);
    ++steps;
  }
  EXPECT_EQ(steps, segments.size());
}

// The number 1797845400 is 10:30:00+01:00 in epoch seconds, yet its item is dropped: times must be
// text. In OverlappingByStart, /long and /early start together and come out in the reverse of
// their given order, so equal starts are not left in listing order.
INSTANTIATE_TEST_SUITE_P(
    Listing, BadListings,
    ::testing::Values(ListingCase{"OutOfOrder",
                                  QJsonArray{item("/c", at("10:41:00"), at("10:45:00")),
                                             item("/a", at("10:30:00"), at("10:35:00")),
                                             item("/b", at("10:35:00"), at("10:40:00"))},
                                  {"/a", "/b", "/c"}},
                      ListingCase{
                          "JunkItemsDropped",
                          QJsonArray{item("/a", at("10:30:00"), at("10:35:00")),
                                     item("", at("10:35:00"), at("10:40:00")),
                                     item("/no-time", "yesterday", at("10:40:00")),
                                     item("/number", 1797845400, at("10:40:00")),
                                     item("/backwards", at("10:40:00"), at("10:36:00")),
                                     item("/empty", at("10:40:00"), at("10:40:00")),
                                     QJsonObject{{"from", at("10:50:00")}, {"to", at("10:55:00")}},
                                     QJsonValue("not an item"), QJsonValue(),
                                     item("/b", at("10:41:00"), at("10:45:00"))},
                          {"/a", "/b"}},
                      ListingCase{"SameSourceTwice",
                                  QJsonArray{item("/a", at("10:30:00"), at("10:35:00")),
                                             item("/b", at("10:35:00"), at("10:40:00")),
                                             item("/a", at("10:30:00"), at("10:35:00")),
                                             item("/b", at("10:45:00"), at("10:50:00"))},
                                  {"/a", "/b"}},
                      ListingCase{"OverlappingByStart",
                                  QJsonArray{item("/long", at("10:30:00"), at("10:50:00")),
                                             item("/inner", at("10:32:00"), at("10:37:00")),
                                             item("/early", at("10:30:00"), at("10:31:00"))},
                                  {"/early", "/long", "/inner"}},
                      ListingCase{"NotAnArray", QJsonObject{{"_items", QJsonArray{}}}, {}},
                      ListingCase{"Empty", QJsonArray{}, {}}),
    [](const ::testing::TestParamInfo<ListingCase>& info) { return std::string(info.param.name); });

// At 10:33:00 both segments are running and /inner, begun at 10:32:00, wins with 60 of 300
// seconds, or 200 per mille. By 10:40:00 it has ended, and the lookup must fall back to the
// earlier /long instead of reporting a gap.
TEST(BadListings, OverlappingSegmentsPlayTheOneThatStartedLast) {
  const QList<MediaSegment> segments =
      parse_segments(QJsonArray{item("/inner", at("10:32:00"), at("10:37:00")),
                                item("/long", at("10:30:00"), at("10:50:00"))});
  const std::optional<MediaSegment> inside = segment_for_time(segments, moment("10:33:00"));
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->src, "/inner");
  EXPECT_EQ(offset_per_mille(*inside, moment("10:33:00")), 200);
  const std::optional<MediaSegment> outside = segment_for_time(segments, moment("10:40:00"));
  ASSERT_TRUE(outside);
  EXPECT_EQ(outside->src, "/long");
  // An invalid moment matches nothing, even with segments present.
  EXPECT_FALSE(segment_for_time(segments, QDateTime()));
}

TEST(ListingTime, ReadsOffsetsFractionsAndTakesNoOffsetAsUtc) {
  const struct {
    const char* text;
    qint64 utc_ms;  // -1: not a time
  } cases[] = {{"2026-12-21T10:30:00+01:00", 1797845400000},
               {"2026-12-21T09:30:00Z", 1797845400000},
               {"2026-12-21T09:30:00", 1797845400000},
               {" 2026-12-21T10:30:00.250+01:00 ", 1797845400250},
               {"21.12.2026 10:30:00", -1},
               {"10:30:00", -1},
               {"2026-13-21T10:30:00", -1},
               {"", -1}};
  // A local zone away from UTC exposes a wrong reading of text without an offset: taken as local
  // time, 09:30:00 would come out two hours early, at 1797838200000.
  corvexa::test::use_local_zone_utc_plus_2();
  for (const auto& row : cases) {
    const std::optional<QDateTime> time = parse_listing_time(row.text);
    if (row.utc_ms < 0) {
      EXPECT_FALSE(time) << row.text;
    } else {
      // Stops the test on a failed parse, because the next check dereferences the result.
      ASSERT_TRUE(time) << row.text;
      EXPECT_EQ(time->toMSecsSinceEpoch(), row.utc_ms) << row.text;
    }
  }
}

// The chosen 10:30:15+01:00 is 11:30:15 in the local zone, so the bounds are 10:30:15 and
// 12:30:15, both written with +02:00. The lower bound repeats the input's clock reading but is an
// hour earlier.
TEST(ListingWindow, AnHourEitherSideInLocalTimeWithTheOffset) {
  corvexa::test::use_local_zone_utc_plus_2();
  const ListingWindow window = listing_window(moment("10:30:15"));
  EXPECT_EQ(window.from, "2026-12-21T10:30:15+02:00");
  EXPECT_EQ(window.to, "2026-12-21T12:30:15+02:00");
}

}  // namespace
}  // namespace corvexa::playback
