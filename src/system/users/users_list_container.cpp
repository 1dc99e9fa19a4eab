#include "system/users/users_list_container.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "playback/panel/flow_layout.h"
#include "system/users/user_tile.h"
#include "widgets/stylable.h"

namespace corvexa::system {
namespace {

constexpr const char* ADD_ICON = "person_add_FILL0_wght300_GRAD0_opsz48.svg";
constexpr int ADD_BUTTON_SIZE = 36;

}  // namespace

UsersListContainer::UsersListContainer(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(build_group("viewer", tr("Viewers"), "users_viewers", tr("Add new viewer")));
  layout->addWidget(
      build_group("operator", tr("Operators"), "users_opers", tr("Add new operator")));
  layout->addWidget(
      build_group("admin", tr("Administrators"), "users_admin", tr("Add new administrator")));
  layout->addStretch(1);
}

QWidget* UsersListContainer::build_group(const QString& role, const QString& title,
                                         const QString& style_type, const QString& tooltip) {
  auto* group = new QGroupBox(this);
  set_stylable_element_property(group, "group_type", style_type);
  auto* layout = new QVBoxLayout(group);
  auto* top = new QHBoxLayout;
  auto* name = new QLabel(QStringLiteral("<b>%1</b>").arg(title), group);
  top->addWidget(name);
  top->addStretch(1);
  auto* add = new QToolButton(group);
  add->setIcon(get_stylable_icon(ADD_ICON));
  add->setFixedSize(ADD_BUTTON_SIZE, ADD_BUTTON_SIZE);
  add->setToolTip(tooltip);
  connect(add, &QToolButton::clicked, this, [this, role] {
    unselect_all();
    Q_EMIT new_user_requested(role);
  });
  top->addWidget(add);
  layout->addLayout(top);
  auto* flow = new QWidget(group);
  flow->setMinimumHeight(UserTile::MIN_HEIGHT);
  new playback::FlowLayout(flow);
  layout->addWidget(flow);
  flows_.insert(role, flow);
  add_buttons_.insert(role, add);
  return group;
}

// The tiles are made in a new flow outside the window and the flow then
// takes the old one's place: added one by one to a shown flow, every tile
// queued layout and polish events that Qt compares with all queued before,
// which made a list of a thousand users take a good part of a second.
void UsersListContainer::refresh_users_list(const QJsonArray& records, const QString& role) {
  QWidget* old_flow = flows_.value(role);
  if (!old_flow) return;
  auto* flow = new QWidget;
  flow->setMinimumHeight(UserTile::MIN_HEIGHT);
  auto* layout = new playback::FlowLayout(flow);
  for (const QJsonValue& record : records) {
    auto* tile = new UserTile(record.toObject(), flow);
    connect(tile, &UserTile::clicked, this, &UsersListContainer::select);
    layout->addWidget(tile);
  }
  old_flow->parentWidget()->layout()->replaceWidget(old_flow, flow);
  flows_.insert(role, flow);
  delete old_flow;
}

QList<UserTile*> UsersListContainer::tiles(const QString& role) const {
  QWidget* flow = flows_.value(role);
  return flow ? flow->findChildren<UserTile*>(Qt::FindDirectChildrenOnly) : QList<UserTile*>();
}

int UsersListContainer::number_of_users(const QString& role) const {
  int enabled = 0;
  for (const UserTile* tile : tiles(role)) enabled += tile->is_enabled() ? 1 : 0;
  return enabled;
}

void UsersListContainer::unselect_all() {
  for (auto it = flows_.cbegin(); it != flows_.cend(); ++it)
    for (UserTile* tile : tiles(it.key())) tile->set_selected(false);
}

void UsersListContainer::select(UserTile* tile) {
  unselect_all();
  tile->set_selected(true);
  Q_EMIT user_selected(tile->record());
}

}  // namespace corvexa::system
