/*
 * Replaces the standard tab bar with an icon bar and keeps the two in step: a page is added first,
 * then its index is used to style the tab.
 */
#include "shell/colored_tab_widget.h"

#include "core/resource_names.h"

namespace corvexa::shell {

ColoredTabWidget::ColoredTabWidget(QWidget* parent, const QStringList& icons, const QString& mask,
                                   int base_size, const QString& default_colour)
    : QTabWidget(parent),
      bar_(new ImgTabBar(
          icons, base_size,
          default_colour.isEmpty() ? QString(DYNAMIC_TABS_DEFAULT_COLOR) : default_colour, mask,
          this)) {
  // Installed before any tab exists, as Qt requires of setTabBar.
  setTabBar(bar_);
}

int ColoredTabWidget::add_tab(QWidget* widget, const QString& text, const QString& icon_base_name) {
  const int index = addTab(widget, text);
  setTabToolTip(index, text);
  bar_->set_tab_style(index, widget->property(COLOR_ATTR).toString(), icon_base_name);
  return index;
}

void ColoredTabWidget::remove_tab(int index) {
  // Fetched before the removal, since afterwards the index names another page or none. Removing a
  // tab does not delete its page.
  QWidget* page = widget(index);
  removeTab(index);
  if (page) page->close();
}

}  // namespace corvexa::shell
