#pragma once
// The device's alert rules as table rows: category, name, enabled and
// repeated-event mode of each rule N, kept current from the configuration
// manager's announcements. Rules whose document is not a JSON object are
// left out until their text is mended. Event-loop thread only.

#include <QAbstractTableModel>
#include <QList>

#include "eventbus/rules/alert_rule_store.h"

namespace corvexa::config {
class ConfigurationManager;
}

namespace corvexa::eventbus {

class AlertListModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column { CATEGORY = 0, NAME, ENABLED, MODE, COLUMN_COUNT };
  // The SVG picture of an icon column.
  static constexpr int PICTURE_ROLE = Qt::UserRole + 1;

  explicit AlertListModel(config::ConfigurationManager* manager, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  QString name_at(int row) const;
  int row_of(const QString& name) const;

  // The rule N of a path in the rule folder ending in ".json", else empty.
  static QString rule_of_path(const config::ConfigurationManager* manager, const QString& path);

private:
  struct Row {
    QString name;
    QString type_spec;
    QString title;
    bool enabled = true;
    int event_mode = 2;
  };

  void refresh(const QString& path);
  void remove(const QString& path);

  config::ConfigurationManager* manager_;
  AlertRuleStore store_;
  QList<Row> rows_;
};

}  // namespace corvexa::eventbus
