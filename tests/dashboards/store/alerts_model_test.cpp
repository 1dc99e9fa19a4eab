// The dashboards' table model over a store on a temporary folder: filters,
// pages, word search, the read and favourite marks and reloads coalesced
// from bursts of the store's notifications.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include "dashboards/store/alerts_model.h"
#include "store_fixture.h"

namespace corvexa::dashboards::test {
namespace {

using namespace std::chrono_literals;

class AlertsModelTest : public StoreFixture {
protected:
  void SetUp() override {
    StoreFixture::SetUp();
    make_store(options());
  }
  void TearDown() override {
    for (AlertsModel* model : models_) {
      model->close_model();
      delete model;
    }
    StoreFixture::TearDown();
  }
  AlertsModel* model(const QString& devices, const QString& categories) {
    AlertsModel* made = store_->get_model(QStringLiteral("view%1").arg(models_.size()));
    models_.append(made);
    made->set_filter(devices, categories, true);
    return made;
  }
  static QList<double> timestamps(const AlertsModel& model) {
    QList<double> list;
    for (int row = 0; row < model.rowCount(); ++row) list << model.record(row).value(0).toDouble();
    return list;
  }
  QList<AlertsModel*> models_;
};

TEST_F(AlertsModelTest, FilterMatchesTheDashboardsDevicesAndCategories) {
  insert("SN-A", {{1, "a", "a", "zone_person"}, {2, "a", "a", "zone_person_alert"}});
  insert("SN-B", {{3, "b", "b", "zone_person"}, {4, "b", "b", "line_crossing"}});
  insert("SN-C", {{5, "c", "c", "zone_person"}});
  struct Case {
    const char* devices;
    const char* categories;
    QList<double> expected;
  };
  const Case cases[] = {
      {"SN-A", "zone_person", {1}},
      {"SN-A,SN-B", "zone_person,zone_person_alert", {3, 2, 1}},
      {"SN-A,SN-B,SN-C", "zone_person,zone_person_alert,line_crossing", {5, 4, 3, 2, 1}},
      {"", "zone_person", {}},  // a dashboard without devices
      {"SN-A,SN-B", "", {}},
      {"SN-X", "zone_person", {}},
  };
  for (const Case& c : cases) {
    AlertsModel* m = model(c.devices, c.categories);
    EXPECT_EQ(timestamps(*m), c.expected) << c.devices << " / " << c.categories;
    EXPECT_EQ(m->get_total_row_count(), c.expected.size()) << c.devices;
    EXPECT_FALSE(m->canFetchMore());
  }
}

class AlertsModelPagingTest : public AlertsModelTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AlertsModelPagingTest, PagesOf128NewestFirstWithoutGapsOrRepeats) {
  QList<AlertFields> alerts;
  // Two devices share timestamps: the order must still be total for paging.
  for (int i = 0; i < 300; ++i) alerts.append(AlertFields{double(1000 + i)});
  insert("SN-A", alerts);
  insert("SN-B", alerts);
  // A busy device outside the filter: the same pages whether they are read
  // in time order (the filter is the whole store) or through the filter's
  // index (a small share of it).
  const bool beside_a_busy_device = GetParam();
  if (beside_a_busy_device) {
    QList<AlertFields> busy;
    for (int i = 0; i < 20000; ++i) busy.append(AlertFields{double(2000 + i)});
    insert("SN-BUSY", busy);
  }
  AlertsModel* m = model("SN-A,SN-B", "zone_person");
  EXPECT_EQ(m->rowCount(), AlertsModel::CHUNK_SIZE);
  EXPECT_EQ(m->get_total_row_count(), 600);
  QList<int> sizes{m->rowCount()};
  while (m->canFetchMore()) {
    m->fetchMore({});
    sizes << m->rowCount();
  }
  EXPECT_EQ(sizes, QList<int>({128, 256, 384, 512, 600}));
  QSet<QString> seen;
  double previous = 1e18;
  for (int row = 0; row < m->rowCount(); ++row) {
    const QSqlRecord record = m->record(row);
    const double ts = record.value("created_timestamp").toDouble();
    EXPECT_LE(ts, previous) << row;
    previous = ts;
    seen.insert(QString::number(ts) + record.value("serial_number").toString());
  }
  EXPECT_EQ(seen.size(), 600);

