#pragma once
// The category selector: every alert category with its icon and a check
// box, and "All"/"None" below. Its text form is the ticked keys joined by
// "," in category order. Event-loop thread only.

#include <QString>
#include <QWidget>

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace corvexa::eventbus {

class AlertTypesSelectionWidget : public QWidget {
  Q_OBJECT
public:
  explicit AlertTypesSelectionWidget(QWidget* parent = nullptr);

  QString text() const;
  // Ticks exactly the keys the text lists (unknown keys are ignored);
  // announces nothing.
  void set_text(const QString& text);

  QListWidget* list() const { return list_; }
  QPushButton* all_button() const { return all_; }
  QPushButton* none_button() const { return none_; }

Q_SIGNALS:
  // A click on an item, "All" or "None".
  void selection_changed(const QString& text);

private:
  void tick_all(bool ticked);
  void on_item_changed(QListWidgetItem* item);

  QListWidget* list_;
  QPushButton* all_;
  QPushButton* none_;
  bool setting_ = false;  // a change made here, not by the user
};

}  // namespace corvexa::eventbus
