/*
 * Keeps a tree of groups and devices in step with the registry and the connection manager. A
 * registry or theme change runs repopulate_tree(), which rebuilds all items; a status change runs
 * refresh_device(), which touches one item and leaves the rest as it is. Both end in
 * decorate_device_item(), which sets the icon and adds or removes children, and then in
 * update_empty_state(). The free functions help concrete trees turn a device's list result into
 * child items.
 */
#include "devices/device_stream_tree.h"

#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLoggingCategory>
#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>

#include "conn/secured_connection_manager.h"
#include "core/device_record.h"
#include "core/device_registry.h"
#include "core/settings.h"
#include "devices/device_icons.h"
#include "devices/group_placement.h"
#include "shell/tree.h"
#include "widgets/fonts.h"
#include "widgets/stylable.h"

namespace corvexa::devices {
namespace {

Q_LOGGING_CATEGORY(lc_stream_tree, "app.devices.tree")

constexpr const char* NO_CONNECTED_DEVICES =
    "No connected devices \u2014 add one under Device management";

QString compact(const QJsonObject& record) {
  return QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
}

}  // namespace

QList<QJsonObject> listed_objects(const QJsonObject& device, const QJsonValue& list,
                                  const char* what) {
  // A value that is not an array gives an empty list, and an entry that is not an object becomes
  // an empty object, so callers need no type checks of their own. With 2500 entries the first 2000
  // are returned and the log line names 2500.
  const QJsonArray entries = list.toArray();
  QList<QJsonObject> objects;
  const qsizetype shown = std::min<qsizetype>(entries.size(), MAX_LISTED_ITEMS);
  objects.reserve(shown);
  for (qsizetype index = 0; index < shown; ++index) objects.append(entries[index].toObject());
  if (entries.size() > MAX_LISTED_ITEMS)
    qCWarning(lc_stream_tree).noquote()
        << QStringLiteral("Device %1 listed %2 %3; the first %4 are shown")
               .arg(device.value("name").toString().left(MAX_NAME_LENGTH))
               .arg(entries.size())
               .arg(QLatin1String(what))
               .arg(MAX_LISTED_ITEMS);
  return objects;
}

void add_pipeline_children(shell::Tree& tree, QTreeWidgetItem* parent, const QJsonObject& device,
                           const QJsonValue& pipelines) {
  QList<QJsonObject> sorted = listed_objects(device, pipelines, "pipelines");
  // The cut has already happened in the device's own order, so sorting arranges the kept entries
  // and does not choose them. Entries of equal name stay in the order the device sent.
  std::stable_sort(sorted.begin(), sorted.end(), [](const QJsonObject& a, const QJsonObject& b) {
    return a.value("pipeline").toString() < b.value("pipeline").toString();
  });
  for (const QJsonObject& pipeline : sorted) {
    const QString name = pipeline.value("pipeline").toString().left(MAX_NAME_LENGTH);
    // Starting from the device's record keeps its id and other fields on the pipeline item; only
    // the type and the stream differ.
    QJsonObject record = device;
    record["type"] = "pipeline";
    record["stream"] = name;
    QTreeWidgetItem* item = tree.addChildItem(parent, name, record);
    shell::Tree::set_item_icon(item, pipeline_status_icon(pipeline.value("status").toString()));
  }
}

void log_missing_device(const QJsonObject& record) {
  qCWarning(lc_stream_tree).noquote() << "Device not found in tree" << compact(record);
}

DeviceStreamTree::DeviceStreamTree(const shell::AppServices& services, const QString& heading,
                                   QWidget* parent)
    : QWidget(parent), services_(services) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(heading, this);
  QFont heading_font = default_font();
  heading_font.setPointSize(get_default_font_size() + 2);
  heading_font.setBold(true);
  label->setFont(heading_font);
  layout->addWidget(label);
  empty_state_ = new QLabel(tr(NO_CONNECTED_DEVICES), this);
  empty_state_->setObjectName("emptyStateLabel");
  empty_state_->setWordWrap(true);
  layout->addWidget(empty_state_);
  tree_ = new shell::Tree(this, false);
  layout->addWidget(tree_, 1);

