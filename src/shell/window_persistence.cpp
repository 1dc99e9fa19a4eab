/*
 * Rebuilds the main area from a saved layout file, and lists and deletes such files.
 * set_persistance_type() has to come first, because restore() reads through the settings object it
 * opens. restore() takes the window order from the file, closes what is open, makes each window
 * through the window-class registry and adds it as a tab, then applies the main window's geometry
 * and current tab. Helpers report a bad entry by throwing, and restore() turns that into a logged
 * false.
 */
#include "shell/window_persistence.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRect>
#include <QRegularExpression>
#include <QScopeGuard>
#include <exception>
#include <stdexcept>

#include "core/settings.h"
#include "shell/detachable_tab_widget.h"
#include "shell/detached_window.h"
#include "shell/main_area.h"
#include "shell/main_area_window.h"
#include "shell/shell_window.h"
#include "shell/window_openers.h"

namespace corvexa::shell {

namespace {

Q_LOGGING_CATEGORY(lc_layout, "app.shell.layout")

[[noreturn]] void fail(const QString& problem) {
  // Throws so that the nested helpers need no error results; restore() catches it and logs the
  // text.
  throw std::invalid_argument(problem.toStdString());
}

// QSettings hands booleans back as text unless it wrote them itself.
bool is_true(const QVariant& value) { return value.toString() == QLatin1String("true"); }

// Accepts a variant map, a JSON object or JSON text. Text that does not parse, or parses to an
// array, ends in fail() like any other type.
QJsonObject to_record(const QVariant& value, const QString& group) {
  if (value.userType() == QMetaType::QVariantMap) return QJsonObject::fromVariantMap(value.toMap());
  if (value.userType() == QMetaType::QJsonObject) return value.toJsonObject();
  if (value.userType() == QMetaType::QString) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8(), &error);
    if (document.isObject()) return document.object();
  }
  fail(QStringLiteral("the config of %1 is not a record").arg(group));
}

// Layouts name classes by their full path ("app.ui.Foo"); the registry by
// the bare class name.
QString registered_class(const QString& window_class) {
  // The name is tried unchanged first, then its last part: "app.ui.HelpWindow" is looked up as
  // "HelpWindow".
  if (has_window_class(window_class)) return window_class;
  static const QRegularExpression separators(QStringLiteral("\\.|::|/"));
  const QString bare = window_class.split(separators).last();
  if (has_window_class(bare)) return bare;
  fail(QStringLiteral("unknown window class %1").arg(window_class));
}

// Group names in the order their windows are to be opened: "HelpWindow-1;ImageTool-2" gives two. A
// missing key gives an empty list, and stray semicolons add no empty names.
QStringList read_order(const QSettings& settings) {
  const QVariant order = settings.value("order");
  // An unquoted value with commas reads back as a list.
  const QString text = order.userType() == QMetaType::QStringList ? order.toStringList().join(',')
                                                                  : order.toString();
  return text.split(';', Qt::SkipEmptyParts);
}

}  // namespace

WindowPersistence::WindowPersistence(MainArea* main_area, QObject* parent)
    : QObject(parent), main_area_(main_area) {}

WindowPersistence::~WindowPersistence() = default;

QString WindowPersistence::layout_path(const QString& name) {
  return QDir(get_layouts_dir()).filePath(name + ".ini");
}

// Only the last number goes, so "A-1-2" gives "A-1"; a name without one comes back unchanged.
QString WindowPersistence::window_class_of_group(const QString& group) {
  static const QRegularExpression suffix(QStringLiteral("-\\d+$"));
  return QString(group).remove(suffix);
}

// Replaces the settings of the layout chosen before. Nothing is opened in the main area until
// restore().
void WindowPersistence::set_persistance_type(const QString& name) {
  name_ = name;
  settings_ = std::make_unique<QSettings>(layout_path(name), QSettings::IniFormat);
}

// The pointer given at construction turns null when that area is destroyed; the shell's area is
// then used. Null when there is no shell either.
MainArea* WindowPersistence::target_area() const {
  if (main_area_) return main_area_;
  ShellWindow* shell = find_shell_window();
  return shell ? shell->get_main_area() : nullptr;
}

