/*
 * Mirrors the rule documents as a flat table with one cached Row per readable rule. The
 * constructor subscribes to the manager's announcements and then sends the rules already there
 * through the same refresh(), which reads the document again and updates, adds or drops its row.
 * Both refresh() and remove() start from a path, turn it into a rule name with rule_of_path() and
 * look the row up with row_of(). data() answers from the cached rows, so painting does not go back
 * to the store.
 */
#include "eventbus/alerts/alert_list_model.h"

#include "config/configuration_manager.h"
#include "eventbus/eventbus_logging.h"
#include "eventbus/rules/alert_categories.h"
#include "widgets/stylable.h"

namespace corvexa::eventbus {
namespace {

QString mode_picture(int mode) {
  // The stored number goes through alert_event_mode() first, and the pictures start at mode value
  // 1: value 2 takes index 1, small-event-b-c.svg. The array must stay in the order of the mode
  // values.
  static const char* const PICTURES[] = {"small-event-b.svg", "small-event-b-c.svg",
                                         "small-event-b-e.svg", "small-event-b-c-e.svg"};
  return QString::fromLatin1(PICTURES[static_cast<int>(alert_event_mode(mode).mode) - 1]);
}

QString enabled_picture(bool enabled) {
  return enabled ? QStringLiteral("visibility_FILL0_wght400_GRAD0_opsz48.svg")
                 : QStringLiteral("visibility_off_FILL0_wght400_GRAD0_opsz48.svg");
}

}  // namespace

AlertListModel::AlertListModel(config::ConfigurationManager* manager, QObject* parent)
    : QAbstractTableModel(parent), manager_(manager), store_(manager) {
  connect(manager_, &config::ConfigurationManager::configuration_file_loaded, this,
          &AlertListModel::refresh);
  connect(manager_, &config::ConfigurationManager::configuration_changed, this,
          [this](const QString& path) { refresh(path); });
  connect(manager_, &config::ConfigurationManager::configuration_file_deleted, this,
          &AlertListModel::remove);
  // Rules the window loaded before the list was made.
  for (const QString& name : store_.rule_names())
    refresh(manager_->get_configuration_alert_fullname(name) + ".json");
}

// Takes only files directly in the rule folder. With a folder F, F/door.json gives door, while
// F/old/door.json gives an empty string because a slash remains. The slash ending the prefix also
// keeps out a sibling such as F2/door.json.
QString AlertListModel::rule_of_path(const config::ConfigurationManager* manager,
                                     const QString& path) {
  const QString folder = manager->get_configuration_alert_folder() + QLatin1Char('/');
  const QString suffix = QStringLiteral(".json");
  if (!path.startsWith(folder) || !path.endsWith(suffix)) return {};
  const QString name = path.mid(folder.size()).chopped(suffix.size());
  return name.contains(QLatin1Char('/')) ? QString() : name;
}

void AlertListModel::refresh(const QString& path) {
  const QString name = rule_of_path(manager_, path);
  if (name.isEmpty()) return;
  QString error;
  // A failed read also takes away the row the rule had before; a later announcement brings it back
  // once the read succeeds.
  const auto document = store_.read(name, &error);
  if (!document) {
    qCWarning(LOG_RULES).noquote() << "Rule" << path << "left out of the list:" << error;
    remove(path);
    return;
  }
  const Row row{name, document->type_spec(), document->title(), document->enabled(),
                document->event_mode()};
  const int at = row_of(name);
  // Replacing the row in place keeps its position, and a rule announced twice does not get two
  // rows.
  if (at >= 0) {
    rows_[at] = row;
    Q_EMIT dataChanged(index(at, 0), index(at, COLUMN_COUNT - 1));
    return;
  }
  // The range is inclusive, so the old size as both first and last row announces exactly one
  // appended row.
  beginInsertRows({}, rows_.size(), rows_.size());
  rows_.append(row);
  endInsertRows();
}

void AlertListModel::remove(const QString& path) {
  // A path outside the rule folder gives an empty name, for which row_of() returns -1, so it is
  // ignored here as well.
  const int at = row_of(rule_of_path(manager_, path));
  if (at < 0) return;
  beginRemoveRows({}, at, at);
  rows_.removeAt(at);
  endRemoveRows();
}

int AlertListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_.size();
}

int AlertListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : COLUMN_COUNT;
}

QString AlertListModel::name_at(int row) const {
  return row >= 0 && row < rows_.size() ? rows_.at(row).name : QString();
}

int AlertListModel::row_of(const QString& name) const {
  if (name.isEmpty()) return -1;
  for (int i = 0; i < rows_.size(); ++i)
    if (rows_.at(i).name == name) return i;
  return -1;
}

QVariant AlertListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const Row& row = rows_.at(index.row());
  const QString category_icon = QString::fromLatin1(alert_category(row.type_spec).icon);
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      if (column == CATEGORY) return QString::fromLatin1(alert_category(row.type_spec).label);
      if (column == NAME) return row.title;
      if (column == ENABLED) return row.enabled;
      return static_cast<int>(alert_event_mode(row.event_mode).mode);
    case Qt::UserRole:
      // Titles need not be unique, so a rule is identified by this name. The enabled and mode
      // columns do not carry it: callers must ask a category or name cell.
      if (column == CATEGORY || column == NAME) return row.name;
      return {};
    case Qt::DecorationRole:
      if (column == CATEGORY || column == NAME) return get_stylable_icon(category_icon);
      if (column == ENABLED) return get_stylable_icon(enabled_picture(row.enabled));
      if (column == MODE) return get_stylable_icon(mode_picture(row.event_mode));
      return {};
    case PICTURE_ROLE:
      if (column == CATEGORY) return get_stylable_path(category_icon);
      if (column == ENABLED) return get_stylable_path(enabled_picture(row.enabled));
      if (column == MODE) return get_stylable_path(mode_picture(row.event_mode));
      return {};
    default: return {};
  }
}

QVariant AlertListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const HEADERS[] = {"Category", "Name", "Enabled", "Repeated events mode"};
  return section >= 0 && section < COLUMN_COUNT ? QString::fromLatin1(HEADERS[section])
                                                : QVariant();
}

}  // namespace corvexa::eventbus
