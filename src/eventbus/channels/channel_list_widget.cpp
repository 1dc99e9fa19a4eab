/*
 * Shows the channel rows as a table and as an icon grid, both reading one sorting proxy over the
 * model. The two views also share the table's selection model, so the current row survives a
 * switch of view. A change of current row or a click in the grid is mapped by section_at() to a
 * section name and sent out as section_selected. The row count label changes only when
 * update_count() is called.
 */
#include "eventbus/channels/channel_list_widget.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "eventbus/channels/channel_list_model.h"

namespace corvexa::eventbus {
namespace {
constexpr int MAX_SCALE = 15;
constexpr int PRESET_SCALE = 3;
}  // namespace

ChannelListWidget::ChannelListWidget(ChannelListModel* model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      sorted_(new QSortFilterProxyModel(this)),
      add_(new QPushButton(tr("Add channel"), this)),
      clone_(new QPushButton(tr("Clone channel"), this)),
      delete_(new QPushButton(tr("Delete channel"), this)),
      switch_(new QPushButton(tr("Switch view"), this)),
      scale_(new QComboBox(this)),
      views_(new QStackedWidget(this)),
      table_(new QTableView(this)),
      grid_(new QListView(this)),
      count_(new QLabel(tr("Number of channel: 0"), this)) {
  sorted_->setSourceModel(model_);
  const int line = fontMetrics().height();
  table_->setModel(sorted_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setIconSize(QSize(line, line));
  table_->setSortingEnabled(true);
  // Sorting acts on the proxy, so the grid follows the table's order, and a row the model appends
  // at its end appears at its sorted place.
  table_->sortByColumn(ChannelListModel::CHANNEL_NAME, Qt::AscendingOrder);
  table_->horizontalHeader()->setStretchLastSection(true);
  grid_->setModel(sorted_);
  grid_->setModelColumn(ChannelListModel::CHANNEL_NAME);
  grid_->setViewMode(QListView::IconMode);
  grid_->setResizeMode(QListView::Adjust);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Must come after both setModel() calls: each of them gives the view a fresh selection model,
  // and a shared one has to belong to the same model.
  grid_->setSelectionModel(table_->selectionModel());
  views_->addWidget(table_);
  views_->addWidget(grid_);
  for (int scale = 1; scale <= MAX_SCALE; ++scale)
    scale_->addItem(QStringLiteral("%1x").arg(scale));
  // The entry at index 2 is "3x". The signal is connected further down, so apply_scale() is called
  // by hand to set the first icon size.
  scale_->setCurrentIndex(PRESET_SCALE - 1);
  apply_scale();

  auto* buttons = new QHBoxLayout;
  for (QWidget* button : {add_, clone_, delete_, switch_}) buttons->addWidget(button);
  buttons->addWidget(scale_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(views_, 1);
  layout->addWidget(count_);

  connect(switch_, &QPushButton::clicked, this, &ChannelListWidget::switch_view);
  connect(scale_, &QComboBox::currentIndexChanged, this, &ChannelListWidget::apply_scale);
  connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { Q_EMIT section_selected(section_at(current)); });
  // A click on the tile that is already current changes no row and is announced only here. A click
  // that moves the current row is announced by the connection above as well, so receivers must
  // accept repeats.
  connect(grid_, &QListView::clicked, this,
          [this](const QModelIndex& clicked) { Q_EMIT section_selected(section_at(clicked)); });
}

QString ChannelListWidget::section_at(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  // The index may sit in any column, while the section name is held by the first two, hence the
  // step to the Type cell of the same row.
  return sorted_->index(index.row(), ChannelListModel::TYPE)
      .data(ChannelListModel::SECTION_ROLE)
      .toString();
}

QString ChannelListWidget::current_section() const {
  return section_at(table_->selectionModel()->currentIndex());
}

void ChannelListWidget::select_section(const QString& section) {
  for (int row = 0; row < sorted_->rowCount(); ++row) {
    if (section_at(sorted_->index(row, 0)) == section) {
      // Selecting also moves the current index, so section_selected follows if the row differs
      // from the current one.
      table_->selectRow(row);
      return;
    }
  }
}

// Drops the current index along with the selection; if there was one, section_selected goes out
// with an empty name.
void ChannelListWidget::clear_selection() { table_->selectionModel()->clear(); }

void ChannelListWidget::update_count() {
  count_->setText(tr("Number of channels: %1").arg(sorted_->rowCount()));
}

// Works for exactly two pages, table 0 and grid 1: 1 - 0 = 1 and 1 - 1 = 0.
void ChannelListWidget::switch_view() { views_->setCurrentIndex(1 - views_->currentIndex()); }

void ChannelListWidget::apply_scale() {
  // With a line height of 16 and "3x" chosen, index 2 gives 16 * 3 = 48 pixels a side. The table
  // keeps its one-line icons.
  const int side = fontMetrics().height() * (scale_->currentIndex() + 1);
  grid_->setIconSize(QSize(side, side));
}

}  // namespace corvexa::eventbus
