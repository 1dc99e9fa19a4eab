#pragma once
// The services list of the services tab: "Refresh" at the right of a top
// row, a row of state filters ("#ALL", "#failed", … "#unknown"; the last
// pressed in bold), and the table of services ("Service" stretched, "Status"
// coloured by state), sortable by either column. Choosing a row announces
// its service. Event-loop thread only.

#include <QHash>
#include <QJsonValue>
#include <QWidget>
#include <functional>

class QPushButton;
class QTableView;

namespace corvexa::system {

class ServicesFilterModel;
class ServicesTableModel;

class ServicesListWidget : public QWidget {
  Q_OBJECT
public:
  // Asks the device for its services; the answer comes to `done`.
  using ListServices = std::function<void(std::function<void(const QJsonValue&)> done)>;

  explicit ServicesListWidget(ListServices list_services, QWidget* parent = nullptr);

  void refresh();
  QPushButton* refresh_button() const { return refresh_; }
  QPushButton* filter_button(const QString& state) const { return filters_.value(state); }
  QTableView* table() const { return table_; }
  ServicesFilterModel* shown() const { return shown_; }

Q_SIGNALS:
  void service_selected(const QString& name);

private:
  QWidget* build_filters();
  void choose_filter(const QString& state);

  ListServices list_services_;
  ServicesTableModel* model_ = nullptr;
  ServicesFilterModel* shown_ = nullptr;
  QTableView* table_ = nullptr;
  QPushButton* refresh_ = nullptr;
  QHash<QString, QPushButton*> filters_;  // "" is "#ALL"
};

}  // namespace corvexa::system
