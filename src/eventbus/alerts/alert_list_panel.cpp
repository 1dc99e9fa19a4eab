/*
 * Shows one AlertListModel in two views stacked on each other, a sortable table and an icon grid,
 * each behind its own proxy. Choosing a rule in either view ends in rule_chosen() with the rule's
 * name, while the add, clone and delete buttons only emit requests and change no rule here. The
 * views keep separate selections: selected_name() asks the shown one, and select_name() sets both.
 * Font, icon sizes and column widths are recomputed by apply_scale() whenever the model's rows or
 * the scale change.
 */
#include "eventbus/alerts/alert_list_panel.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "eventbus/alerts/alert_list_model.h"

namespace corvexa::eventbus {

AlertListPanel::AlertListPanel(AlertListModel* model, QWidget* parent)
    : QWidget(parent), model_(model) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(make_buttons());
  // Fills views_, table_ and grid_, which the next line and apply_scale() at the end of the
  // constructor need.
  make_views();
  layout->addWidget(views_, 1);
  layout->addWidget(make_footer());
  connect(model_, &QAbstractItemModel::rowsInserted, this, &AlertListPanel::on_rows_changed);
  connect(model_, &QAbstractItemModel::rowsRemoved, this, &AlertListPanel::on_rows_changed);
  connect(model_, &QAbstractItemModel::dataChanged, this, &AlertListPanel::apply_scale);
  apply_scale();
}

QWidget* AlertListPanel::make_buttons() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addStretch(1);
  const std::pair<const char*, void (AlertListPanel::*)()> buttons[] = {
      {"Add alert", &AlertListPanel::add_requested},
      {"Clone alert", &AlertListPanel::clone_requested},
      {"Delete alert", &AlertListPanel::delete_requested}};
  // Each click is forwarded straight to one of the panel's own signals, so whoever listens to the
  // panel does the work.
  for (const auto& [label, signal] : buttons) {
    auto* button = new QPushButton(QString::fromLatin1(label), row);
    connect(button, &QPushButton::clicked, this, signal);
    layout->addWidget(button);
  }
  return row;
}

void AlertListPanel::make_views() {
  views_ = new QStackedWidget(this);
  table_proxy_ = new QSortFilterProxyModel(this);
  table_proxy_->setSourceModel(model_);
  table_ = new QTableView(views_);
  table_->setModel(table_proxy_);
  table_->setSortingEnabled(true);
  table_->sortByColumn(AlertListModel::NAME, Qt::AscendingOrder);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  // Connected after setModel(), because that call gives the view a new selection model. The signal
  // follows keyboard moves and select_name() as well as clicks.
  connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            // The current index turns invalid when, for example, the last row is removed; no rule
            // is announced then.
            if (!current.isValid()) return;
            // The current cell may be in the enabled or mode column, which has no rule name, so
            // the name is read from the category cell of the same row.
            Q_EMIT rule_chosen(table_proxy_->index(current.row(), AlertListModel::CATEGORY)
                                   .data(Qt::UserRole)
                                   .toString());
          });

  grid_proxy_ = new QSortFilterProxyModel(this);
  grid_proxy_->setSourceModel(model_);
  grid_ = new QListView(views_);
  grid_->setModel(grid_proxy_);
  // A list view shows a single column; the name column provides title, category icon and, under
  // UserRole, the rule name.
  grid_->setModelColumn(AlertListModel::NAME);
  grid_->setViewMode(QListView::IconMode);
  grid_->setMovement(QListView::Static);
  grid_->setFlow(QListView::LeftToRight);
  grid_->setWrapping(true);
  grid_->setUniformItemSizes(true);
  grid_->setLayoutMode(QListView::Batched);
  grid_->setBatchSize(100);
  grid_->setSpacing(5);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Only a click announces a rule here, so select_name() moving the grid's current item emits
  // nothing from the grid.
  connect(grid_, &QListView::clicked, this, [this](const QModelIndex& index) {
    Q_EMIT rule_chosen(index.data(Qt::UserRole).toString());
  });
  views_->addWidget(table_);
  views_->addWidget(grid_);
}

