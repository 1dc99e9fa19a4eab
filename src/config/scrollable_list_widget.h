#pragma once
// A vertically scrolling column of widgets.

#include <QScrollArea>
#include <functional>

class QVBoxLayout;

namespace corvexa::config {

class ScrollableListWidget : public QScrollArea {
  Q_OBJECT
public:
  explicit ScrollableListWidget(QWidget* parent = nullptr);

  // Appends the widget, aligned to the top.
  void addWidget(QWidget* widget);
  // Removes every item; the callback sees each removed widget before it is
  // scheduled for deletion.
  void clear(const std::function<void(QWidget*)>& callback = nullptr);
  int count() const;
  QWidget* widget_at(int index) const;

private:
  QVBoxLayout* list_;
};

}  // namespace corvexa::config