bool WindowPersistence::restore() {
  MainArea* area = target_area();
  if (!settings_ || !area) {
    qCWarning(lc_layout).noquote() << "No layout or no main area to restore" << name_ << "into";
    return false;
  }
  try {
    // Picks up changes made to the file since it was opened.
    settings_->sync();
    const QStringList order = read_order(*settings_);
    if (order.isEmpty()) {
      qCInfo(lc_layout).noquote() << "Layout" << name_ << "holds no windows";
      return true;
    }
    // Closing comes after the order is read, so a layout without windows leaves the open ones
    // alone. From here on a failure leaves the area with just the windows restored so far.
    area->close_all_widgets();
    for (const QString& group : order) restore_window(*area, group);
    // Comes last because the saved current index refers to tabs that must exist by then.
    restore_main_window(*area);
    return true;
  } catch (const std::exception& error) {
    qCWarning(lc_layout).noquote() << "Restoring layout" << name_ << "failed:" << error.what();
    return false;
  }
}

void WindowPersistence::restore_window(MainArea& area, const QString& group) {
  settings_->beginGroup(group);
  // Ends the group on the early returns and on a throw too; otherwise the next beginGroup() would
  // nest inside this one.
  const auto end_group = qScopeGuard([this] { settings_->endGroup(); });
  // A group that is listed but has no config is skipped without an error.
  if (!settings_->contains("config")) return;
  const QString window_class = registered_class(window_class_of_group(group));
  const QJsonObject config = to_record(settings_->value("config"), group);
  const QString icon = settings_->value("icon").toString();
  const ShellWindow* shell = find_shell_window();
  MainAreaWindow* window =
      create_window(shell ? shell->services() : AppServices(), window_class, config, icon);
  if (!window) fail(QStringLiteral("no window made for %1").arg(group));
  // Both values go in through one arg() call, so a "%2" inside the nice name stays as text. Going
  // through QVariant lets a numeric name show as well.
  const QString title = QStringLiteral("%1: %2").arg(settings_->value("niceName").toString(),
                                                     config.value("name").toVariant().toString());
  // The window is added as a tab even when it was saved detached, since detachTab() works on a
  // tab's index.
  const int index = area.add_widget(window, title, QIcon(icon));
  if (!is_true(settings_->value("detached"))) return;

  // The geometry is either a byte array, handed to detachTab(), or a plain rectangle, set
  // afterwards. The rectangle is ignored for a maximized window, which it would resize.
  const QVariant geometry = settings_->value("geometry");
  const bool maximized = is_true(settings_->value("maximized"));
  const QPoint location = settings_->value("location").toPoint();
  const QByteArray saved =
      geometry.userType() == QMetaType::QByteArray ? geometry.toByteArray() : QByteArray();
  DetachedWindow* detached = area.tabs()->detachTab(index, location, saved, maximized);
  if (detached && !maximized && geometry.userType() == QMetaType::QRect)
    detached->setGeometry(geometry.toRect());
}

void WindowPersistence::restore_main_window(MainArea& area) {
  QWidget* main_window = area.window();
  settings_->beginGroup("main_window");
  const auto end_group = qScopeGuard([this] { settings_->endGroup(); });
  const QVariant geometry = settings_->value("geometry");
  // window() returns the area itself when it has no parent window; geometry is then not applied.
  if (main_window && main_window != &area) {
    if (geometry.userType() == QMetaType::QByteArray)
      main_window->restoreGeometry(geometry.toByteArray());
    else if (geometry.userType() == QMetaType::QRect)
      main_window->setGeometry(geometry.toRect());
    // Maximizing follows the geometry, so that the saved size remains the one to return to.
    if (is_true(settings_->value("maximized"))) main_window->showMaximized();
  }
  // A missing or non-numeric index leaves the current tab as it is.
  bool ok = false;
  const int current = settings_->value("currentIndex").toInt(&ok);
  if (ok) area.tabs()->setCurrentIndex(current);
}

QStringList WindowPersistence::get_layouts() const {
  QStringList names;
  const QStringList files =
      QDir(get_layouts_dir()).entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
  for (const QString& file : files) {
    // "day.ini" and "day.old.ini" both give "day", which is listed once.
    const QString name = file.section('.', 0, 0);
    if (!name.isEmpty() && !names.contains(name)) names.append(name);
  }
  return names;
}

void WindowPersistence::delete_layout(const QString& name) {
  // Drops the settings if this layout is the chosen one; restore() then returns false until a
  // layout is set again. reload() is emitted only once the file is gone.
  if (name == name_) settings_.reset();
  if (!QFile::remove(layout_path(name))) {
    qCWarning(lc_layout).noquote() << "Cannot delete layout" << name;
    return;
  }
  Q_EMIT reload();
}

}  // namespace corvexa::shell
