/*
 * Runs the device management tree: it builds items from the registry, decorates them by connection
 * state and turns user actions into registry edits. An edit passes through edit_registry, which
 * saves it together with the tree's arrangement and group expansion; the registry's change notice
 * then rebuilds the tree from the records. Item pointers therefore do not survive an edit for
 * long, and code that waits for a reply or a menu choice keeps ids instead. The discovery root
 * outlives rebuilds and is left out of saves. While populating_ is set, on_item_changed ignores
 * item changes, so only the user's typing becomes a rename.
 */
#include "devices/tree_settings.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>

#include "api/api_async_comunicator.h"
#include "conn/device_discoverer.h"
#include "conn/device_measurements.h"
#include "conn/secured_connection_manager.h"
#include "core/device_registry.h"
#include "core/resource_names.h"
#include "core/settings.h"
#include "core/utilities.h"
#include "devices/add_group_dialog.h"
#include "devices/connection_problem.h"
#include "devices/device_icons.h"
#include "devices/device_stream_tree.h"
#include "devices/dialog_hooks.h"
#include "devices/edit_device_dialog.h"
#include "devices/group_placement.h"
#include "shell/help_engine.h"
#include "shell/help_shortcut.h"
#include "shell/tree.h"
#include "shell/window_openers.h"
#include "widgets/fonts.h"
#include "widgets/stylable.h"

namespace corvexa::devices {

namespace {

Q_LOGGING_CATEGORY(lc_tree, "app.devices.tree")

const QStringList WINDOW_ITEM_TYPES{"streams", "pipeline", "eventbus", "system"};

// A record without a type gives an empty string, so the discovery root and the serial number items
// under it match no type test.
QString type_of(const QTreeWidgetItem* item) {
  return shell::Tree::item_record(item).value("type").toString();
}

QString id_of(const QTreeWidgetItem* item) {
  return shell::Tree::item_record(item).value("id").toString();
}

bool is_registry_item(const QString& type) { return type == GROUP || type == DEVICE; }

// Blocks the rename handler while the tree itself changes items.
class PopulatingGuard {
public:
  explicit PopulatingGuard(bool& flag) : flag_(flag), previous_(flag) { flag_ = true; }
  // Restores the earlier value instead of false, because guards nest: populate_tree holds one
  // while add_group_item opens and closes another, and the flag has to stay true for the rest of
  // populate_tree.
  ~PopulatingGuard() { flag_ = previous_; }

private:
  bool& flag_;
  bool previous_;
};

}  // namespace

TreeSettings::TreeSettings(const shell::AppServices& services, const QString& window_icon_name,
                           QWidget* parent)
    : QWidget(parent), services_(services) {
  setProperty(COLOR_ATTR, SETTINGS_COLOR);
  shell::set_help_key(this, shell::HELP_CONNECTION);
  build_layout(window_icon_name);
  // The root comes before populate_tree, which reads disco_root_ when it names the discovered
  // serials, and after build_layout, which creates the tree it is added to.
  create_disco_root();
  built_style_ = current_style_name();
  connect_shared_objects();
  populate_tree();
  disco_root_->setExpanded(true);
}

// The view outlives this part of the object (children go last), so its
// notifications must not reach handlers that are gone.
TreeSettings::~TreeSettings() {
  // The model has its own connections to forget_device_index, which writes to members of this
  // class; rows removed while the view is torn down must not reach it.
  tree()->model()->disconnect(this);
  tree()->disconnect(this);
}

QTreeWidget* TreeSettings::tree() const { return tree_->tree(); }

void TreeSettings::build_layout(const QString& window_icon_name) {
  if (!window_icon_name.isEmpty()) setWindowIcon(icon(window_icon_name));

  heading_ = new QLabel(tr("Device management"), this);
  heading_->setObjectName("h2");
  QFont heading_font = font();
  heading_font.setPointSizeF(heading_font.pointSizeF() * 1.5);
  heading_font.setBold(true);
  heading_->setFont(heading_font);

  tree_ = new shell::Tree(this, false, 400, 2);
  QTreeWidget* view = tree_->tree();
  view->setObjectName("mainLeftTree");
  // on_item_double_clicked gives the double-click other work, such as starting discovery or
  // opening a window, so the view must not also expand or collapse the item.
  view->setExpandsOnDoubleClick(false);
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  view->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  view->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  // The filter sits on the viewport because an item view receives its drop events there;
  // eventFilter uses it to notice drops onto empty space.
  view->viewport()->installEventFilter(this);
  QAbstractItemModel* model = view->model();
  // Taken before the removal, so the index lets go of its pointers while the items still exist.
  // Insertions count as well: a new item may be one that an earlier lookup failed to find, or may
  // come earlier in the tree than the indexed one.
  connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
          &TreeSettings::forget_device_index);
  connect(model, &QAbstractItemModel::rowsInserted, this, &TreeSettings::forget_device_index);
  connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
          &TreeSettings::forget_device_index);
  connect(model, &QAbstractItemModel::layoutChanged, this, &TreeSettings::forget_device_index);

  QFont button_font = font();
  // A font set in pixels reports a point size of -1, which would give -3 here; setPointSize needs
  // a value above zero, hence the lower bound of 1.
  button_font.setPointSize(std::max(1, button_font.pointSize() - 2));
  new_device_ = new QPushButton(tr("New device"), this);
  new_device_->setToolTip(tr("Add new device"));
  new_device_->setFont(button_font);
  new_group_ = new QPushButton(tr("New group"), this);
  new_group_->setToolTip(tr("Add new group"));
  new_group_->setFont(button_font);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(new_device_);
  buttons->addWidget(new_group_);
  buttons->addStretch(1);

  filter_hint_ = new QLabel(this);
  filter_hint_->setObjectName("filterHint");
  filter_hint_->setWordWrap(true);
  filter_hint_->hide();
  connect(tree_->search_box(), &QLineEdit::textChanged, this, &TreeSettings::update_filter_hint);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(MARGIN, MARGIN, MARGIN, MARGIN);
  layout->addWidget(heading_);
  layout->addWidget(filter_hint_);
  layout->addWidget(tree_, 1);
  layout->addLayout(buttons);

  connect(new_device_, &QPushButton::clicked, this, [this] { new_device(); });
  connect(new_group_, &QPushButton::clicked, this, [this] { new_group(); });
  connect(view, &QTreeWidget::itemDoubleClicked, this, &TreeSettings::on_item_double_clicked);
  connect(view, &QTreeWidget::itemChanged, this, &TreeSettings::on_item_changed);
  connect(view, &QTreeWidget::customContextMenuRequested, this, &TreeSettings::show_context_menu);
  // Saved once the drop has completed: the save rebuilds the tree, which must
  // not happen inside the view's own drop handling.
  connect(tree_->tree(), &shell::DragdropTreeWidget::drop_event, this, [this](QTreeWidgetItem*) {
    QTimer::singleShot(0, this, &TreeSettings::save_tree_as_database);
  });
}

