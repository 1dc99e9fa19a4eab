#pragma once
// A store in a temporary folder, and alert records made to order.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>

#include "dashboards/store/alerts_data_sync.h"
#include "dashboards/store/alerts_database.h"

namespace corvexa::dashboards::test {

struct AlertFields {
  double ts = 0;
  QString title = QStringLiteral("People at the door");
  QString message = QStringLiteral("Detected 1 object(s) in region door.");
  QString type = QStringLiteral("zone_person");
  QJsonArray attachments = {};
};

QJsonObject alert_record(const AlertFields& fields);

class StoreFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  AlertsDataSyncOptions options() const;
  // Makes store_ with these options (the folders of the fixture's own).
  void make_store(AlertsDataSyncOptions options);
  // Writes the records of one serial straight into the table; the count added.
  int insert(const QString& serial, const QList<AlertFields>& fields_list);
  int row_count(const QString& where = QStringLiteral("1"));
  // The number one statement gives (-1 when it fails); or runs it for its effect.
  int number(const QString& statement);

  QTemporaryDir dir_;
  std::unique_ptr<AlertsDataSync> store_;
};

}  // namespace corvexa::dashboards::test
