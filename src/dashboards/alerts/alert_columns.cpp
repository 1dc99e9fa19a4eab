/*
 * Prepares the alert table's header in two separate steps. Texts go into the model by column
 * position, so they depend on the store's column order, while the shown columns are found by field
 * name. Arranging hides all columns, reveals and sizes the listed ones, then moves sections by
 * visual position, which needs a header still in the store's order.
 */
#include "dashboards/alerts/alert_columns.h"

#include <QHeaderView>
#include <QTableView>

#include "dashboards/store/alerts_model.h"

namespace corvexa::dashboards {

namespace {

struct ShownColumn {
  const char* name;
  QHeaderView::ResizeMode mode;
};

const ShownColumn SHOWN[] = {
    {"device_name", QHeaderView::Stretch},
    {"title", QHeaderView::Stretch},
    {"alert_type", QHeaderView::ResizeToContents},
    {"created_at", QHeaderView::ResizeToContents},
    {"attachments_status", QHeaderView::ResizeToContents},
    {"is_favorite", QHeaderView::ResizeToContents},
};

// Visual moves from the store's order to favourite, attachment state,
// Created, Alert, Device, Title.
const std::pair<int, int> MOVES[] = {{8, 0}, {6, 1}, {16, 0}, {10, 1}};

}  // namespace

const QStringList& alert_column_texts() {
  static const QStringList texts{"TS",
                                 "SN",
                                 "Device",
                                 "Title",
                                 "Message",
                                 "Alert",
                                 "Tags",
                                 "Received",
                                 "Created",
                                 "",
                                 "Attachments",
                                 "",
                                 "LAT",
                                 "LON",
                                 "Attachments local",
                                 "Preview",
                                 "",
                                 "Attachments size"};
  return texts;
}

void set_alert_column_texts(AlertsModel* model) {
  const QStringList& texts = alert_column_texts();
  // Stops at the shorter of the two, so a model with fewer columns than texts is never asked for a
  // column it lacks.
  for (int column = 0; column < texts.size() && column < model->columnCount(); ++column)
    model->setHeaderData(column, Qt::Horizontal, texts.at(column));
}

void arrange_alert_columns(QTableView* table, const AlertsModel* model) {
  QHeaderView* header = table->horizontalHeader();
  for (int column = 0; column < model->columnCount(); ++column)
    table->setColumnHidden(column, true);
  for (const ShownColumn& shown : SHOWN) {
    const int column = model->fieldIndex(QString::fromLatin1(shown.name));
    // A name the model does not have gives -1, which is no valid section for the calls below.
    if (column < 0) continue;
    table->setColumnHidden(column, false);
    header->setSectionResizeMode(column, shown.mode);
  }
  // Moves count hidden sections and build on each other: {8, 0}, {6, 1} and {16, 0} give 16, 8, 5,
  // 0, 1, 2, 3, 4, 6, 7, 9, so {10, 1} fetches column 9 and the order starts 16, 9, 8, 5. Running
  // them twice on one header would move other columns. Position 16 must exist, hence the test.
  if (header->count() > 16)
    for (const auto& [from, to] : MOVES) header->moveSection(from, to);
  // The order is fixed by the store (newest first); the header only says so.
  header->setSectionsClickable(false);
  header->setSortIndicatorShown(true);
  header->setSortIndicator(model->fieldIndex(QStringLiteral("created_at")), Qt::DescendingOrder);
}

}  // namespace corvexa::dashboards