void TreeSettings::connect_shared_objects() {
  // Queued: most changes come from this tree's own handlers, whose items
  // must outlive them; several changes in a row rebuild once.
  if (services_.registry)
    connect(services_.registry, &DeviceRegistry::changed, this, [this] {
      // The first change sets the flag and starts one timer; further changes before it fires
      // return here. If edit_registry rebuilds in the meantime it clears the flag, and the timer
      // then finds nothing to do.
      if (rebuild_pending_) return;
      rebuild_pending_ = true;
      QTimer::singleShot(0, this, &TreeSettings::rebuild_if_pending);
    });
  if (auto* cman = services_.cman)
    connect(cman, &conn::SecuredConnectionManager::connection_status_changed, this,
            &TreeSettings::on_connection_status_changed);
  if (auto* mman = services_.mman)
    connect(mman, &conn::DeviceMeasurements::tcp_ping, this, &TreeSettings::on_tcp_ping);
  if (auto* disco = services_.disco_man) {
    connect(disco, &conn::DeviceDiscoverer::device_discovered, this,
            &TreeSettings::on_device_discovered);
    connect(disco, &conn::DeviceDiscoverer::status, this, &TreeSettings::on_discovery_status);
  }
}

// Icons are looked up by base name in the current theme; one lookup per name
// and theme serves every item.
QIcon TreeSettings::icon(const QString& base_name) {
  auto it = icon_cache_.find(base_name);
  if (it == icon_cache_.end()) it = icon_cache_.insert(base_name, get_stylable_icon(base_name));
  return *it;
}

std::optional<conn::SecuredConnection> TreeSettings::connection_of(const QString& id) const {
  // A lookup function, when set, takes the place of the connection manager entirely. With neither,
  // a device counts as having no connection, and decorate_device gives it the icon for that case
  // and no children.
  if (connection_lookup_) return connection_lookup_(id);
  if (!services_.cman) return std::nullopt;
  return services_.cman->get_connection(id);
}

// --- building

void TreeSettings::create_disco_root() {
  PopulatingGuard guard(populating_);
  // The empty record gives the root neither type nor id, so code that filters by type passes it
  // over; code that needs the root compares the pointer.
  disco_root_ = tree_->addTopLevelItem(tr(DISCOVERY_ROOT_TEXT), QJsonObject());
  QFont bold = disco_root_->font(0);
  bold.setBold(true);
  disco_root_->setFont(0, bold);
  disco_root_->setIcon(0, icon(GROUP_ICON_DISCOVERY));
}

void TreeSettings::repopulate_tree() {
  // Checked here as well as in changeEvent, so that a rebuild which comes first does not give new
  // items the old theme's cached icons.
  if (current_style_name() != built_style_) {
    built_style_ = current_style_name();
    icon_cache_.clear();
    disco_root_->setIcon(0, icon(GROUP_ICON_DISCOVERY));
  }
  // Has to run while the old items exist; restore_view_state applies the result to the new ones by
  // type and id.
  remember_view_state();
  {
    PopulatingGuard guard(populating_);
    QTreeWidget* view = tree();
    // Counts down because taking a row shifts those after it: after taking row 1 of four, the old
    // row 2 would be row 1 and an upward loop would step over it. The discovery root stays with
    // its children, which populate_tree could not bring back from the registry.
    for (int index = view->topLevelItemCount() - 1; index >= 0; --index)
      if (view->topLevelItem(index) != disco_root_) delete view->takeTopLevelItem(index);
  }
  populate_tree();
  disco_root_->setExpanded(true);
  restore_view_state();
}

// The item the user was on, the devices and lists the user opened (groups
// keep theirs in the registry) and the scroll position survive a rebuild.
void TreeSettings::remember_view_state() {
  const QTreeWidgetItem* current = tree()->currentItem();
  const QJsonObject record = current ? shell::Tree::item_record(current) : QJsonObject();
  // With no current item both parts are empty, and restore_view_state takes the empty id as
  // nothing to select.
  current_before_rebuild_ = {record.value("type").toString(), record.value("id").toString()};
  expanded_before_rebuild_.clear();
  for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
    const QString type = type_of(*it);
    // The key needs the type beside the id, since a device and the items under it share one id:
    // ("device", "a"), ("streams", "a") and ("pipelines", "a") are three different rows.
    if ((*it)->isExpanded() && type != GROUP && !in_discovery_branch(*it))
      expanded_before_rebuild_.insert({type, id_of(*it)});
  }
  scroll_before_rebuild_ = tree()->verticalScrollBar()->value();
}

void TreeSettings::restore_view_state() {
  for (const QPair<QString, QString>& key : std::as_const(expanded_before_rebuild_))
    if (QTreeWidgetItem* item = tree_->find_item(key.first, key.second)) item->setExpanded(true);
  if (!current_before_rebuild_.second.isEmpty())
    if (QTreeWidgetItem* item =
            tree_->find_item(current_before_rebuild_.first, current_before_rebuild_.second))
      tree()->setCurrentItem(item);
  // Set last, because making an item current can scroll the view to it and would undo the saved
  // position.
  tree()->verticalScrollBar()->setValue(scroll_before_rebuild_);
}

