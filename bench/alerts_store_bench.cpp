// The alerts store at size. Ingest: 100,000 alert records as a pull gets
// them (the JSON answer parsed, then the pull's own storing: each record
// checked and turned into a row, stored in the pull's transactions, its
// notifications sent without their pauses), beside the sqlite3 shell
// importing the same rows in one transaction into the same schema; then the
// time the word index takes to catch up behind it. Dashboard: a store of 1,000,000 alerts across 50
// devices; the first page as a dashboard loads it (a model with its filter: the count and the first
// 128 rows), the next page, and a two-word search. Prints the medians against the targets (ingest
// >= 100,000 rows/s; first page < 50 ms, next page < 20 ms, search < 200 ms), and how many alerts
// the search found.

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "dashboards/store/alert_row_builder.h"
#include "dashboards/store/alerts_data_sync.h"
#include "dashboards/store/alerts_database.h"
#include "dashboards/store/alerts_model.h"

namespace {

using namespace corvexa::dashboards;

constexpr int INGEST_ROWS = 100000;
constexpr int INGEST_ROUNDS = 3;
constexpr int STORE_ROWS = 1000000;
constexpr int DEVICES = 50;
constexpr int PAGE_ROUNDS = 9;
const QString SQLITE3 = QStringLiteral("/usr/bin/sqlite3");
const QStringList CATEGORIES{"zone_person", "zone_person_alert", "line_crossing", "tampering"};
// Sixteen kinds of alert, one of them about an open door, and eight regions,
// one of them a door: the searched words are in some alerts, not in all.
const QStringList TITLES{
    "People in zone",  "Vehicle stopped",  "Door open too long", "Crowd near the exit",
    "Camera moved",    "Input problem",    "Line crossed",       "Loitering detected",
    "Queue too long",  "Helmet missing",   "Fire exit blocked",  "Object left behind",
    "Wrong direction", "Speeding vehicle", "Intrusion at night", "Fall detected"};
const QStringList REGIONS{"zone1", "lot", "entrance", "hall", "door", "platform", "gate", "yard"};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

QString serial(int device) { return QStringLiteral("SN-%1").arg(device, 4, 10, QChar('0')); }

QJsonObject record(qint64 i) {
  const int kind = int(i % TITLES.size());
  return QJsonObject{
      {"_data_ts", 1.6e12 + double(i) * 1000.0},
      {"title", TITLES[kind]},
      {"message", QStringLiteral("Detected %1 object(s) in region %2.")
                      .arg(1 + i % 7)
                      .arg(REGIONS[int(i / TITLES.size() % REGIONS.size())])},
      {ALERT_CATEGORY_MEMBER, CATEGORIES[int(i % CATEGORIES.size())]},
      {"_data",
       QJsonObject{{"tags", QJsonObject{{"pipeline", "entrance"}, {"source", "stream1"}}},
                   {"attachments",
                    i % 3 ? QJsonArray{}
                          : QJsonArray{QStringLiteral("/data/rec/alerts/alert-%1.mp4").arg(i)}}}}};
}

QByteArray pull_answer(int rows) {
  QJsonArray items;
  for (int i = 0; i < rows; ++i) items.append(record(i));
  return QJsonDocument(QJsonObject{{"_status", "OK"}, {"_items", items}})
      .toJson(QJsonDocument::Compact);
}

AlertsDataSyncOptions store_options(const QString& folder) {
  AlertsDataSyncOptions options;
  options.folder = folder;
  options.media_cache_folder = folder + "_media_cache";
  options.notify_pause = std::chrono::milliseconds(0);
  return options;
}

// A fresh store (the schema made as the console makes it) in `folder`.
QString fresh_store(const QString& folder) {
  AlertsDataSync sync(store_options(folder));
  return sync.database_path();
}

struct IngestRates {
  double stored = 0;   // rows/s into the table
  double indexed = 0;  // rows/s of the word index catching up afterwards
};

IngestRates ingest_like_a_pull(const QByteArray& answer, const QString& folder) {
  AlertsDataSync sync(store_options(folder));
  int stored = 0;
  QObject::connect(&sync, &AlertsDataSync::rows_added,
                   [&](const QString&, int count) { stored += count; });
  QElapsedTimer timer;
  timer.start();
  const QJsonArray items = QJsonDocument::fromJson(answer).object().value("_items").toArray();
  sync.store_pulled("SN-0001", "bench", items);
  const double store_seconds = double(timer.nsecsElapsed()) / 1e9;
  timer.restart();
  sync.index_words();
  const double index_seconds = double(timer.nsecsElapsed()) / 1e9;
  sync.close();
  if (stored != INGEST_ROWS) std::printf("  (stored %d of %d)\n", stored, INGEST_ROWS);
  return {double(stored) / store_seconds, double(stored) / index_seconds};
}

QString sql_text(const QVariant& value) {
  if (value.isNull()) return QStringLiteral("NULL");
  if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QDateTime) {
    QString text = value.typeId() == QMetaType::QDateTime
                       ? value.toDateTime().toString(Qt::ISODateWithMs)
                       : value.toString();
    return "'" + text.replace("'", "''") + "'";
  }
  return value.toString();
}