  connect(tree_->tree(), &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item, int) { item_double_clicked(item); });
  // The registry and the manager may both be null; the tree then simply gets no notices from them.
  if (services_.registry)
    connect(services_.registry, &DeviceRegistry::changed, this, [this] { repopulate_tree(); });
  if (services_.cman)
    connect(services_.cman, &conn::SecuredConnectionManager::connection_status_changed, this,
            &DeviceStreamTree::refresh_device);
}

std::optional<conn::ConnectionStatus> DeviceStreamTree::connection_status(const QString& id) const {
  // A lookup that is set replaces the manager entirely: when it answers none, the manager is not
  // asked.
  if (status_lookup_) return status_lookup_(id);
  if (!services_.cman) return std::nullopt;
  const auto connection = services_.cman->get_connection(id);
  if (!connection) return std::nullopt;
  return connection->connection_status;
}

void DeviceStreamTree::repopulate_tree() {
  // Noted before the rebuild, so a style change arriving meanwhile finds the names equal and does
  // not start a second one.
  built_for_style_ = current_style_name();
  // This deletes every item, so a QTreeWidgetItem pointer kept from before the call must not be
  // used after it.
  tree_->tree()->clear();
  QJsonArray registry;
  if (services_.registry) {
    try {
      registry = services_.registry->records();
    } catch (const SettingsError& error) {
      // The registry stays empty here, so unreadable settings leave an empty tree and the notice
      // instead of ending the program.
      qCCritical(lc_stream_tree).noquote() << error.what();
    }
  }
  for (QTreeWidgetItem* item : populate_registry_tree(*tree_, registry))
    decorate_device_item(item,
                         connection_status(shell::Tree::item_record(item).value("id").toString()));
  // A search typed before the rebuild still applies to the new items.
  tree_->search_changed(tree_->search_box()->text());
  update_empty_state();
}

void DeviceStreamTree::refresh_device(const QString& id) {
  if (QTreeWidgetItem* item = tree_->find_item("device", id))
    decorate_device_item(item, connection_status(id));
  update_empty_state();
}

void DeviceStreamTree::decorate_device_item(QTreeWidgetItem* item,
                                            std::optional<conn::ConnectionStatus> status) {
  shell::Tree::set_item_icon(item, device_status_icon(status));
  // Without a status only the icon changes; children already present stay.
  if (!status) return;
  switch (*status) {
    case conn::ConnectionStatus::CONNECTED: on_device_connected(item); break;
    case conn::ConnectionStatus::ERROR:
    case conn::ConnectionStatus::DISCONNECTED: tree_->clear_item_childs_recursive(item); break;
    // A device in transition keeps its children until it settles: CONNECTED then calls
    // on_device_connected() again, while ERROR or DISCONNECTED removes them.
    case conn::ConnectionStatus::CONNECTING:
    case conn::ConnectionStatus::DISCONNECTING: break;
  }
}

void DeviceStreamTree::update_empty_state() {
  bool any_connected = false;
  for (QTreeWidgetItemIterator it(tree_->tree()); *it && !any_connected; ++it) {
    const QJsonObject record = shell::Tree::item_record(*it);
    // The type test matters because pipeline children carry their device's id and would otherwise
    // count as well. The loop stops at the first connected device.
    any_connected =
        record.value("type").toString() == QLatin1String(DEVICE) &&
        connection_status(record.value("id").toString()) == conn::ConnectionStatus::CONNECTED;
  }
  empty_state_->setVisible(!any_connected);
}

bool DeviceStreamTree::is_connected(const QJsonObject& record) const {
  // A status of none compares unequal to CONNECTED, so an unknown id counts as not connected.
  return connection_status(record.value("id").toString()) == conn::ConnectionStatus::CONNECTED;
}

void DeviceStreamTree::changeEvent(QEvent* event) {
  // Style sheets are re-applied for many reasons; only a new theme means new icons.
  if (event->type() == QEvent::StyleChange && current_style_name() != built_for_style_)
    repopulate_tree();
  QWidget::changeEvent(event);
}

}  // namespace corvexa::devices