void TreeSettings::populate_tree() {
  PopulatingGuard guard(populating_);
  QJsonArray registry;
  if (services_.registry) {
    try {
      // If reading throws, the array stays empty: the tree then shows the discovery root without
      // registered devices, and the reason goes to the log.
      registry = services_.registry->records();
    } catch (const SettingsError& error) {
      qCCritical(lc_tree).noquote() << error.what();
    }
  }

  QHash<QString, QTreeWidgetItem*> groups;
  for (const GroupPlacement& placement : place_groups(registry)) {
    // place_groups delivers a parent before its children, so the parent's item is already in the
    // hash. The empty parent_id of a top-level group finds no item there, and the null pointer
    // makes add_item use the top level.
    QTreeWidgetItem* parent = groups.value(placement.parent_id, nullptr);
    groups.insert(placement.record.value("id").toString(),
                  add_group_item(parent, placement.record));
  }
  // A second pass, because a device may stand before its group in the registry. It also means that
  // under any one parent the groups are added before the devices. Values that are not objects
  // become empty records and are skipped by the type test.
  for (const QJsonValue& value : registry) {
    const QJsonObject record = value.toObject();
    if (record.value("type").toString() != DEVICE) continue;
    QTreeWidgetItem* parent = groups.value(record.value("group_id").toString(), nullptr);
    decorate_device(add_device_item(parent, record));
  }
  // Runs after both passes, when the groups hold their contents. A group whose record lacks the
  // key is left in the state it was created with.
  for (QTreeWidgetItem* group : std::as_const(groups)) {
    const QJsonObject record = shell::Tree::item_record(group);
    if (record.contains("expanded")) group->setExpanded(record.value("expanded").toBool());
  }
  name_discovered_serials();
  // New items have not been through the current search yet. The hint comes after it, since it asks
  // the tree whether the search matches nothing.
  tree_->reapply_search();
  update_filter_hint();
}

QTreeWidgetItem* TreeSettings::add_item(QTreeWidgetItem* parent, const QString& text,
                                        const QJsonObject& record, bool drag, bool drop,
                                        bool editable) {
  QTreeWidgetItem* item =
      parent ? tree_->addChildItem(parent, text, record, QString(), false, drag, drop, editable)
             : tree_->addTopLevelItem(text, record, QString(), drag, drop, editable);
  // The latency column is two points smaller than the name: 10 gives 8, while 2, or the -1 of a
  // font sized in pixels, is raised to 1. One font object per size is kept in latency_fonts_ and
  // shared by the items.
  const int size = std::max(1, item->font(0).pointSize() - 2);
  auto mono = latency_fonts_.find(size);
  if (mono == latency_fonts_.end()) {
    QFont font = default_font_mono();
    font.setPointSize(size);
    mono = latency_fonts_.insert(size, font);
  }
  item->setFont(1, *mono);
  item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

// The three flags are drag, drop and editable: a group can be moved, takes other items and is
// renamed in place. Its expansion is not set here but at the end of populate_tree.
QTreeWidgetItem* TreeSettings::add_group_item(QTreeWidgetItem* parent, const QJsonObject& record) {
  PopulatingGuard guard(populating_);
  QTreeWidgetItem* item =
      add_item(parent, record.value("name").toString(), record, true, true, true);
  item->setIcon(0, icon(GROUP_ICON_NAME));
  return item;
}

// Movable and editable like a group, but not a drop target, so nothing can be dropped inside a
// device. The icon and tool tip are left to decorate_device.
QTreeWidgetItem* TreeSettings::add_device_item(QTreeWidgetItem* parent, const QJsonObject& record) {
  PopulatingGuard guard(populating_);
  return add_item(parent, record.value("name").toString(), record, true, false, true);
}

QTreeWidgetItem* TreeSettings::find_group_item(const QString& id) const {
  // An empty id stands for the top level, which has no item of its own.
  if (id.isEmpty()) return nullptr;
  return tree_->find_item(GROUP, id);
}

// Climbs from the item itself, so the discovery root counts as part of its own branch; a null item
// gives false.
bool TreeSettings::in_discovery_branch(const QTreeWidgetItem* item) const {
  for (const QTreeWidgetItem* p = item; p; p = p->parent())
    if (p == disco_root_) return true;
  return false;
}

// Device items by id, registered and discovered, first in pre-order winning.
// The index is dropped whenever rows come or go and rebuilt at the next
// lookup, so it never holds an item that no longer exists.
QTreeWidgetItem* TreeSettings::find_device_item(const QString& id) const {
  if (id.isEmpty()) return nullptr;
  // The walk over the whole tree happens once after rows have changed, and further lookups, such
  // as one for each ping, cost a single hash access.
  if (!device_index_valid_) {
    device_index_.clear();
    for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
      const QJsonObject record = shell::Tree::item_record(*it);
      const QString item_id = record.value("id").toString();
      if (record.value("type").toString() == DEVICE && !device_index_.contains(item_id))
        device_index_.insert(item_id, *it);
    }
    device_index_valid_ = true;
  }
  return device_index_.value(id, nullptr);
}

void TreeSettings::forget_device_index() {
  device_index_valid_ = false;
  device_index_.clear();
}

// --- decoration by connection state

void TreeSettings::on_connection_status_changed(const QString& id) {
  // A device missing from the tree does not end the handler: a reconnect waiting under its id is
  // still dealt with below.
  QTreeWidgetItem* item = find_device_item(id);
  if (item && !in_discovery_branch(item)) decorate_device(item);
  if (!reconnect_after_disconnect_.contains(id) || !services_.cman) return;
  const std::optional<conn::SecuredConnection> connection = connection_of(id);
  // Other states, such as DISCONNECTING, leave the id waiting for a later notice. ERROR ends the
  // wait as well, since a failed connection will not go on to report a clean disconnect first.
  if (connection && (connection->connection_status == conn::ConnectionStatus::DISCONNECTED ||
                     connection->connection_status == conn::ConnectionStatus::ERROR)) {
    // Removed before connecting, so that status notices raised by the new attempt cannot start
    // another one.
    reconnect_after_disconnect_.remove(id);
    services_.cman->connect_async(id);
  }
}

QString TreeSettings::status_tooltip(const QString& name,
                                     const std::optional<conn::SecuredConnection>& connection) {
  if (!connection) return name;
  // Both values go into a single arg call, which fills the places in one pass; with chained calls
  // a name containing "%2" would swallow the status. The result has two lines, name and status,
  // and a third when there is a problem to describe.
  QString text =
      QStringLiteral("%1\n%2").arg(name, conn::status_name(connection->connection_status));
  const QString problem = connection_problem_text(*connection);
  if (!problem.isEmpty()) text += "\n" + problem;
  return text;
}

