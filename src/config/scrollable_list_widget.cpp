/*
 * Keeps a column of widgets in a layout inside a resizable content widget, so the column follows
 * the viewport's width and only vertical scrolling is offered. Widgets are appended at the end,
 * read back by index and removed all together.
 */
#include "config/scrollable_list_widget.h"

#include <QVBoxLayout>

#include "config/config_constants.h"

namespace corvexa::config {

ScrollableListWidget::ScrollableListWidget(QWidget* parent) : QScrollArea(parent) {
  auto* content = new QWidget(this);
  list_ = new QVBoxLayout(content);
  list_->setContentsMargins(DEFAULT_SPACE, DEFAULT_SPACE, DEFAULT_SPACE, DEFAULT_SPACE);
  list_->setSpacing(DEFAULT_SPACE);
  list_->setAlignment(Qt::AlignTop);
  setWidget(content);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void ScrollableListWidget::addWidget(QWidget* widget) { list_->addWidget(widget, 0, Qt::AlignTop); }

int ScrollableListWidget::count() const { return list_->count(); }

QWidget* ScrollableListWidget::widget_at(int index) const {
  QLayoutItem* item = list_->itemAt(index);
  return item ? item->widget() : nullptr;
}

void ScrollableListWidget::clear(const std::function<void(QWidget*)>& callback) {
  // takeAt hands the layout item to the caller, hence the delete below; the widget is separate and
  // goes through deleteLater, so the callback still receives a live object.
  while (QLayoutItem* item = list_->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      if (callback) callback(widget);
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
}

}  // namespace corvexa::config
