/*
 * Keeps one list view, model and add button per role, each found by the role's name in a hash.
 * Records enter through refresh_users_list() and are stored whole in the model items, from which
 * the counts and the selection signal are read back. Each view has its own selection model, so
 * on_clicked() is what holds the selection to one tile across the groups. Clicks and select() both
 * end there, and it reports the chosen record.
 */
#include "system/users/users_list_container.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include "system/users/user_tile_delegate.h"
#include "widgets/stylable.h"

namespace corvexa::system {
namespace {

constexpr const char* ADD_ICON = "person_add_FILL0_wght300_GRAD0_opsz48.svg";
constexpr int ADD_BUTTON_SIZE = 36;
// Must differ from UserTileDelegate::ENABLED_ROLE, which is Qt::UserRole + 1, as both are set on
// the same item.
constexpr int RECORD_ROLE = Qt::UserRole + 2;
constexpr int TILE_SPACING = 4;

}  // namespace

UsersListContainer::UsersListContainer(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(build_group("viewer", tr("Viewers"), "users_viewers", tr("Add new viewer")));
  layout->addWidget(
      build_group("operator", tr("Operators"), "users_opers", tr("Add new operator")));
  layout->addWidget(
      build_group("admin", tr("Administrators"), "users_admin", tr("Add new administrator")));
}

// Builds one role's frame and enters its view, model and button in the hashes; a role not built
// here is unknown to the other methods.
QWidget* UsersListContainer::build_group(const QString& role, const QString& title,
                                         const QString& style_type, const QString& tooltip) {
  auto* group = new QGroupBox(this);
  group->setProperty("group_type", style_type);
  auto* layout = new QVBoxLayout(group);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("<b>%1</b>").arg(title), group));
  top->addStretch(1);
  auto* add = new QToolButton(group);
  add->setIcon(get_stylable_icon(ADD_ICON));
  add->setFixedSize(ADD_BUTTON_SIZE, ADD_BUTTON_SIZE);
  add->setToolTip(tooltip);
  connect(add, &QToolButton::clicked, this, [this, role] {
    // Cleared before the signal, so no existing user looks selected while a new one is being
    // entered.
    unselect_all();
    Q_EMIT new_user_requested(role);
  });
  top->addWidget(add);
  layout->addLayout(top);

  // A view does not take ownership of its model, so the container is made the parent.
  auto* model = new QStandardItemModel(this);
  auto* view = new QListView(group);
  view->setViewMode(QListView::IconMode);
  view->setFlow(QListView::LeftToRight);
  view->setWrapping(true);
  view->setResizeMode(QListView::Adjust);
  view->setMovement(QListView::Static);
  // Lets the view measure one item instead of all of them; it holds because the delegate's size
  // hint is constant.
  view->setUniformItemSizes(true);
  view->setSpacing(TILE_SPACING);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Room for one full row of tiles: 158 + 4 * 4 = 174 pixels.
  view->setMinimumHeight(UserTileDelegate::HEIGHT + 4 * TILE_SPACING);
  view->setItemDelegate(new UserTileDelegate(view));
  view->setModel(model);
  connect(view, &QListView::clicked, this,
          [this, role](const QModelIndex& index) { on_clicked(role, index.row()); });
  layout->addWidget(view, 1);
  views_.insert(role, view);
  models_.insert(role, model);
  add_buttons_.insert(role, add);
  return group;
}

// An unknown role is ignored. An empty array leaves the group empty, and clearing the model also
// drops the role's selection without emitting user_selected.
void UsersListContainer::refresh_users_list(const QJsonArray& records, const QString& role) {
  QStandardItemModel* model = models_.value(role);
  if (!model) return;
  QList<QStandardItem*> items;
  items.reserve(records.size());
  for (const QJsonValue& value : records) {
    const QJsonObject record = value.toObject();
    auto* item = new QStandardItem(record.value(QLatin1String("alias")).toString());
    item->setData(record.value(QLatin1String("enabled")).toBool(), UserTileDelegate::ENABLED_ROLE);
    // The whole record is kept, so a selection can hand on fields that the tile does not show.
    item->setData(record, RECORD_ROLE);
    items.append(item);
  }
  model->clear();
  // One insertion for the whole list: one layout of the view, not one per user.
  model->invisibleRootItem()->appendRows(items);
}

QList<QJsonObject> UsersListContainer::records(const QString& role) const {
  QList<QJsonObject> found;
  if (const QStandardItemModel* model = models_.value(role)) {
    for (int row = 0; row < model->rowCount(); ++row)
      found << model->item(row)->data(RECORD_ROLE).toJsonObject();
  }
  return found;
}

// Disabled users are left out: three administrators with one disabled count as 2. The settings tab
// uses this count to protect the last administrator.
int UsersListContainer::number_of_users(const QString& role) const {
  int enabled = 0;
  for (const QJsonObject& record : records(role))
    enabled += record.value(QLatin1String("enabled")).toBool() ? 1 : 0;
  return enabled;
}

void UsersListContainer::unselect_all() {
  for (QListView* view : std::as_const(views_)) view->clearSelection();
}

void UsersListContainer::select(const QString& role, int row) {
  QListView* view = views_.value(role);
  if (!view || row < 0 || row >= view->model()->rowCount()) return;
  // Setting the current index does not emit the view's clicked signal, so on_clicked() is called
  // directly below.
  view->setCurrentIndex(view->model()->index(row, 0));
  on_clicked(role, row);
}

bool UsersListContainer::is_selected(const QString& role, int row) const {
  const QListView* view = views_.value(role);
  return view && view->selectionModel()->isRowSelected(row, {});
}

// Expects a known role and a valid row; select() checks both, and a click supplies them.
void UsersListContainer::on_clicked(const QString& role, int row) {
  for (auto it = views_.cbegin(); it != views_.cend(); ++it) {
    if (it.key() != role) it.value()->clearSelection();
  }
  // Selects the tile explicitly, because a Ctrl-click in single-selection mode can deselect the
  // tile that was clicked.
  views_.value(role)->selectionModel()->select(views_.value(role)->model()->index(row, 0),
                                               QItemSelectionModel::ClearAndSelect);
  // Emitted last, so receivers already see the final selection.
  Q_EMIT user_selected(records(role).value(row));
}

}  // namespace corvexa::system