// Serves both a fresh item from populate_tree and an existing one after a status notice, so it
// must give the same result when repeated. Icon and tool tip are set in every state, the children
// only where the state settles whether the device has any.
void TreeSettings::decorate_device(QTreeWidgetItem* item) {
  PopulatingGuard guard(populating_);
  const std::optional<conn::SecuredConnection> connection = connection_of(id_of(item));
  item->setIcon(0, icon(device_status_icon(connection ? std::optional(connection->connection_status)
                                                      : std::nullopt)));
  item->setToolTip(0, status_tooltip(item->text(0), connection));
  if (!connection) return;
  switch (connection->connection_status) {
    case conn::ConnectionStatus::CONNECTED:
      if (const std::optional<QString> serial = connection->serial_number())
        fix_serial_number(item, *serial);
      // A repeated CONNECTED notice finds the children in place and leaves them, together with any
      // pipelines already listed. New children have not been filtered yet, so the search is
      // applied again.
      if (item->childCount() == 0) {
        add_editor_children(item, *connection);
        tree_->reapply_search();
      }
      break;
    case conn::ConnectionStatus::ERROR:
    case conn::ConnectionStatus::DISCONNECTED: tree_->clear_item_childs_recursive(item); break;
    // While a change is under way the children stay as they are; the state that follows decides
    // about them.
    case conn::ConnectionStatus::CONNECTING:
    case conn::ConnectionStatus::DISCONNECTING: break;
  }
}

void TreeSettings::add_editor_children(QTreeWidgetItem* item,
                                       const conn::SecuredConnection& connection) {
  // Without either role the device gets no children at all and no pipeline request is sent. An
  // operator gets three editors, an admin the System editor as well.
  if (!connection.is_oper() && !connection.is_admin()) return;
  const QJsonObject device = shell::Tree::item_record(item);
  auto add_editor = [&](const QString& text, const char* type, const char* icon_name) {
    // A copy of the device's record under another type: the id lets on_pipelines_listed find the
    // right item, and the rest goes along to the window opened from it.
    QJsonObject record = device;
    record["type"] = type;
    QTreeWidgetItem* child = add_item(item, text, record, false, false, false);
    child->setIcon(0, icon(icon_name));
  };
  add_editor(tr("Video streams"), "streams", STREAM_ARCH_ICON_NAME);
  add_editor(tr("Analytical pipelines"), "pipelines", STREAM_ICON_NAME);
  add_editor(tr("Alerts and notifications"), "eventbus", EVENTBUS_ICON);
  if (connection.is_admin()) add_editor(tr("System"), "system", SETTINGS_ICON);
  // Sent after the "pipelines" item exists, because the reply is placed under that item and is
  // dropped with a warning when it is absent.
  request_pipelines(device);
}

// Fills in a serial number learned from the connection, first on the item and then in the
// registry. It only fills a gap: a number already present is never replaced, even by a different
// one.
void TreeSettings::fix_serial_number(QTreeWidgetItem* item, const QString& serial) {
  QJsonObject record = shell::Tree::item_record(item);
  if (record.contains("serial-number") && !record.value("serial-number").toString().isEmpty())
    return;
  const QString id = record.value("id").toString();
  // An overlong number is refused instead of cut, since a shortened one would no longer match the
  // serial that discovery reports.
  if (serial.size() > MAX_SERIAL_NUMBER_LENGTH) {
    qCWarning(lc_tree).noquote() << QStringLiteral(
                                        "Serial number of %1 refused: %2 characters, at most %3")
                                        .arg(id)
                                        .arg(serial.size())
                                        .arg(MAX_SERIAL_NUMBER_LENGTH);
    return;
  }
  record["serial-number"] = serial;
  {
    // Put on the item at once, so name_discovered_serials, which reads the items' records, can
    // already match it.
    PopulatingGuard guard(populating_);
    shell::Tree::set_item_record(item, record);
  }
  bool stored = false;
  // The item is still being decorated: the tree rebuilds after that.
  const bool written = edit_registry(
      [&](RegistryEdit& edit) {
        // The registry entry is checked again because it may differ from the item's copy: the
        // device may be gone or have a number by now. In both cases stored stays false and the
        // message below is not logged.
        const std::optional<QJsonObject> entry = edit.find(id);
        if (!entry || !entry->value("serial-number").toString().isEmpty()) return;
        stored = edit.set_serial_number(id, serial);
      },
      false);
  if (written && stored)
    qCDebug(lc_tree).noquote()
        << QStringLiteral("Fixed serial number %1 in local database for %2").arg(serial, id);
}

void TreeSettings::request_pipelines(const QJsonObject& device) {
  // A request function, when set, replaces the API call; its results then have to come in through
  // on_pipelines_listed by other means.
  if (pipelines_request_) {
    pipelines_request_(device);
    return;
  }
  if (!services_.api) return;
  // The reply can arrive after this widget is destroyed, when the pointer is null. A reply without
  // a result is dropped too, which leaves the list shown before it unchanged.
  QPointer<TreeSettings> self(this);
  services_.api->list_pipelines(
      [self](std::optional<api::RecordItems> result) {
        if (self && result) self->on_pipelines_listed(result->record, result->items.toArray());
      },
      device);
}

void TreeSettings::on_pipelines_listed(const QJsonObject& device, const QJsonArray& pipelines) {
  const QString id = device.value("id").toString();
  QTreeWidgetItem* pipelines_item = tree_->find_item("pipelines", id);
  QTreeWidgetItem* device_item = find_device_item(id);
  // Both items are needed: one takes the rows, the other supplies the record they are based on.
  // Either can have gone between request and reply, for example when the device disconnected and
  // lost its children.
  if (!pipelines_item || !device_item) {
    qCWarning(lc_tree).noquote() << "Device not found in tree"
                                 << QJsonDocument(device).toJson(QJsonDocument::Compact);
    return;
  }
  PopulatingGuard guard(populating_);
  // Emptied before filling, so a second reply for the same device replaces the first.
  tree_->clear_item_childs_recursive(pipelines_item);
  QList<QJsonObject> sorted = listed_objects(device, pipelines, "pipelines");
  std::sort(sorted.begin(), sorted.end(), [](const QJsonObject& a, const QJsonObject& b) {
    return a.value("pipeline").toString() < b.value("pipeline").toString();
  });
  const QJsonObject base = shell::Tree::item_record(device_item);
  for (const QJsonObject& pipeline : sorted) {
    // Each pipeline starts from the device's record and changes only type and pipeline name, so
    // the window opened from it still knows its device. The name is cut to MAX_NAME_LENGTH here,
    // after the sort has compared the full names.
    QJsonObject record = base;
    record["type"] = "pipeline";
    record["pipeline"] = pipeline.value("pipeline").toString().left(MAX_NAME_LENGTH);
    QTreeWidgetItem* child =
        add_item(pipelines_item, record.value("pipeline").toString(), record, false, false, false);
    child->setIcon(0, icon(pipeline_status_icon(pipeline.value("status").toString())));
  }
  tree_->reapply_search();
}