// The same rows as one transaction of plain INSERTs for the sqlite3 shell.
QByteArray import_script(const QByteArray& answer) {
  const QJsonArray items = QJsonDocument::fromJson(answer).object().value("_items").toArray();
  const QDateTime now = QDateTime::currentDateTime();
  QByteArray script = "PRAGMA synchronous=NORMAL;\nBEGIN;\n";
  QString problem;
  for (const QJsonValue& item : items) {
    const auto row = AlertRowBuilder::build("SN-0001", "bench", item.toObject(), now, &problem);
    QStringList values;
    for (const QVariant& value : row->values) values << sql_text(value);
    script += "INSERT INTO alerts VALUES (" + values.join(", ").toUtf8() + ");\n";
  }
  return script + "COMMIT;\n";
}

double ingest_with_the_shell(const QByteArray& script, const QString& path) {
  QProcess shell;
  QElapsedTimer timer;
  timer.start();
  shell.start(SQLITE3, {path});
  shell.write(script);
  shell.closeWriteChannel();
  shell.waitForFinished(-1);
  const double seconds = double(timer.nsecsElapsed()) / 1e9;
  if (shell.exitCode() != 0)
    std::printf("  sqlite3: %s\n", shell.readAllStandardError().constData());
  return INGEST_ROWS / seconds;
}

void bench_ingest(const QString& root) {
  const QByteArray answer = pull_answer(INGEST_ROWS);
  const QByteArray script = import_script(answer);
  std::vector<double> stored, indexed, overall, shell;
  for (int round = 0; round < INGEST_ROUNDS; ++round) {
    const IngestRates rates =
        ingest_like_a_pull(answer, root + QStringLiteral("/ours%1").arg(round));
    stored.push_back(rates.stored);
    indexed.push_back(rates.indexed);
    overall.push_back(1.0 / (1.0 / rates.stored + 1.0 / rates.indexed));
    shell.push_back(
        ingest_with_the_shell(script, fresh_store(root + QStringLiteral("/shell%1").arg(round))));
  }
  std::printf("Ingest of %d pulled alerts (median of %d):\n", INGEST_ROWS, INGEST_ROUNDS);
  std::printf("  store, transactions of %d:      %9.0f rows/s  (target >= 100000) %s\n",
              AlertsDataSync::PULL_TRANSACTION, median(stored),
              median(stored) >= 100000 ? "OK" : "MISSED");
  std::printf("  sqlite3 shell, one transaction: %9.0f rows/s  (store/shell %.2f)\n", median(shell),
              median(stored) / median(shell));
  std::printf("  word index catching up after:   %9.0f rows/s  (stored and indexed: %.0f rows/s)\n",
              median(indexed), median(overall));
}

