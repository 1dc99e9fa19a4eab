#pragma once
// The tab widget of the right navigations: plain square icon tabs
// (HorizontalTabBar) whose icons follow the theme through each page's
// icon_base_name attribute. Event-loop thread only.

#include <QStringList>
#include <QTabWidget>

#include "shell/horizontal_tab_bar.h"

namespace corvexa::shell {

// The attribute in which a page names its tab icon.
inline constexpr const char* ICON_BASE_NAME_ATTR = "icon_base_name";

class TabWidget : public QTabWidget {
  Q_OBJECT
public:
  explicit TabWidget(QWidget* parent = nullptr, const QStringList& icons = {}, int base_size = 48,
                     bool hide_first_close = false);

  // Appends the page; text becomes the tool tip, the icon (when given) is
  // remembered on the page so the theme can change it.
  int add_tab(QWidget* widget, const QString& text, const QString& icon_base_name = {});
  // Removes the tab and closes its page.
  void remove_tab(int index);
  // Use this rather than setTabsClosable, which would add Qt's own buttons.
  void set_closable(bool closable) { bar_->set_closable(closable); }
  HorizontalTabBar* horizontal_tab_bar() const { return bar_; }
  void reload_icons();

protected:
  void changeEvent(QEvent* event) override;

private:
  HorizontalTabBar* bar_;
};

}  // namespace corvexa::shell