// --- saving

QHash<QString, bool> TreeSettings::group_expansion() const {
  // Goes into the registry with each edit. A rebuild takes the groups' state from there, which is
  // why remember_view_state leaves groups out.
  QHash<QString, bool> states;
  for (QTreeWidgetItemIterator it(tree()); *it; ++it)
    if (type_of(*it) == GROUP && !in_discovery_branch(*it))
      states.insert(id_of(*it), (*it)->isExpanded());
  return states;
}

// Every edit the device tree makes also stores its groups' expansion and
// clears `group_name`, as a save of the whole tree always did.
void TreeSettings::rebuild_if_pending() {
  if (!rebuild_pending_) return;
  // Cleared before the rebuild, so a change made during it, such as a serial number being stored,
  // sets the flag again and gets a rebuild of its own. Of the two callers, timer and
  // edit_registry, the first does the work and the second returns above.
  rebuild_pending_ = false;
  repopulate_tree();
}

bool TreeSettings::edit_registry(const std::function<void(RegistryEdit&)>& change,
                                 bool rebuild_now) {
  // Returns true only after a save; without a registry, or when the save throws, it returns false
  // and nothing is rebuilt here. With rebuild_now the tree may be rebuilt before the return, so
  // the caller must not touch its item pointers afterwards. Callers still working inside an item
  // pass false and leave the rebuild to the timer.
  if (!services_.registry) return false;
  // Both snapshots are taken from the tree before the edit begins, so they describe what the user
  // sees. The change is applied after the arrangement, so an added or removed record acts on that
  // order.
  const QHash<QString, bool> expansion = group_expansion();
  const QList<RegistryPlacement> arrangement = placements();
  try {
    services_.registry->edit([&](RegistryEdit& edit) {
      // The registry stays in the tree's pre-order, as the user sees it.
      edit.arrange(arrangement);
      change(edit);
      edit.set_expanded(expansion);
      edit.clear_group_names();
    });
  } catch (const SettingsError& error) {
    qCCritical(lc_tree).noquote() << error.what();
    dialog_hooks().warning(this, tr("Device management"),
                           tr("The device list could not be saved.\n\n%1").arg(error.what()));
    return false;
  }
  if (rebuild_now) rebuild_if_pending();
  return true;
}

namespace {

// Lists an item, then its contents, each with the id of its group. A group G1 holding device D1
// and group G2 with D2, followed by a top-level D3, gives (G1, ""), (D1, G1), (G2, G1), (D2, G2),
// (D3, "").
void collect_placements(const QTreeWidgetItem* item, const QString& parent_id,
                        QList<RegistryPlacement>& placements) {
  const QJsonObject record = shell::Tree::item_record(item);
  const QString type = record.value("type").toString();
  // Editor and pipeline rows end the walk here; they are made from the connection and do not
  // belong in the registry.
  if (!is_registry_item(type)) return;
  const QString id = record.value("id").toString();
  placements.append({id, parent_id});
  if (type != GROUP) return;
  for (int index = 0; index < item->childCount(); ++index)
    collect_placements(item->child(index), id, placements);
}

}  // namespace

QList<RegistryPlacement> TreeSettings::placements() const {
  QList<RegistryPlacement> placements;
  QTreeWidget* view = tree();
  for (int index = 0; index < view->topLevelItemCount(); ++index) {
    QTreeWidgetItem* item = view->topLevelItem(index);
    if (item != disco_root_) collect_placements(item, QString(), placements);
  }
  return placements;
}

// A save writes the registry even when nothing in it changed: whoever asks
// for one expects the notification that follows.
void TreeSettings::save_tree_as_database() {
  edit_registry([](RegistryEdit& edit) { edit.mark_changed(); });
}

// --- latency and discovery

QString TreeSettings::latency_text(std::optional<double> seconds) {
  // No value, zero and negative values show an empty cell. Otherwise seconds become whole
  // milliseconds: 0.0123 is 12.3 and shows as "12 ms", and 0.0004 shows as "0 ms".
  if (!seconds || *seconds == 0 || *seconds < 0) return QString();
  return QString::number(*seconds * 1000, 'f', 0) + " ms";
}

void TreeSettings::set_latency_text(QTreeWidgetItem* item, const QString& text) {
  PopulatingGuard guard(populating_);
  // Writing only a different text spares the view a change notice and a repaint for each ping that
  // brings the same value.
  if (item->text(1) != text) item->setText(1, text);
}

void TreeSettings::on_tcp_ping(const QString& id, double seconds) {
  // Unlike a status notice, a ping is not limited to registered devices, as the lookup covers
  // discovered ones too.
  if (QTreeWidgetItem* item = find_device_item(id)) set_latency_text(item, latency_text(seconds));
}

void TreeSettings::on_discovery_status(const QString& text) {
  PopulatingGuard guard(populating_);
  disco_root_->setText(0, text.trimmed().isEmpty()
                              ? tr(DISCOVERY_ROOT_TEXT)
                              : QStringLiteral("%1 (%2)").arg(tr(DISCOVERY_ROOT_TEXT), text));
}

// Keeps one item per serial number directly under the root, with one row per network interface
// below it. A device that answers again keeps its serial item, and its address rows are rebuilt
// from the new reply.
void TreeSettings::on_device_discovered(const QString& serial, const QJsonObject& reply) {
  PopulatingGuard guard(populating_);
  QTreeWidgetItem* serial_item = nullptr;
  for (int index = 0; index < disco_root_->childCount() && !serial_item; ++index)
    if (id_of(disco_root_->child(index)) == serial) serial_item = disco_root_->child(index);
  if (serial_item) {
    tree_->clear_item_childs_recursive(serial_item);
  } else {
    serial_item =
        add_item(disco_root_, "SN:" + serial, QJsonObject{{"id", serial}}, false, false, false);
    serial_item->setIcon(0, icon(STREAM_ICON_NAME_DISCOVERED));
  }
  const QJsonObject interfaces = reply.value("ips").toObject();
  for (auto it = interfaces.begin(); it != interfaces.end(); ++it) {
    const QString address = it.value().toObject().value("inet").toString();
    // The id joins serial and interface, so serial "A1" with interface "eth0" gives "A1:eth0" and
    // two interfaces of one device stay apart. The "discovered" mark sends a double-click or menu
    // choice to the setup of a new connection, although the type is that of a device.
    const QJsonObject record{{"id", serial + ':' + it.key()},
                             {"name", address},
                             {"type", DEVICE},
                             {"ip", address},
                             {"discovered", true},
                             {"sn", serial}};
    QTreeWidgetItem* child = add_item(serial_item, address, record, false, false, false);
    child->setIcon(0, icon(STREAM_ICON_NAME_DISCOVERED));
  }
  disco_root_->setExpanded(true);
  // Last, because it also writes the tool tips of the address rows just added.
  name_discovered_serials();
}