void fill_large_store(const QString& path) {
  QSqlDatabase db = AlertsDatabase::open(path, "bench_fill");
  const QDateTime now = QDateTime::currentDateTime();
  QList<AlertRow> batch;
  QString problem;
  for (int i = 0; i < STORE_ROWS; ++i) {
    if (auto row = AlertRowBuilder::build(serial(i % DEVICES), "bench", record(i), now, &problem))
      batch.append(std::move(*row));
    if (batch.size() == 10000) {
      AlertsDatabase::insert_rows(db, batch, {});
      batch.clear();
    }
  }
  AlertsDatabase::insert_rows(db, batch, {});
  while (AlertsDatabase::index_words(db, 100000) > 0) {
  }
  db = QSqlDatabase();
  AlertsDatabase::close_connection("bench_fill");
}

struct PageTimes {
  double first = 0, next = 0, search = 0;
  int total = 0, search_total = 0;
};

PageTimes page_times(AlertsDataSync& sync, const QString& devices, const QString& categories) {
  std::vector<double> first, next, search;
  PageTimes result;
  for (int round = 0; round < PAGE_ROUNDS; ++round) {
    QElapsedTimer timer;
    timer.start();
    AlertsModel* model = sync.get_model(QStringLiteral("bench%1").arg(round));
    model->set_filter(devices, categories, true);
    first.push_back(double(timer.nsecsElapsed()) / 1e6);
    result.total = model->get_total_row_count();
    timer.restart();
    model->fetchMore({});
    next.push_back(double(timer.nsecsElapsed()) / 1e6);
    timer.restart();
    model->do_search({"door", "open"});
    search.push_back(double(timer.nsecsElapsed()) / 1e6);
    result.search_total = model->get_total_row_count();
    model->close_model();
    delete model;
  }
  result.first = median(first);
  result.next = median(next);
  result.search = median(search);
  return result;
}

void print_pages(const char* what, const PageTimes& t) {
  std::printf("  %s (%d rows, %d found):\n", what, t.total, t.search_total);
  std::printf("    first page %7.2f ms (target < 50)  %s\n", t.first,
              t.first < 50 ? "OK" : "MISSED");
  std::printf("    next page  %7.2f ms (target < 20)  %s\n", t.next, t.next < 20 ? "OK" : "MISSED");
  std::printf("    search     %7.2f ms (target < 200) %s\n", t.search,
              t.search < 200 ? "OK" : "MISSED");
}

void bench_dashboard(const QString& root) {
  AlertsDataSync sync(store_options(root + "/large"));
  QElapsedTimer timer;
  timer.start();
  fill_large_store(sync.database_path());
  std::printf("Store of %d alerts across %d devices filled in %.1f s\n", STORE_ROWS, DEVICES,
              double(timer.elapsed()) / 1000.0);
  QStringList all_devices;
  for (int d = 0; d < DEVICES; ++d) all_devices << serial(d);
  std::printf("Dashboard pages (median of %d, word index: FTS5 trigram):\n", PAGE_ROUNDS);
  print_pages("all 50 devices, all categories",
              page_times(sync, all_devices.join(','), CATEGORIES.join(',')));
  // More devices than a search scans through the filter's own index, fewer
  // than all: the word index, then the filter on each row it found.
  print_pages("25 devices, all categories",
              page_times(sync, all_devices.mid(0, 25).join(','), CATEGORIES.join(',')));
  print_pages("5 devices, 1 category",
              page_times(sync, all_devices.mid(0, 5).join(','), CATEGORIES[2]));
  sync.close();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QLoggingCategory::setFilterRules(QStringLiteral("app.*.debug=false\napp.*.info=false"));
  QTemporaryDir dir;
  if (!QFile::exists(SQLITE3)) {
    std::printf("%s is missing (Debian package sqlite3)\n", qPrintable(SQLITE3));
    return 1;
  }
  // "--ingest" or "--dashboard" runs that half alone.
  const QStringList arguments = app.arguments().mid(1);
  if (!arguments.contains("--dashboard")) bench_ingest(dir.path());
  if (!arguments.contains("--ingest")) bench_dashboard(dir.path());
  return 0;
}