  EXPECT_EQ(m->columnCount(), 18);
  EXPECT_EQ(m->fieldIndex("title"), 3);
  EXPECT_EQ(m->fieldIndex("nothing"), -1);
  ASSERT_TRUE(m->setHeaderData(3, Qt::Horizontal, "Title"));
  EXPECT_EQ(m->headerData(3, Qt::Horizontal).toString(), "Title");
  EXPECT_EQ(m->headerData(4, Qt::Horizontal).toString(), "message");
  EXPECT_FALSE(m->data(m->index(0, 3), Qt::DecorationRole).isValid());
}

INSTANTIATE_TEST_SUITE_P(Filters, AlertsModelPagingTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "BesideABusyDevice" : "WholeStore");
                         });

// The three ways of searching: through the filter's own index (a small
// filter), and through the word index (a filter over more rows than the
// limit) once it holds the rows and while they are still behind it.
enum class SearchWay { FILTER_INDEX, WORD_INDEX, WORD_INDEX_BEHIND };

class AlertsModelSearchTest : public AlertsModelTest,
                              public ::testing::WithParamInterface<SearchWay> {};

TEST_P(AlertsModelSearchTest, EveryWordInTheTitleOrEveryWordInTheMessageAsLikeFindsThem) {
  insert("SN-A", {
                     {1, "Door open at the entrance", "nothing to add"},
                     {2, "Door", "open"},  // words split between the two
                     {3, "Parking", "The DOOR is OPEN again"},
                     {4, "Open the window", "door closed"},
                     {5, "Doorway reopened", "-"},  // substrings count, as with LIKE
                     {6, "Vehicles", "none"},
                     {7, "Zone_1 crowded", "-"},
                     {8, "Zone11 quiet", "-"},  // "_" is LIKE's any character
                     {9, "Say \"quoted\" twice", "-"},
                     {10, "T\u00fcr offen", "-"},  // LIKE folds ASCII letters only
                     {11, "T\u00dcR OFFEN", "-"},
                 });
  if (GetParam() != SearchWay::WORD_INDEX_BEHIND) store_->index_words();
  struct Case {
    QStringList words;
    QList<double> expected;
  };
  const Case cases[] = {
      {{"door", "open"}, {5, 3, 1}},
      {{"DOOR"}, {5, 4, 3, 2, 1}},
      {{"op"}, {5, 4, 3, 2, 1}},  // shorter than a trigram
      {{"door", "", "open"}, {5, 3, 1}},
      {{"window", "closed"}, {}},
      {{"zone_1"}, {8, 7}},
      {{"\"quoted\""}, {9}},
      {{"T\u00dcR"}, {10}},  // the word lower-cased, "\u00dc" kept in the title
      {{"t\u00fcr", "off"}, {10}},
      {{}, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
  };
  AlertsModel* m = model("SN-A", "zone_person");
  if (GetParam() != SearchWay::FILTER_INDEX) m->set_search_scan_limit(0);
  for (const Case& c : cases) {
    const std::string name = c.words.join('+').toStdString();
    m->do_search(c.words);
    EXPECT_EQ(timestamps(*m), c.expected) << name;
    EXPECT_EQ(m->get_total_row_count(), c.expected.size()) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, AlertsModelSearchTest,
                         ::testing::Values(SearchWay::FILTER_INDEX, SearchWay::WORD_INDEX,
                                           SearchWay::WORD_INDEX_BEHIND),
                         [](const ::testing::TestParamInfo<SearchWay>& info) {
                           switch (info.param) {
                             case SearchWay::FILTER_INDEX: return std::string("FilterIndex");
                             case SearchWay::WORD_INDEX: return std::string("WordIndex");
                             default: return std::string("WordIndexBehind");
                           }
                         });

TEST_F(AlertsModelTest, MarksReachEveryModelShowingTheRecord) {
  insert("SN-A", {{1}, {2}});
  AlertsModel* first = model("SN-A", "zone_person");
  AlertsModel* second = model("SN-A", "zone_person");
  QSignalSpy changed(second, &QAbstractItemModel::dataChanged);
  QSignalSpy stored(store_.get(), &AlertsDataSync::record_changed);
  const int is_read = first->fieldIndex("is_read");
  const int is_favorite = first->fieldIndex("is_favorite");
  // Row 1 is the older alert (newest first).
  first->alert_set_read(1, "SN-A");
  first->alert_set_favorite(1, "SN-A", 1);
  EXPECT_EQ(stored.size(), 2);
  QTRY_COMPARE(changed.size(), 2);
  for (AlertsModel* m : {first, second}) {
    EXPECT_EQ(m->data(m->index(1, is_read)).toInt(), 1);
    EXPECT_EQ(m->data(m->index(1, is_favorite)).toInt(), 1);
    EXPECT_EQ(m->data(m->index(0, is_read)).toInt(), 0);
  }
  EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
}

TEST_F(AlertsModelTest, BurstsOfNotificationsGiveOneReloadAndSummedCounts) {
  insert("SN-A", {{1}});
  AlertsModel* m = model("SN-A,SN-B", "zone_person");
  m->set_reload_interval(200ms);
  QSignalSpy resets(m, &QAbstractItemModel::modelReset);
  QSignalSpy announced(m, &AlertsModel::rows_added);
  QList<AlertFields> more;
  for (int i = 0; i < 40; ++i) more.append(AlertFields{double(100 + i)});
  insert("SN-A", more);
  for (int i = 0; i < 40; ++i) Q_EMIT store_->rows_added("SN-A", 1);
  Q_EMIT store_->rows_added("SN-B", 0);
  Q_EMIT store_->rows_added("SN-OTHER", 5);  // not on this dashboard
  QTRY_COMPARE(announced.size(), 2);
  QTest::qWait(300);
  EXPECT_EQ(resets.size(), 1);
  EXPECT_EQ(m->rowCount(), 41);
  EXPECT_EQ(announced.at(0), QVariantList({"SN-A", 40}));
  EXPECT_EQ(announced.at(1), QVariantList({"SN-B", 0}));

  // Counts of 0 only: announced again, nothing reloaded.
  Q_EMIT store_->rows_added("SN-A", 0);
  QTRY_COMPARE(announced.size(), 3);
  EXPECT_EQ(resets.size(), 1);
}

// The search tab's model: new alerts announced before the first search load
// nothing (its total stays 0); after a search they reload it.
TEST_F(AlertsModelTest, UnsearchedModelStaysEmptyUntilItsFirstSearch) {
  insert("SN-A", {{1}, {2}});
  AlertsModel* m = store_->get_model("search_view");
  models_.append(m);
  m->set_reload_interval(0ms);
  m->set_filter("SN-A", "zone_person", false);
  m->set_total_row_count(0);
  QSignalSpy announced(m, &AlertsModel::rows_added);
  Q_EMIT store_->rows_added("SN-A", 2);
  QTRY_COMPARE(announced.size(), 1);
  EXPECT_EQ(m->rowCount(), 0);
  EXPECT_EQ(m->get_total_row_count(), 0);

  m->set_total_row_count(AlertsModel::CHUNK_SIZE);
  m->do_search({});
  EXPECT_EQ(m->rowCount(), 2);
  insert("SN-A", {{3}});
  Q_EMIT store_->rows_added("SN-A", 1);
  QTRY_COMPARE(m->rowCount(), 3);
}

TEST_F(AlertsModelTest, ClosedModelIsEmptyAndDeaf) {
  insert("SN-A", {{1}});
  AlertsModel* m = model("SN-A", "zone_person");
  ASSERT_EQ(m->rowCount(), 1);
  m->close_model();
  EXPECT_EQ(m->rowCount(), 0);
  EXPECT_FALSE(m->canFetchMore());
  QSignalSpy announced(m, &AlertsModel::rows_added);
  Q_EMIT store_->rows_added("SN-A", 1);
  QTest::qWait(50);
  EXPECT_EQ(announced.size(), 0);
}

}  // namespace
}  // namespace corvexa::dashboards::test
