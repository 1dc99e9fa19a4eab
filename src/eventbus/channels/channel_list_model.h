#pragma once
// The rows of the channel list: one per section of the channel file, in file
// order, read from the cached document whenever a cell is asked for.
// Event-loop thread only.

#include <QAbstractTableModel>
#include <QStringList>

namespace corvexa::config {
class ConfigurationManager;
class RawConfigParserNotifable;
}  // namespace corvexa::config

namespace corvexa::eventbus {

class ChannelListModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column { TYPE = 0, CHANNEL_NAME, ENABLED, ALERT_TYPES, COLUMN_COUNT };
  // The section name, on the Type and Channel name cells.
  static constexpr int SECTION_ROLE = Qt::UserRole;

  ChannelListModel(config::ConfigurationManager* manager, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  const QStringList& sections() const { return sections_; }
  void rebuild();
  // Refreshes the section's row, or appends it when it is new.
  void refresh_section(const QString& section);

private:
  config::RawConfigParserNotifable* document() const;
  QVariant display(const QString& section, int column) const;
  QVariant decoration(const QString& section, int column) const;

  config::ConfigurationManager* manager_;
  QStringList sections_;
};

}  // namespace corvexa::eventbus
