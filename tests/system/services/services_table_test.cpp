// The services table as the services tab shows it: the device's state names
// mapped to states and colours, the "#" filters, and sorting by state in the
// order of the state values.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

#include "system/services/services_list_widget.h"
#include "system/services/services_table_model.h"

namespace corvexa::system {
namespace {

QStringList column(const QAbstractItemModel& model, int column) {
  QStringList values;
  for (int row = 0; row < model.rowCount(); ++row)
    values << model.index(row, column).data().toString();
  return values;
}

TEST(ServicesTableTest, StatesAreMappedAndColouredUnknownNamesAmber) {
  ServicesTableModel model;
  ASSERT_TRUE(model.set_services(
      QJsonObject{{"a-web", "running"}, {"b-cron", "dead"}, {"c-disk", "failed"}, {"d-odd", 7}}));
  EXPECT_EQ(column(model, ServicesTableModel::STATUS),
            (QStringList{"running", "unknown", "failed", "unknown"}));
  const auto colour = [&](int row) {
    return model.index(row, ServicesTableModel::STATUS).data(Qt::ForegroundRole).value<QColor>();
  };
  EXPECT_EQ(colour(0), QColor("#1CC650"));
  EXPECT_EQ(colour(1), QColor("#F5AE52"));
  EXPECT_EQ(colour(2), QColor("#C23B23"));
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Service");
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Status");

  const struct {
    const char* name;
    QColor colour;
  } states[] = {{"unknown", "#F5AE52"}, {"waiting", "#F5AE52"}, {"running", "#1CC650"},
                {"exited", "#C23B23"},  {"mounted", "#1CC650"}, {"failed", "#C23B23"}};
  for (int value = 0; value < 6; ++value) {
    const ServiceState state = service_state_from_name(states[value].name);
    EXPECT_EQ(int(state), value) << states[value].name;
    EXPECT_EQ(service_state_name(state), states[value].name);
    EXPECT_EQ(service_state_colour(state), states[value].colour) << states[value].name;
  }
  EXPECT_EQ(service_state_from_name("Running"), ServiceState::unknown) << "names are exact";
}

TEST(ServicesTableTest, FiltersShowTheirStateAndSortingByStateFollowsTheValues) {
  ServicesTableModel model;
  model.set_services(QJsonObject{{"web", "running"},
                                 {"cron", "dead"},
                                 {"disk", "failed"},
                                 {"boot", "mounted"},
                                 {"net", "waiting"},
                                 {"job", "exited"}});
  ServicesFilterModel view;
  view.setSourceModel(&model);
  const struct {
    QString filter;
    QStringList names;
  } cases[] = {
      {"", {"boot", "cron", "disk", "job", "net", "web"}},
      {"unknown", {"cron"}},
      {"RUNNING", {"web"}},
      {"failed", {"disk"}},
  };
  view.sort(ServicesTableModel::SERVICE, Qt::AscendingOrder);
  for (const auto& c : cases) {
    view.set_state_filter(c.filter);
    EXPECT_EQ(column(view, ServicesTableModel::SERVICE), c.names) << c.filter.toStdString();
  }
  view.set_state_filter("");
  view.sort(ServicesTableModel::STATUS, Qt::AscendingOrder);
  EXPECT_EQ(column(view, ServicesTableModel::STATUS),
            (QStringList{"unknown", "waiting", "running", "exited", "mounted", "failed"}));
  view.sort(ServicesTableModel::STATUS, Qt::DescendingOrder);
  EXPECT_EQ(column(view, ServicesTableModel::STATUS).first(), "failed");
  EXPECT_EQ(service_filter_states(),
            (QStringList{"failed", "mounted", "exited", "running", "waiting", "unknown"}));
}

TEST(ServicesTableTest, AnAnswerThatIsNoMapEmptiesTheTable) {
  ServicesTableModel model;
  model.set_services(QJsonObject{{"web", "running"}});
  EXPECT_FALSE(model.set_services(QJsonArray{"api error"}));
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_FALSE(model.set_services(QJsonValue("api error")));
}

TEST(ServicesListTest, RefreshFillsTheTableFiltersNarrowItAndARowNamesItsService) {
  int asked = 0;
  ServicesListWidget list([&](std::function<void(const QJsonValue&)> done) {
    ++asked;
    done(QJsonObject{{"cron", "dead"}, {"disk", "failed"}, {"web", "running"}});
  });
  list.refresh();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(list.refresh_button()->isEnabled());
  EXPECT_EQ(list.shown()->rowCount(), 3);
  list.filter_button("unknown")->click();
  ASSERT_EQ(list.shown()->rowCount(), 1);
  EXPECT_TRUE(list.filter_button("unknown")->font().bold());
  EXPECT_FALSE(list.filter_button("")->font().bold());
  EXPECT_EQ(list.filter_button("")->text(), "#ALL");

  QSignalSpy chosen(&list, &ServicesListWidget::service_selected);
  list.table()->selectRow(0);
  ASSERT_EQ(chosen.size(), 1);
  EXPECT_EQ(chosen.at(0).at(0).toString(), "cron");
}

}  // namespace
}  // namespace corvexa::system