// A serial item shows the name of the registered device with that serial;
// registered serials and addresses say so in their tool tips.
void TreeSettings::name_discovered_serials() {
  if (disco_root_->childCount() == 0) return;
  // Filled in one walk over the registered devices, the first holder of a serial or host winning.
  // Hosts are stored in lower case and looked up the same way, so letter case does not matter; the
  // port plays no part here.
  QHash<QString, QString> names_by_serial;
  QHash<QString, QString> names_by_host;
  for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
    if (in_discovery_branch(*it)) continue;
    const DeviceRecord record(shell::Tree::item_record(*it));
    if (!record.is_device()) continue;
    if (!record.serial_number().isEmpty() && !names_by_serial.contains(record.serial_number()))
      names_by_serial.insert(record.serial_number(), record.name());
    const QString host = record.address().host.toLower();
    if (!host.isEmpty() && !names_by_host.contains(host)) names_by_host.insert(host, record.name());
  }
  PopulatingGuard guard(populating_);
  for (int index = 0; index < disco_root_->childCount(); ++index) {
    QTreeWidgetItem* item = disco_root_->child(index);
    const QString serial = id_of(item);
    const auto registered = names_by_serial.constFind(serial);
    item->setText(0, registered != names_by_serial.constEnd() ? *registered : "SN:" + serial);
    item->setToolTip(
        0, registered != names_by_serial.constEnd()
               ? tr("SN:%1, registered as \"%2\"").arg(serial, *registered)
               : tr("SN:%1, not registered: double-click an address to add it").arg(serial));
    for (int child = 0; child < item->childCount(); ++child) {
      QTreeWidgetItem* address = item->child(child);
      const auto host = names_by_host.constFind(address->text(0).toLower());
      address->setToolTip(0, host != names_by_host.constEnd()
                                 ? tr("%1 is registered as \"%2\"").arg(address->text(0), *host)
                                 : tr("Double-click to add %1").arg(address->text(0)));
    }
  }
}

// --- user interaction

void TreeSettings::on_item_double_clicked(QTreeWidgetItem* item, int /*column*/) {
  if (!item) return;
  if (item == disco_root_) {
    conn::DeviceDiscoverer* disco = services_.disco_man;
    // While a search is running a double-click does nothing, so the addresses found so far are not
    // cleared away.
    if (!disco || disco->discovery_in_progress()) return;
    PopulatingGuard guard(populating_);
    // Cleared before the start, so results that arrive early are kept and the branch shows only
    // this search.
    tree_->clear_item_childs_recursive(disco_root_);
    disco->start_discovery();
    disco_root_->setExpanded(true);
    return;
  }
  const QJsonObject record = shell::Tree::item_record(item);
  const QString type = record.value("type").toString();
  if (record.value("discovered").toBool()) {
    QJsonObject copy = record;
    // The found address served as the name in the tree; the new connection is named after its
    // serial instead, "Device A1" for serial "A1". The emptied id makes run_device_dialog treat it
    // as a new entry.
    if (copy.contains("sn")) copy["name"] = "Device " + copy.value("sn").toString();
    copy["id"] = "";
    run_device_dialog(copy, false, nullptr);
  } else if (WINDOW_ITEM_TYPES.contains(type)) {
    if (window_opener_)
      window_opener_(record);
    else
      shell::open_settings_window(record);
  } else if (type == "pipelines") {
    const std::optional<conn::SecuredConnection> connection =
        connection_of(record.value("id").toString());
    // A double-click on the list asks for it again, which only makes sense while the device is
    // connected.
    if (connection && connection->connection_status == conn::ConnectionStatus::CONNECTED)
      request_pipelines(record);
  }
}

QMenu* TreeSettings::build_context_menu(QTreeWidgetItem* item) {
  // Null means there is no menu to show, for empty space and the discovery root here, and at the
  // end for rows such as editors, pipelines and serial numbers.
  if (!item || item == disco_root_) return nullptr;
  const QJsonObject record = shell::Tree::item_record(item);
  const QString type = record.value("type").toString();
  auto* menu = new QMenu(this);
  // Items may be rebuilt while the menu is open; the actions find theirs again by id.
  const QString id = record.value("id").toString();
  // Wraps an action so that it looks up its item by id when triggered and does nothing if the item
  // has gone. The discovered flag must agree with the branch the item is found in, so an action
  // meant for a registered device never runs on a discovered one, or the reverse.
  auto on = [this, id, type](void (TreeSettings::*action)(QTreeWidgetItem*), bool discovered) {
    return [this, id, type, action, discovered] {
      QTreeWidgetItem* target = nullptr;
      if (type == GROUP) {
        target = find_group_item(id);
      } else {
        target = find_device_item(id);
        if (target && in_discovery_branch(target) != discovered) target = nullptr;
      }
      if (target) (this->*action)(target);
    };
  };

  // Tested before the type, because discovered rows carry the device type too and would otherwise
  // get the menu of a registered device.
  if (record.value("discovered").toBool()) {
    menu->addAction(tr("Setup new device connection"), this,
                    on(&TreeSettings::setup_discovered_device, true));
  } else if (type == DEVICE) {
    const std::optional<conn::SecuredConnection> connection = connection_of(id);
    // An attempt still under way counts as connected, so the menu offers to disconnect it and not
    // to connect a second time.
    const bool connected =
        connection && (connection->connection_status == conn::ConnectionStatus::CONNECTED ||
                       connection->connection_status == conn::ConnectionStatus::CONNECTING);
    if (connected)
      menu->addAction(tr("Disconnect device"), this, on(&TreeSettings::disconnect_device, false));
    else
      menu->addAction(tr("Connect device"), this, on(&TreeSettings::connect_device, false));
    menu->addSeparator();
    menu->addAction(tr("Edit device connection settings"), this,
                    on(&TreeSettings::edit_device, false));
    menu->addAction(tr("Clone device connection settings"), this,
                    on(&TreeSettings::clone_device, false));
    menu->addSeparator();
    menu->addAction(tr("Delete device connection settings"), this,
                    on(&TreeSettings::delete_device, false));
#if defined(Q_OS_LINUX)
    if (is_expert_mode()) {
      menu->addSeparator();
      menu->addAction(icon(EXPERT_ICON), tr("Open ssh connection"), this,
                      on(&TreeSettings::open_ssh_connection, false));
    }
#endif
  } else if (type == GROUP) {
    menu->addAction(tr("Setup new device connection here"), this,
                    on(&TreeSettings::new_device, false));
    menu->addSeparator();
    menu->addAction(tr("Add group here"), this, on(&TreeSettings::new_group, false));
    menu->addAction(tr("Delete group"), this, on(&TreeSettings::delete_group, false));
  } else {
    delete menu;
    return nullptr;
  }
  return menu;
}

