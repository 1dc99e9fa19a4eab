/*
 * Builds the list and joins its parts: the source model holds the services, the filter model
 * narrows and sorts them, and the table shows the filter model. A refresh calls the function given
 * at construction and puts its answer into the source model, from where it reaches the table. The
 * filter buttons touch only the filter model, so choosing one asks the device nothing.
 * Construction loads nothing; the table stays empty until refresh() runs.
 */
#include "system/services/services_list_widget.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "system/services/services_table_model.h"

namespace corvexa::system {

ServicesListWidget::ServicesListWidget(ListServices list_services, QWidget* parent)
    : QWidget(parent), list_services_(std::move(list_services)) {
  model_ = new ServicesTableModel(this);
  shown_ = new ServicesFilterModel(this);
  shown_->setSourceModel(model_);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addStretch(1);
  refresh_ = new QPushButton(tr("Refresh"), this);
  top->addWidget(refresh_);
  layout->addLayout(top);
  layout->addWidget(build_filters());
  table_ = new QTableView(this);
  table_->setModel(shown_);
  table_->setSortingEnabled(true);
  table_->setAlternatingRowColors(true);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setSectionResizeMode(ServicesTableModel::SERVICE,
                                                   QHeaderView::Stretch);
  table_->horizontalHeader()->setSectionResizeMode(ServicesTableModel::STATUS,
                                                   QHeaderView::ResizeToContents);
  layout->addWidget(table_, 1);
  connect(refresh_, &QPushButton::clicked, this, &ServicesListWidget::refresh);
  // The selection model is made by setModel(), so this has to come after it. Setting another model
  // later would leave the connection on the old selection model.
  connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            // The current row turns invalid when the model is reset, and nothing is announced
            // then. The row belongs to the filter model, so the name is read through shown_; the
            // same row number in model_ may be another service.
            if (current.isValid())
              Q_EMIT service_selected(
                  shown_->index(current.row(), ServicesTableModel::SERVICE).data().toString());
          });
  // Comes last because it needs both the filter buttons and shown_.
  choose_filter(QString());
}

QWidget* ServicesListWidget::build_filters() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  QFont small = font();
  // pointSize() is -1 for a font sized in pixels, and setPointSize() needs a value above zero,
  // hence the floor of 1.
  small.setPointSize(std::max(1, small.pointSize() - 3));
  QStringList states{QString()};
  states << service_filter_states();
  for (const QString& state : states) {
    auto* button = new QPushButton(state.isEmpty() ? QStringLiteral("#ALL") : '#' + state, row);
    button->setFont(small);
    button->setFlat(true);
    // Captures the state by value, since the loop variable is gone when the button is pressed.
    connect(button, &QPushButton::clicked, this, [this, state] { choose_filter(state); });
    layout->addWidget(button);
    filters_.insert(state, button);
  }
  layout->addStretch(1);
  return row;
}

void ServicesListWidget::choose_filter(const QString& state) {
  QFont normal = font();
  // With a 10 point widget font the buttons get 7 points and the chosen one 9 in bold.
  normal.setPointSize(std::max(1, normal.pointSize() - 3));
  QFont chosen = font();
  chosen.setPointSize(std::max(1, chosen.pointSize() - 1));
  chosen.setBold(true);
  for (auto it = filters_.cbegin(); it != filters_.cend(); ++it)
    it.value()->setFont(it.key() == state ? chosen : normal);
  shown_->set_state_filter(state);
}

void ServicesListWidget::refresh() {
  // Keeps further presses out until the answer is in. The function must call `done` on failure
  // too, or the button stays disabled.
  refresh_->setEnabled(false);
  // The answer may arrive after the widget is destroyed; the pointer is null by then.
  QPointer<ServicesListWidget> self(this);
  list_services_([self](const QJsonValue& answer) {
    if (!self) return;
    self->model_->set_services(answer);
    self->refresh_->setEnabled(true);
  });
}

}  // namespace corvexa::system
