/*
 * Keeps each page's icon name on the page itself, so icons can be loaded again after a style
 * change without a separate list. The custom bar is installed in the constructor, before a page
 * can be added.
 */
#include "shell/tab_widget.h"

#include <QEvent>

#include "widgets/stylable.h"

namespace corvexa::shell {

TabWidget::TabWidget(QWidget* parent, const QStringList& icons, int base_size,
                     bool hide_first_close)
    : QTabWidget(parent), bar_(new HorizontalTabBar(icons, base_size, hide_first_close, this)) {
  setTabBar(bar_);
  // QTabWidget forwards close requests only for bars closable the Qt way;
  // ours draws its own close buttons.
  connect(bar_, &QTabBar::tabCloseRequested, this, &QTabWidget::tabCloseRequested);
}

int TabWidget::add_tab(QWidget* widget, const QString& text, const QString& icon_base_name) {
  if (!icon_base_name.isEmpty()) widget->setProperty(ICON_BASE_NAME_ATTR, icon_base_name);
  // Read back from the page, so a page that already carries a name gets its icon even when none is
  // passed.
  const QString base = widget->property(ICON_BASE_NAME_ATTR).toString();
  const int index =
      base.isEmpty() ? addTab(widget, text) : addTab(widget, get_stylable_icon(base), text);
  setTabToolTip(index, text);
  return index;
}

void TabWidget::remove_tab(int index) {
  // Fetched before the removal, after which the index means the next page. removeTab() does not
  // delete the page, hence the close().
  QWidget* page = widget(index);
  removeTab(index);
  if (page) page->close();
}

void TabWidget::reload_icons() {
  for (int i = 0; i < count(); ++i) {
    const QString base = widget(i)->property(ICON_BASE_NAME_ATTR).toString();
    if (!base.isEmpty()) setTabIcon(i, get_stylable_icon(base));
  }
  bar_->reload_icons();
}

void TabWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::StyleChange) reload_icons();
  QTabWidget::changeEvent(event);
}

}  // namespace corvexa::shell