void TreeSettings::show_context_menu(const QPoint& position) {
  QMenu* menu = build_context_menu(tree()->itemAt(position));
  if (!menu) return;
  // popup returns at once, while the menu is still open, so the menu has to delete itself when it
  // closes. Otherwise each one would live as long as this widget, its parent.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // A scroll area reports the menu position relative to its viewport; mapping it from the whole
  // view would be off by the header's height.
  menu->popup(tree()->viewport()->mapToGlobal(position));
}

void TreeSettings::on_item_changed(QTreeWidgetItem* item, int column) {
  // Column 0 holds the name; column 1 is the latency, which pings keep changing and which is never
  // saved.
  if (populating_ || column != 0 || in_discovery_branch(item)) return;
  QJsonObject record = shell::Tree::item_record(item);
  if (!is_registry_item(record.value("type").toString())) return;
  // The signal also comes for changes other than text, such as an icon or font, and an edit may
  // end with the same name; neither should cause a save.
  if (record.value("name").toString() == item->text(0)) return;
  const QString name = item->text(0).left(MAX_NAME_LENGTH);
  record["name"] = name;
  {
    // Storing the record may itself raise itemChanged; the guard keeps that from entering this
    // handler again.
    PopulatingGuard guard(populating_);
    shell::Tree::set_item_record(item, record);
  }
  // The editor that changed the text is still on the stack: the tree
  // rebuilds once that is over.
  const QString id = record.value("id").toString();
  edit_registry([&](RegistryEdit& edit) { edit.rename(id, name); }, false);
}

void TreeSettings::autoselect(const QString& pattern) {
  tree_->search_box()->setText(pattern);
  // Called explicitly because setText emits no signal when the box already holds this text; the
  // search and the hint below would then not be refreshed.
  tree_->reapply_search();
  tree_->expand_all_items();
  tree_->set_autoselected(true);
  update_filter_hint();
}

// A search that finds nothing says why, where the reason is known: the
// System editors exist only under devices connected with the admin role.
void TreeSettings::update_filter_hint() {
  if (!tree_->search_matches_nothing()) {
    filter_hint_->hide();
    return;
  }
  const QString text = tree_->search_box()->text().trimmed();
  // Only the whole word counts, in any letter case and without surrounding spaces: " system " gets
  // the explanation about the admin role, "sys" the general text.
  if (text.compare("System", Qt::CaseInsensitive) == 0)
    filter_hint_->setText(
        tr("No \"System\" items: they appear under devices connected with the "
           "admin role. Connect a device as admin (Edit device connection "
           "settings) to administer it."));
  else
    filter_hint_->setText(
        tr("Nothing matches \"%1\". Devices show their editors once connected.").arg(text));
  filter_hint_->show();
}

// --- actions

void TreeSettings::new_group(QTreeWidgetItem* parent_group) {
  AddGroupDialog dialog(this);
  if (dialog_hooks().exec_dialog(dialog) != QDialog::Accepted) return;
  QJsonObject record{{"type", GROUP},
                     {"name", dialog.group_name()},
                     {"id", track_uuid()},
                     {"group_id", parent_group ? id_of(parent_group) : QString()},
                     {"group_name", ""}};
  edit_registry([&](RegistryEdit& edit) { edit.put(record); });
}

void TreeSettings::new_device(QTreeWidgetItem* parent_group) {
  // The empty id marks the record as new. A group_id is added only when the device is created from
  // a group's menu; otherwise the key is absent.
  QJsonObject record{{"type", DEVICE}, {"id", ""}};
  if (parent_group) record["group_id"] = id_of(parent_group);
  run_device_dialog(record, false, nullptr);
}

void TreeSettings::edit_device(QTreeWidgetItem* item) {
  run_device_dialog(shell::Tree::item_record(item), true, item);
}

void TreeSettings::clone_device(QTreeWidgetItem* item) {
  QJsonObject copy = shell::Tree::item_record(item);
  // The copy keeps the original's address and serial number, so unless the user changes them in
  // the dialog, confirm_not_duplicate will ask before it is added.
  copy["id"] = "";
  run_device_dialog(copy, false, nullptr);
}

void TreeSettings::setup_discovered_device(QTreeWidgetItem* item) {
  QJsonObject copy = shell::Tree::item_record(item);
  copy["id"] = "";
  if (copy.contains("sn")) copy["name"] = "Device " + copy.value("sn").toString();
  run_device_dialog(copy, false, nullptr);
}

// Shared end of adding, cloning, setting up and editing a device. The steps build on one another:
// dialog, id, duplicate check, save, then the Grafana key and a reconnect; cancelling or a failed
// save ends the chain before anything later happens.
void TreeSettings::run_device_dialog(const QJsonObject& record, bool show_ping,
                                     QTreeWidgetItem* replace) {
  // Read before the dialog opens, because its event loop can rebuild the tree and delete the item.
  const QString replaced_id = replace ? id_of(replace) : QString();
  EditDeviceDialog dialog(services_, record, show_ping, this);
  if (dialog_hooks().exec_dialog(dialog) != QDialog::Accepted) return;
  QJsonObject out = dialog.get_configuration();
  // Decided before the id is filled in, since an empty id is one of its two signs. An edit returns
  // its id and has an item to replace, so it is not new; a clone has neither and goes through the
  // duplicate check.
  const bool is_new = out.value("id").toString().isEmpty() || replaced_id.isEmpty();
  if (out.value("id").toString().isEmpty()) out["id"] = track_uuid();
  if (is_new && !confirm_not_duplicate(out)) return;
  const QString id = out.value("id").toString();
  std::optional<DeviceRecord> before;
  // Fetched before the edit overwrites it, so reconnect_if_needed can compare old and new
  // settings.
  if (services_.registry && !is_new) before = services_.registry->device(id);
  if (!edit_registry([&](RegistryEdit& edit) { edit.put(out); })) return;
  dialog.save_grafana_api_key(id);
  if (before) reconnect_if_needed(before->json(), out);
}