QWidget* AlertListPanel::make_footer() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  count_ = new QLabel(QStringLiteral("Number of alert: 0"), row);
  layout->addWidget(count_, 1);
  auto* switch_button = new QPushButton(QStringLiteral("Switch view"), row);
  connect(switch_button, &QPushButton::clicked, this, &AlertListPanel::switch_view);
  layout->addWidget(switch_button);
  scale_ = new QComboBox(row);
  for (int scale = 1; scale <= 15; scale += 2)
    scale_->addItem(QStringLiteral("%1x").arg(scale), scale);
  // Index 1 is 3x, the second of the steps 1, 3, 5 up to 15, and has to match the initial
  // scale_points_ of 3.
  scale_->setCurrentIndex(1);
  connect(scale_, &QComboBox::activated, this,
          [this](int index) { set_scale(scale_->itemData(index).toInt()); });
  layout->addWidget(scale_);
  return row;
}

QString AlertListPanel::selected_name() const {
  if (views_->currentWidget() == table_) {
    const QModelIndex current = table_->currentIndex();
    // A current cell can remain after its row was deselected, so being current is not enough to
    // count as selected.
    if (!current.isValid() || !table_->selectionModel()->isRowSelected(current.row(), {}))
      return {};
    return table_proxy_->index(current.row(), AlertListModel::CATEGORY)
        .data(Qt::UserRole)
        .toString();
  }
  const QModelIndex current = grid_->currentIndex();
  return current.isValid() && grid_->selectionModel()->isSelected(current)
             ? current.data(Qt::UserRole).toString()
             : QString();
}

void AlertListPanel::select_name(const QString& name) {
  // The table's sort order differs from the grid's, so the row has to be looked up in each proxy
  // separately.
  for (int row = 0; row < table_proxy_->rowCount(); ++row) {
    const QModelIndex index = table_proxy_->index(row, AlertListModel::CATEGORY);
    if (index.data(Qt::UserRole).toString() != name) continue;
    table_->selectRow(row);
    table_->setCurrentIndex(index);
  }
  for (int row = 0; row < grid_proxy_->rowCount(); ++row) {
    const QModelIndex index = grid_proxy_->index(row, AlertListModel::NAME);
    if (index.data(Qt::UserRole).toString() == name) grid_->setCurrentIndex(index);
  }
}

void AlertListPanel::switch_view() { views_->setCurrentIndex(views_->currentIndex() == 0 ? 1 : 0); }

void AlertListPanel::set_scale(int scale) {
  // The scale is the number of points added to the font. A value without an entry, such as 4,
  // still applies, but the box keeps its previous choice.
  scale_points_ = scale;
  const int index = scale_->findData(scale);
  if (index >= 0) scale_->setCurrentIndex(index);
  apply_scale();
}

void AlertListPanel::on_rows_changed() {
  apply_scale();
  count_->setText(QStringLiteral("Number of alerts: %1").arg(model_->rowCount()));
}

void AlertListPanel::apply_scale() {
  // Starts from the panel's own font and not from the table's, so repeated calls do not add up: 9
  // points at scale 3 give 12 each time.
  QFont font = this->font();
  font.setPointSize(font.pointSize() + scale_points_);
  table_->setFont(font);
  grid_->setFont(font);
  const QFontMetrics metrics(font);
  const int line = metrics.height();
  table_->verticalHeader()->setDefaultSectionSize(line + 10);
  // With a line height of 20, grid icons are 60 by 60, table icons 20 by 20 and table rows 30
  // high.
  grid_->setIconSize(QSize(3 * line, 3 * line));
  table_->setIconSize(QSize(line, line));
  for (int column = 1; column < AlertListModel::COLUMN_COUNT; ++column) {
    int widest = metrics.horizontalAdvance(
        model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    // Mode pictures are wide, so the column gets room for 3.5 line heights even though its text is
    // one number: 70 at a line height of 20, plus the margin of 10.
    if (column == AlertListModel::MODE) widest = qMax(widest, static_cast<int>(line * 3.5));
    for (int row = 0; row < model_->rowCount(); ++row)
      widest =
          qMax(widest, metrics.horizontalAdvance(model_->index(row, column).data().toString()));
    table_->setColumnWidth(column, widest + 10);
  }
}

}  // namespace corvexa::eventbus
