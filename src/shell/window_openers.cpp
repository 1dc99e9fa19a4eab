/*
 * Turns JSON items into main-area tabs, or focuses the tab that already shows the item. The open
 * functions run inside run_opener, pick a window class, icon and title, mostly from the item's
 * type, and pass them to open_or_focus. That computes an id from the item and the class, looks for
 * an open window with it, and otherwise has create_window call the registered factory. Classes
 * must therefore be registered before they are opened. Grafana items can go to an external browser
 * instead, at an address supplied by a hook. The final function compares the open editors to find
 * those working on the same device.
 */
#include "shell/window_openers.h"

#include <QDesktopServices>
#include <QHash>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/resource_names.h"
#include "core/settings.h"
#include "core/utilities.h"
#include "shell/main_area.h"
#include "shell/main_area_window.h"
#include "shell/shell_window.h"
#include "widgets/stylable.h"

namespace corvexa::shell {

namespace {

Q_LOGGING_CATEGORY(lc_open, "app.shell.open")

constexpr std::chrono::milliseconds IMAGE_SNAPSHOT_DELAY{100};

// A static inside the function is built on first use, so classes can be registered at any time,
// even during static initialisation.
QHash<QString, WindowFactory>& factories() {
  static QHash<QString, WindowFactory> registry;
  return registry;
}

// Empty until set_grafana_address_hook is called; grafana_external_address tests for that.
GrafanaAddressHook& grafana_address_hook() {
  static GrafanaAddressHook hook;
  return hook;
}

// Missing and null values throw, which run_opener turns into a log line. An empty string counts as
// present, and a number is turned into text, so 7 gives "7".
QString required_text(const QJsonObject& item, const char* key) {
  const QJsonValue value = item.value(QLatin1String(key));
  if (value.isUndefined() || value.isNull())
    throw std::invalid_argument(QStringLiteral("the item has no '%1'").arg(key).toStdString());
  return value.toVariant().toString();
}

// Live and archive items from the live and archive trees name a stream; the
// same windows opened from the device tree get a pipeline item.
QString stream_text(const QJsonObject& item) {
  // The presence of the key decides, not its value: an item with a null "stream" throws even if it
  // has a pipeline.
  return item.contains("stream") ? required_text(item, "stream") : required_text(item, "pipeline");
}

struct OpenRequest {
  QString window_class;
  QJsonObject config;
  // The icon base name given to the window and shown on its tab; empty for
  // windows that choose their own icon.
  QString icon;
  // Empty: the window's own window_name is the tab title.
  QString title;
  // The record the window's id is computed from; none: config.
  std::optional<QJsonObject> identity = {};
};

void open_or_focus(const OpenRequest& request) {
  ShellWindow* shell = find_shell_window();
  MainArea* area = shell ? shell->get_main_area() : nullptr;
  if (!area) {
    qCWarning(lc_open).noquote() << "Cannot open" << request.window_class << "- no main area";
    return;
  }
  // The id must be computed from the same record the window uses for its own unique_id(), or an
  // open window is not recognised.
  const double id =
      unique_id_candidate(request.identity.value_or(request.config), request.window_class);
  // Looked up before the factory runs, so focusing an open window creates nothing.
  if (area->is_widget_in_main_area(id)) {
    area->set_focus_in_main_area(id);
    return;
  }
  if (!has_window_class(request.window_class)) {
    qCWarning(lc_open).noquote() << "Cannot open" << request.window_class
                                 << "- the window class is not registered";
    return;
  }
  // Held by a smart pointer because the lines up to add_widget can throw; the window is then
  // deleted instead of leaked.
  std::unique_ptr<MainAreaWindow> window(
      create_window(shell->services(), request.window_class, request.config, request.icon));
  if (!window) throw std::runtime_error("the window factory made no window");
  // Only a warning: the window is still added, but the next request for it would not find it and
  // would open a second one.
  if (window->unique_id() != id)
    qCWarning(lc_open).noquote() << "Window class" << window->window_class() << "registered as"
                                 << request.window_class << "- it will not be found when open";
  const QString title = request.title.isEmpty() ? window->window_name() : request.title;
  const QIcon icon =
      request.icon.isEmpty() ? QIcon(window->icon_name()) : get_stylable_icon(request.icon);
  // Title and icon are complete by now, so ownership is given up only for the hand-over itself.
  area->add_widget(window.release(), title, icon);
}

// Opening never fails in the user's face: whatever goes wrong is logged and
// the main area stays as it was.
template <typename Body>
void run_opener(const char* opener, Body&& body) {
  // Nothing is reported back, so a caller goes on after a failure and has to cope with a window
  // that did not open.
  try {
    body();
  } catch (const std::exception& error) {
    qCWarning(lc_open).noquote() << opener << "failed:" << error.what();
  } catch (...) {
    qCWarning(lc_open).noquote() << opener << "failed with an unknown error";
  }
}

// "Cam1" with detail "7" and suffix "live" gives "Cam1 7 - live"; without a detail it is "Cam1 -
// live". The parts are filled in by one arg() call, so a "%2" in a name stays plain text.
QString item_title(const QJsonObject& item, const QString& detail, const char* suffix) {
  const QString name = required_text(item, "name");
  return detail.isEmpty() ? QStringLiteral("%1 - %2").arg(name, suffix)
                          : QStringLiteral("%1 %2 - %3").arg(name, detail, suffix);
}

void open_grafana(const QJsonObject& item) {
  if (get_settings_ui_value("grafana_use_external_browser", false).toBool()) {
    const QUrl address = grafana_external_address(item);
    // With the external browser chosen, a missing address opens nothing; there is no fallback to
    // the built-in window.
    if (address.isEmpty()) {
      qCInfo(lc_open).noquote() << "No Grafana address for" << item.value("name").toString();
      return;
    }
    QDesktopServices::openUrl(address);
    return;
  }
  open_or_focus({GRAFANA_WINDOW_CLASS, item, GRAFANA_ICON, item_title(item, {}, "grafana")});
}

struct EditorKind {
  const char* type;
  const char* window_class;
};

// Pairs an item type with the window class that edits it. "system" has no entry, so system
// settings take no part in the collision check.
const EditorKind EDITOR_KINDS[] = {
    {"pipeline", PIPELINE_WINDOW_CLASS},
    {"streams", INPUTS_WINDOW_CLASS},
    {"eventbus", EVENTBUS_WINDOW_CLASS},
};

// The pointer refers to the static table and stays valid; an unknown or empty type gives null.
const EditorKind* editor_kind(const QString& type) {
  for (const EditorKind& kind : EDITOR_KINDS)
    if (type == QLatin1String(kind.type)) return &kind;
  return nullptr;
}

// The last text covers "eventbus", the one type left once the caller has ruled out those without
// an editor kind. Absent names leave a blank instead of throwing.
QString collision_text(const QString& type, const QJsonObject& config) {
  const QString name = config.value("name").toVariant().toString();
  if (type == "pipeline")
    return QStringLiteral("Analytics pipelines editor on %1 for %2")
        .arg(name, config.value("pipeline").toVariant().toString());
  if (type == "streams") return QStringLiteral("Video streams editor on %1").arg(name);
  return QStringLiteral("Alerts and notifications editor on %1").arg(name);
}

}  // namespace

double unique_id_candidate(const QJsonObject& config, const QString& window_class) {
  QJsonObject record = config;
  // The class is part of the hash, so one item opened as a live and as an archive window gets two
  // different records. It replaces any "w_type" the item already has, in the copy only.
  record.insert("w_type", window_class);
  return dict_hash(record);
}

void register_window_class(const QString& window_class, WindowFactory factory) {
  // Registering a name again replaces its earlier factory.
  factories().insert(window_class, std::move(factory));
}

bool has_window_class(const QString& window_class) { return factories().contains(window_class); }

MainAreaWindow* create_window(const AppServices& services, const QString& window_class,
                              const QJsonObject& config, const QString& icon) {
  const auto found = factories().constFind(window_class);
  // An empty factory counts as none. has_window_class still reports it as registered, so
  // open_or_focus has to test for a null window as well.
  if (found == factories().constEnd() || !*found) return nullptr;
  return (*found)(services, config, icon);
}

QUrl grafana_external_address(const QJsonObject& item) {
  const GrafanaAddressHook& hook = grafana_address_hook();
  const ShellWindow* shell = find_shell_window();
  // Both the hook and the shell are needed; otherwise the empty address tells open_grafana that
  // there is nothing to open.
  return hook && shell ? hook(shell->services(), item) : QUrl();
}

void set_grafana_address_hook(GrafanaAddressHook hook) { grafana_address_hook() = std::move(hook); }

void open_live_window(const QJsonObject& item) {
  run_opener("open_live_window", [&] {
    // Both players are one window class (the factory picks the player from
    // the settings), so an open window is found whichever it plays with;
    // the factory hands the player a copy of the item as its archive link.
    open_or_focus(
        {LIVE_WINDOW_CLASS, item, LIVE_ICON, item_title(item, stream_text(item), "live")});
  });
}

void open_archive_window(const QJsonObject& item) {
  run_opener("open_archive_window", [&] {
    // The type selects the viewer, and an unknown one is thrown so that run_opener logs it. Titles
    // are built inside the body too, so a missing name ends the same way.
    const QString type = required_text(item, "type");
    if (type == "stream" || type == "pipeline")
      open_or_focus({ARCHIVE_WINDOW_CLASS, item, ARCHIVE_ICON,
                     item_title(item, stream_text(item), "archive")});
    else if (type == "grafana")
      open_grafana(item);
    else if (type == "tampering")
      open_or_focus(
          {TAMPERING_WINDOW_CLASS, item, TAMPERING_ICON, item_title(item, {}, "tampering")});
    else
      throw std::invalid_argument(("no viewer for items of type " + type).toStdString());
  });
}

void open_archive_window_at(const QJsonObject& item, const QDateTime& time) {
  open_archive_window(item);
  run_opener("open_archive_window_at", [&] {
    ShellWindow* shell = find_shell_window();
    MainArea* area = shell ? shell->get_main_area() : nullptr;
    if (!area) return;
    // The opener returns no window, so it is looked up again by id, whether just made or already
    // open. Grafana and tampering items have no window under the archive class, so for them the
    // time has no effect.
    const double id = unique_id_candidate(item, ARCHIVE_WINDOW_CLASS);
    for (MainAreaWindow* window : area->get_all_widgets())
      if (window->unique_id() == id) window->go_to_time(time);
  });
}

void open_settings_window(const QJsonObject& item) {
  run_opener("open_settings_window", [&] {
    // Only the pipeline editor needs a detail, giving a title such as "Cam1 7 - settings"; a
    // pipeline item without "pipeline" is logged and not opened.
    const QString type = required_text(item, "type");
    if (type == "pipeline")
      open_or_focus({PIPELINE_WINDOW_CLASS, item, SETTINGS_ICON,
                     item_title(item, required_text(item, "pipeline"), "settings")});
    else if (type == "system")
      open_or_focus({SYSTEM_WINDOW_CLASS, item, SETTINGS_ICON, item_title(item, {}, "settings")});
    else if (type == "streams")
      open_or_focus({INPUTS_WINDOW_CLASS, item, SETTINGS_ICON, item_title(item, {}, "streams")});
    else if (type == "eventbus")
      open_or_focus({EVENTBUS_WINDOW_CLASS, item, SETTINGS_ICON, item_title(item, {}, "eventbus")});
    else
      throw std::invalid_argument(("no editor for items of type " + type).toStdString());
  });
}

void open_inventory_window() {
  // With an empty config the id depends on the class alone, so a second request finds the same
  // tab. The empty icon and title leave both to the window.
  run_opener("open_inventory_window", [] { open_or_focus({INVENTORY_WINDOW_CLASS, {}, {}, {}}); });
}

void open_help_window() {
  run_opener("open_help_window", [] { open_or_focus({HELP_WINDOW_CLASS, {}, {}, {}}); });
}

void open_image_tool(const QString& folder, const QString& file) {
  run_opener("open_image_tool", [] { open_or_focus({IMAGE_TOOL_WINDOW_CLASS, {}, {}, {}}); });
  // Without both parts the tool is opened or focused with no picture announced.
  if (folder.isEmpty() || file.isEmpty()) return;
  // The tool loads the picture when the announcement comes, also one that was
  // already open or that is still being made.
  QPointer<ShellWindow> shell = find_shell_window();
  // With no shell there is nothing to announce through. The timer uses the shell as its context,
  // so it is cancelled if the shell goes away during the delay.
  if (!shell) return;
  QTimer::singleShot(IMAGE_SNAPSHOT_DELAY, shell.data(), [shell, folder, file] {
    if (shell) Q_EMIT shell->image_snapshot_taken(folder, file);
  });
}

// Only these two fields identify a dashboard: items that differ in anything else, such as their
// name, lead to the same tab.
QJsonObject alerts_dashboard_identity(const QJsonObject& item) {
  return QJsonObject{{"d_type", item.value("d_type")}, {"d_instance", item.value("d_instance")}};
}

void open_alerts_dashboard(const QJsonObject& item) {
  run_opener("open_alerts_dashboard", [&] {
    // The window gets the full item, while its id comes from the reduced record; its own
    // unique_id() has to be based on the same two fields.
    open_or_focus({ALERTS_DASHBOARD_WINDOW_CLASS, item, {}, {}, alerts_dashboard_identity(item)});
  });
}

bool is_alerts_dashboard_opened(const QJsonObject& item) {
  bool opened = false;
  run_opener("is_alerts_dashboard_opened", [&] {
    ShellWindow* shell = find_shell_window();
    if (!shell || !shell->get_main_area()) return;
    const double id =
        unique_id_candidate(alerts_dashboard_identity(item), ALERTS_DASHBOARD_WINDOW_CLASS);
    opened = shell->get_main_area()->is_widget_in_main_area(id);
    // More than a query: a dashboard that is found is also brought to the front. If the lookup
    // throws, the answer stays false.
    if (opened) shell->get_main_area()->set_focus_in_main_area(id);
  });
  return opened;
}

QStringList detection_potential_configuration_collisions(const QJsonObject& editor_config) {
  QStringList collisions;
  const QString type = editor_config.value("type").toString();
  // The id is required because two absent ids would compare equal and report unrelated editors.
  if (!editor_kind(type) || !editor_config.contains("id")) return collisions;
  ShellWindow* shell = find_shell_window();
  if (!shell || !shell->get_main_area()) return collisions;
  const QJsonValue device = editor_config.value("id");
  for (const MainAreaWindow* window : shell->get_main_area()->get_all_widgets()) {
    const QJsonObject& config = window->config();
    const QString other_type = config.value("type").toString();
    const EditorKind* other = editor_kind(other_type);
    // Viewers opened from the same items (a live window of a pipeline) edit nothing.
    if (!other || other_type == type || window->window_class() != other->window_class) continue;
    // JSON values compare by type as well, so the number 5 and the text "5" are different devices.
    if (config.value("id") != device) continue;
    collisions.append(collision_text(other_type, config));
  }
  return collisions;
}

}  // namespace corvexa::shell