// A new entry for an address or serial number already registered is most
// likely a mistake (or a second role on purpose): the user decides.
bool TreeSettings::confirm_not_duplicate(const QJsonObject& record) {
  if (!services_.registry) return true;
  const DeviceRecord candidate(record);
  const SshAddress address = candidate.address();
  QList<DeviceRecord> devices;
  // A list that cannot be read does not stop the user here; the save that follows reports its own
  // failure.
  try {
    devices = services_.registry->devices();
  } catch (const SettingsError&) {
    return true;
  }
  for (const DeviceRecord& existing : devices) {
    if (existing.id() == candidate.id()) continue;
    QString reason;
    const SshAddress other = existing.address();
    // An address matches on host and port together: the same host on ports 22 and 2222 is two
    // devices. Empty hosts and empty serial numbers match nothing, so several incomplete entries
    // do not count as duplicates of each other.
    if (!address.host.isEmpty() && other.host.compare(address.host, Qt::CaseInsensitive) == 0 &&
        other.port == address.port)
      reason = tr("the address %1").arg(candidate.ip());
    else if (!candidate.serial_number().isEmpty() &&
             existing.serial_number() == candidate.serial_number())
      reason = tr("the serial number %1").arg(candidate.serial_number());
    if (reason.isEmpty()) continue;
    // The first match decides, so the user is asked once at most, however many entries share the
    // address or serial number.
    return dialog_hooks().question(this, tr("Device management"),
                                   tr("A device with %1 is already registered as \"%2\" (%3).\n\n"
                                      "Add this connection anyway?")
                                       .arg(reason, existing.name(), existing.user_role()),
                                   QMessageBox::Yes | QMessageBox::No,
                                   QMessageBox::No) == QMessageBox::Yes;
  }
  return true;
}

// A connected device whose way of connecting changed (its role above all:
// the editors it offers depend on it) connects again under the new settings.
void TreeSettings::reconnect_if_needed(const QJsonObject& before, const QJsonObject& after) {
  static const char* const CONNECTION_KEYS[] = {"user_role", "ip", "key", "pageant", "trace"};
  // Values are compared as JSON, so a key missing on one side and an empty string on the other
  // counts as a change. Settings outside the list, such as the name, never cause a reconnect.
  bool changed = false;
  for (const char* key : CONNECTION_KEYS)
    changed = changed || before.value(QLatin1String(key)) != after.value(QLatin1String(key));
  const QString id = after.value("id").toString();
  const std::optional<conn::SecuredConnection> connection = connection_of(id);
  if (!changed || !services_.cman || !connection ||
      connection->connection_status != conn::ConnectionStatus::CONNECTED)
    return;
  qCInfo(lc_tree).noquote() << "Connection settings of" << id << "changed: connecting again";
  // Noted before the disconnect is requested, so a status notice that comes at once already finds
  // it. The new connection is started by on_connection_status_changed when the old one has ended.
  reconnect_after_disconnect_.insert(id);
  services_.cman->diconnect_async(id);
}

void TreeSettings::delete_device(QTreeWidgetItem* item) {
  const QString name = shell::Tree::item_record(item).value("name").toString();
  if (dialog_hooks().question(
          this, tr("Delete request"), tr("Really delete connection %1?").arg(name),
          QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return;
  // Read before the edit, since the rebuild that may follow deletes the item.
  const QString id = id_of(item);
  edit_registry([&](RegistryEdit& edit) { edit.remove(id); });
}

void TreeSettings::delete_group(QTreeWidgetItem* item) {
  const QString name = shell::Tree::item_record(item).value("name").toString();
  if (dialog_hooks().question(this, tr("Delete request"), tr("Really delete group %1?").arg(name),
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
    return;
  // What was inside takes the group's place, in its order.
  const QString id = id_of(item);
  edit_registry([&](RegistryEdit& edit) { edit.remove(id); });
}

void TreeSettings::connect_device(QTreeWidgetItem* item) {
  if (services_.cman) services_.cman->connect_async(id_of(item));
}

void TreeSettings::disconnect_device(QTreeWidgetItem* item) {
  // Drops a reconnect still waiting from changed settings; otherwise on_connection_status_changed
  // would connect the device again right after the user disconnected it.
  reconnect_after_disconnect_.remove(id_of(item));
  if (services_.cman) services_.cman->diconnect_async(id_of(item));
}

void TreeSettings::open_ssh_connection(QTreeWidgetItem* item) {
  if (services_.cman) services_.cman->open_admin_terminal(shell::Tree::item_record(item));
}

// --- theme and drops

void TreeSettings::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::StyleChange) return;
  const QString style = current_style_name();
  // Qt sends a style change for other reasons too; only a different style name is worth new icons
  // and a rebuild.
  if (style == built_style_) return;
  built_style_ = style;
  icon_cache_.clear();
  disco_root_->setIcon(0, icon(GROUP_ICON_DISCOVERY));
  repopulate_tree();
}

// A drop onto empty space moves the item to the top level without the
// view's drop notification; it is saved as any other drop.
bool TreeSettings::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tree()->viewport() && event->type() == QEvent::Drop) {
    const auto* drop = static_cast<QDropEvent*>(event);
    // The filter sees the drop before the view has moved anything, so the save waits for the next
    // turn of the event loop; saving now would store the old arrangement. The position is relative
    // to the viewport, as itemAt expects.
    if (!tree()->itemAt(drop->position().toPoint()))
      QTimer::singleShot(0, this, &TreeSettings::save_tree_as_database);
  }
  // The event is passed on and not consumed, so the view still carries out the move.
  return QWidget::eventFilter(watched, event);
}

}  // namespace corvexa::devices
