#pragma once
// The "Devices" tab of the dashboard's configuration: the registry's groups
// (nested) and devices with their connection icons; devices with a serial
// number can be ticked, groups tick or untick everything below them.
// Event-loop thread only.

#include <QStringList>
#include <QTreeWidget>

#include "shell/app_services.h"

namespace corvexa::dashboards {

class DevicesSelectionTree : public QTreeWidget {
  Q_OBJECT
public:
  static constexpr int SERIAL_ROLE = Qt::UserRole + 1;

  explicit DevicesSelectionTree(const shell::AppServices& services, QWidget* parent = nullptr);

  // Builds the tree again from the registry, keeping what is ticked.
  void rebuild();
  // Ticks exactly the devices with these serials.
  void set_ticked_serials(const QStringList& serials);
  // The ticked devices' serials in tree order, each once.
  QStringList ticked_serials() const;
  // The device item of that serial; none when there is none.
  QTreeWidgetItem* device_item(const QString& serial) const;

protected:
  void changeEvent(QEvent* event) override;

private:
  void add_groups();
  void add_devices();
  QIcon device_icon(const QString& device_id) const;
  QList<QTreeWidgetItem*> device_items() const;

  shell::AppServices services_;
  QHash<QString, QTreeWidgetItem*> groups_;
  QString built_style_;
};

}  // namespace corvexa::dashboards
