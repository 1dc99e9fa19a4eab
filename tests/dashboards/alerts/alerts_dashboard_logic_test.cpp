// What the dashboard computes without widgets: the header's overall status
// from the devices' states, and how an alert record's texts, tags and
// attachments are read.

#include <gtest/gtest.h>

#include <QSqlField>

#include "dashboards/alerts/alert_record_view.h"
#include "dashboards/alerts/overall_status.h"

namespace corvexa::dashboards {
namespace {

using conn::ConnectionStatus;

// Serial and name are fixed because the cases differ only in the three states. An empty optional
// stands for a device without a connection record.
DeviceStatusRow row(std::optional<ConnectionStatus> connection, SyncStatus pull, SyncStatus push) {
  return {"SN", "dev", connection, pull, push};
}

struct StatusCase {
  const char* name;
  QList<DeviceStatusRow> rows;
  OverallStatus expected;
};

class OverallStatusTest : public ::testing::TestWithParam<StatusCase> {};

// Each device can add up to three problems: connection, pull and push. Rows are summed, and the
// comparison covers the state, the text and the number together.
TEST_P(OverallStatusTest, CountsOneProblemPerBrokenPart) {
  EXPECT_EQ(compute_overall_status(GetParam().rows), GetParam().expected);
}

constexpr auto OK = SyncStatus::OK;
constexpr auto UNKNOWN = SyncStatus::UNKNOWN;

// "offline_never_synced" gives 1 + 1 + 1 = 3, as an unknown sync state counts as a problem. In
// "problems_add_up_over_devices" the first device adds 2 (connection and pull) and the second adds
// 1 (push), again 3. An empty list is a warning with 0 problems, not "OK". The wording changes
// between "1 problem" and "3 problems".
INSTANTIATE_TEST_SUITE_P(
    Cases, OverallStatusTest,
    ::testing::Values(
        StatusCase{"no_devices", {}, {"warning", "No devices selected", 0}},
        StatusCase{"all_working", {row(ConnectionStatus::CONNECTED, OK, OK)}, {"ok", "OK", 0}},
        StatusCase{"offline_never_synced",
                   {row(ConnectionStatus::DISCONNECTED, UNKNOWN, UNKNOWN)},
                   {"error", "3 problems", 3}},
        StatusCase{"no_connection_record_counts_as_disconnected",
                   {row(std::nullopt, OK, OK)},
                   {"error", "1 problem", 1}},
        StatusCase{"connecting_is_not_connected",
                   {row(ConnectionStatus::CONNECTING, OK, OK)},
                   {"error", "1 problem", 1}},
        StatusCase{"data_problem_of_pull",
                   {row(ConnectionStatus::CONNECTED, SyncStatus::DATA_PROBLEM, OK),
                    row(ConnectionStatus::CONNECTED, OK, OK)},
                   {"error", "1 problem", 1}},
        StatusCase{"problems_add_up_over_devices",
                   {row(ConnectionStatus::ERROR, SyncStatus::CONNECTION_PROBLEM, OK),
                    row(ConnectionStatus::CONNECTED, OK, SyncStatus::CONNECTION_PROBLEM)},
                   {"error", "3 problems", 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// The result is not scanned again. Three breaks are one pair plus one left over, which gives two;
// four are two pairs, which also gives two. Repeating until no pair remained would leave a single
// break in both cases.
TEST(AlertRecordView, ReducesEachPairOfLineBreaksOnceInOnePass) {
  const struct {
    QString message;
    QString shown;
  } cases[] = {
      {"a\n\nb", "a\nb"},       {"a\nb", "a\nb"}, {"a\n\n\nb", "a\n\nb"},
      {"a\n\n\n\nb", "a\n\nb"}, {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(reduce_double_line_breaks(c.message), c.shown) << c.message.toStdString();
}

// List order decides, so b.MP4 wins over the later c.mkv, and the file name keeps its letter case.
// The path "/c/mp4" is refused because it has no extension. Text that does not parse as JSON
// yields no file instead of an error.
TEST(AlertRecordView, PlaysTheFirstVideoAttachmentInAnyLetterCase) {
  const struct {
    const char* json;
    std::optional<QString> file;
  } cases[] = {
      {R"(["/c/a.jpg","/c/b.MP4","/c/c.mkv"])", QString("/c/b.MP4")},
      {R"(["/c/a.Mkv"])", QString("/c/a.Mkv")},
      {R"(["/c/a.jpg","/c/mp4"])", std::nullopt},
      {"", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(first_playable_attachment(c.json), c.file) << c.json;
}

TEST(AlertRecordView, ReadsUnreadFromEmptyOrZeroAndShowsDatesDayFirst) {
  QSqlRecord record;
  record.append(QSqlField("is_read", QMetaType(QMetaType::QString)));
  // The flag may arrive as null, text or number, and all four forms have to mean unread.
  for (const QVariant& value : {QVariant(), QVariant(QString()), QVariant(0), QVariant("0")}) {
    record.setValue("is_read", value);
    EXPECT_TRUE(is_unread(record)) << value.toString().toStdString();
  }
  record.setValue("is_read", 1);
  EXPECT_FALSE(is_unread(record));

  // Milliseconds are dropped from the display, and text that is not a date is returned unchanged.
  EXPECT_EQ(display_date_time(QString("2024-03-05T15:07:09.123")), "05.03.2024 15:07:09");
  EXPECT_EQ(display_date_time(QString("2024-03-05T15:07:09")), "05.03.2024 15:07:09");
  EXPECT_EQ(display_date_time(QString("garbage")), "garbage");
}

}  // namespace
}  // namespace corvexa::dashboards
