#pragma once
// The device management pane of the left navigation: a view and editor of the
// device registry. Groups and devices as a tree, each device decorated by its
// connection state with its editors as children once connected, its latency
// in a second column, and a branch of the devices found on the local network.
// Every change the user makes here is one edit of the registry, which then
// tells every tree (this one included) to rebuild.
//
// Event-loop thread only. It uses the services it is given (a test may give
// only some); the connection state, the pipeline request and the window
// opening can be replaced for tests.

#include <QFont>
#include <QHash>
#include <QIcon>
#include <QJsonArray>
#include <QJsonObject>
#include <QPair>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

#include "conn/secured_connection.h"
#include "shell/app_services.h"

class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace corvexa::shell {
class Tree;
}

namespace corvexa {
class RegistryEdit;
struct RegistryPlacement;
}  // namespace corvexa

namespace corvexa::devices {

inline constexpr const char* DISCOVERY_ROOT_TEXT = "Device discovery";

class TreeSettings : public QWidget {
  Q_OBJECT
public:
  using ConnectionLookup = std::function<std::optional<conn::SecuredConnection>(const QString& id)>;
  using PipelinesRequest = std::function<void(const QJsonObject& device)>;
  using WindowOpener = std::function<void(const QJsonObject& item)>;

  explicit TreeSettings(const shell::AppServices& services, const QString& window_icon_name = {},
                        QWidget* parent = nullptr);
  ~TreeSettings() override;

  shell::Tree* tree_widget() const { return tree_; }
  QTreeWidget* tree() const;
  QTreeWidgetItem* disco_root() const { return disco_root_; }
  QLabel* heading() const { return heading_; }
  QPushButton* new_device_button() const { return new_device_; }
  QPushButton* new_group_button() const { return new_group_; }
  // Shown under the search when it matches nothing, saying why.
  QLabel* filter_hint() const { return filter_hint_; }

  // Replacements of what the main window provides; each also takes effect
  // for items already in the tree at the next decoration.
  void set_connection_lookup(ConnectionLookup lookup) { connection_lookup_ = std::move(lookup); }
  void set_pipelines_request(PipelinesRequest request) { pipelines_request_ = std::move(request); }
  void set_window_opener(WindowOpener opener) { window_opener_ = std::move(opener); }

  void repopulate_tree();
  // Stores the tree's arrangement (what is inside which group, in which
  // order, which groups are expanded) in the registry.
  void save_tree_as_database();
  void autoselect(const QString& pattern);

  // Handlers of the shared objects' notifications.
  void on_connection_status_changed(const QString& id);
  void on_tcp_ping(const QString& id, double seconds);
  void on_device_discovered(const QString& serial, const QJsonObject& reply);
  void on_discovery_status(const QString& text);
  // The device's pipelines as the guest API listed them: [{pipeline, status}].
  void on_pipelines_listed(const QJsonObject& device, const QJsonArray& pipelines);

  // The context menu of an item (none for the discovery root and items
  // without one); the caller owns it.
  QMenu* build_context_menu(QTreeWidgetItem* item);
  void on_item_double_clicked(QTreeWidgetItem* item, int column);

  // The user's actions. A null group means the top level.
  void new_group(QTreeWidgetItem* parent_group = nullptr);
  void new_device(QTreeWidgetItem* parent_group = nullptr);
  void edit_device(QTreeWidgetItem* item);
  void clone_device(QTreeWidgetItem* item);
  void setup_discovered_device(QTreeWidgetItem* item);
  void delete_device(QTreeWidgetItem* item);
  void delete_group(QTreeWidgetItem* item);
  void connect_device(QTreeWidgetItem* item);
  void disconnect_device(QTreeWidgetItem* item);
  void open_ssh_connection(QTreeWidgetItem* item);

  // "" for 0, -1 and none; otherwise whole milliseconds and " ms".
  static QString latency_text(std::optional<double> seconds);
  // The device item's tool tip: its state and, for a device in error or
  // disconnected, the last failure and when the next attempt is due.
  static QString status_tooltip(const QString& name,
                                const std::optional<conn::SecuredConnection>& connection);

  bool in_discovery_branch(const QTreeWidgetItem* item) const;
  QTreeWidgetItem* find_device_item(const QString& id) const;

protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void build_layout(const QString& window_icon_name);
  void connect_shared_objects();
  // One registry edit with the tree's group expansion; false after telling
  // the user why it could not be stored.
  // The tree is rebuilt at once, unless the caller's items are still in use.
  bool edit_registry(const std::function<void(RegistryEdit&)>& change, bool rebuild_now = true);
  void rebuild_if_pending();
  QHash<QString, bool> group_expansion() const;
  // What is inside which group, in the tree's pre-order.
  QList<RegistryPlacement> placements() const;
  bool confirm_not_duplicate(const QJsonObject& record);
  void reconnect_if_needed(const QJsonObject& before, const QJsonObject& after);
  void update_filter_hint();
  void remember_view_state();
  void restore_view_state();
  void create_disco_root();
  void populate_tree();
  QTreeWidgetItem* add_group_item(QTreeWidgetItem* parent, const QJsonObject& record);
  QTreeWidgetItem* add_device_item(QTreeWidgetItem* parent, const QJsonObject& record);
  QTreeWidgetItem* add_item(QTreeWidgetItem* parent, const QString& text, const QJsonObject& record,
                            bool drag, bool drop, bool editable);
  QTreeWidgetItem* find_group_item(const QString& id) const;
  void decorate_device(QTreeWidgetItem* item);
  void add_editor_children(QTreeWidgetItem* item, const conn::SecuredConnection& connection);
  void fix_serial_number(QTreeWidgetItem* item, const QString& serial);
  void request_pipelines(const QJsonObject& device);
  void run_device_dialog(const QJsonObject& record, bool show_ping, QTreeWidgetItem* replace);
  void on_item_changed(QTreeWidgetItem* item, int column);
  void show_context_menu(const QPoint& position);
  void set_latency_text(QTreeWidgetItem* item, const QString& text);
  void name_discovered_serials();
  std::optional<conn::SecuredConnection> connection_of(const QString& id) const;

  const shell::AppServices services_;
  shell::Tree* tree_ = nullptr;
  QLabel* heading_ = nullptr;
  QLabel* filter_hint_ = nullptr;
  QPushButton* new_device_ = nullptr;
  QPushButton* new_group_ = nullptr;
  QTreeWidgetItem* disco_root_ = nullptr;
  ConnectionLookup connection_lookup_;
  PipelinesRequest pipelines_request_;
  WindowOpener window_opener_;
  void forget_device_index();
  QIcon icon(const QString& base_name);

  mutable QHash<QString, QTreeWidgetItem*> device_index_;
  mutable bool device_index_valid_ = false;
  QHash<QString, QIcon> icon_cache_;
  QHash<int, QFont> latency_fonts_;
  QString built_style_;
  bool populating_ = false;
  bool rebuild_pending_ = false;
  // Devices waiting to connect again under their changed settings.
  QSet<QString> reconnect_after_disconnect_;
  // What the user looked at before a rebuild: (type, id) of the current item.
  QPair<QString, QString> current_before_rebuild_;
  QSet<QPair<QString, QString>> expanded_before_rebuild_;
  int scroll_before_rebuild_ = 0;
};

}  // namespace corvexa::devices
