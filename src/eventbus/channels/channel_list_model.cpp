/*
 * Serves the channel table from a list of section names and the cached channel document. sections_
 * decides which rows exist and in what order; cell values are looked up in the document on each
 * request, so a changed value needs a dataChanged signal but no copy here. rebuild() takes over
 * the whole section list, while refresh_section() updates or appends a single row.
 */
#include "eventbus/channels/channel_list_model.h"

#include "config/configuration_manager.h"
#include "eventbus/channels/channel_types.h"
#include "eventbus/eventbus_logging.h"
#include "widgets/stylable.h"

namespace corvexa::eventbus {
namespace {

const char* const VISIBLE_ICON = "visibility_FILL0_wght400_GRAD0_opsz48.svg";
const char* const HIDDEN_ICON = "visibility_off_FILL0_wght400_GRAD0_opsz48.svg";

}  // namespace

ChannelListModel::ChannelListModel(config::ConfigurationManager* manager, QObject* parent)
    : QAbstractTableModel(parent), manager_(manager) {}

int ChannelListModel::rowCount(const QModelIndex& parent) const {
  // Cells have no children; a valid parent must report 0 rows, as Qt expects of a table model.
  return parent.isValid() ? 0 : int(sections_.size());
}

int ChannelListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : COLUMN_COUNT;
}

config::RawConfigParserNotifable* ChannelListModel::document() const {
  return manager_->get_configuration(manager_->get_configuration_notif_channels());
}

QVariant ChannelListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= sections_.size()) return {};
  const QString& section = sections_.at(index.row());
  switch (role) {
    case Qt::DisplayRole: return display(section, index.column());
    case Qt::DecorationRole: return decoration(section, index.column());
    // Just the first two columns answer this role, so a caller holding another column's index has
    // to move to one of them first.
    case SECTION_ROLE: return index.column() <= CHANNEL_NAME ? QVariant(section) : QVariant();
    default: return {};
  }
}

QVariant ChannelListModel::display(const QString& section, int column) const {
  config::RawConfigParserNotifable* doc = document();
  // A section can leave the document before rebuild() drops its row; until then its text cells are
  // blank.
  if (!doc || !doc->has_section(section)) return {};
  switch (column) {
    case TYPE: return QString::fromLatin1(listed_channel_type(section).key);
    case CHANNEL_NAME: return doc->get(section, CHANNEL_NAME_KEY, QString());
    case ALERT_TYPES:
      return tr("%1 alert types selected")
          .arg(routing_count(doc->get(section, CHANNEL_ROUTING_KEY, QString())));
    default: return {};
  }
}

QVariant ChannelListModel::decoration(const QString& section, int column) const {
  // These icons follow from the section name alone and need no document. The enabled icon below
  // does, and falls back to the hidden one when the document or section is gone.
  if (column == TYPE || column == CHANNEL_NAME)
    return get_stylable_icon(QString::fromLatin1(listed_channel_type(section).icon));
  if (column != ENABLED) return {};
  config::RawConfigParserNotifable* doc = document();
  const bool enabled = doc && doc->has_section(section) &&
                       channel_enabled(doc->get(section, CHANNEL_ENABLED_KEY, QString()));
  return get_stylable_icon(QString::fromLatin1(enabled ? VISIBLE_ICON : HIDDEN_ICON));
}

QVariant ChannelListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const HEADERS[COLUMN_COUNT] = {"Type", "Channel name", "Enabled",
                                                    "Alert types sent byt this channel"};
  return section >= 0 && section < COLUMN_COUNT ? tr(HEADERS[section]) : QVariant();
}

void ChannelListModel::rebuild() {
  // The section list may be replaced only between begin and end. The reset makes attached views
  // drop their selection and current row, so a caller who wants them back must restore them.
  beginResetModel();
  config::RawConfigParserNotifable* doc = document();
  sections_ = doc ? doc->sections() : QStringList();
  endResetModel();
}

void ChannelListModel::refresh_section(const QString& section) {
  config::RawConfigParserNotifable* doc = document();
  // A vanished section is logged and its row left in place; removing rows is up to rebuild().
  if (!doc || !doc->has_section(section)) {
    qCWarning(LOG_RULES).noquote()
        << "No section " + section + " in config " + manager_->get_configuration_notif_channels();
    return;
  }
  const int row = int(sections_.indexOf(section));
  if (row >= 0) {
    Q_EMIT dataChanged(index(row, 0), index(row, COLUMN_COUNT - 1));
    return;
  }
  // The new row's number is the old size: with three sections, row 3 is announced as both first
  // and last. The announcement must come before the list grows.
  beginInsertRows({}, int(sections_.size()), int(sections_.size()));
  sections_ << section;
  endInsertRows();
}

}  // namespace corvexa::eventbus
