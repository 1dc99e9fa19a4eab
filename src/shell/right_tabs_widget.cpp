/*
 * Joins a main pane and a tabbed navigation in one splitter. build() collects the parts from the
 * concrete class, then makes the navigation, which turns the tab list into icons and pages.
 * Folding remembers the pane sizes for restoreSplitter(), and stop() thins out the tabs before the
 * concrete class ends its own work.
 */
#include "shell/right_tabs_widget.h"

#include <QSplitter>
#include <QVBoxLayout>

#include "shell/right_navigation.h"
#include "shell/tab_widget.h"

namespace corvexa::shell {
namespace {

// The navigation of a RightTabsWidget: its tabs are the owner's initial tabs.
class InitialTabsNavigation : public RightNavigation {
public:
  InitialTabsNavigation(RightTabsWidget* owner, QList<RightTab> tabs)
      : RightNavigation(owner), initial_tabs_(std::move(tabs)) {
    // Calling build() here works because the list is already stored and this is the most derived
    // class, so its overrides are reached. Icons and pages come from the same list, hence icon n
    // belongs to tab n.
    build();
  }

protected:
  QStringList _icons() override {
    QStringList icons;
    for (const RightTab& tab : initial_tabs_) icons.append(tab.icon_base_name);
    return icons;
  }
  void _init_ui() override {
    for (const RightTab& tab : initial_tabs_)
      tabs()->add_tab(tab.widget, tab.name, tab.icon_base_name);
  }

private:
  QList<RightTab> initial_tabs_;
};

}  // namespace

RightTabsWidget::RightTabsWidget(QWidget* parent) : QWidget(parent) {
  setObjectName("rightTabsWidget");
  setAttribute(Qt::WA_DeleteOnClose);
}

void RightTabsWidget::build() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  splitter_ = new QSplitter(Qt::Horizontal, this);
  layout->addWidget(splitter_);

  QWidget* main_widget = get_main_area_widget();
  const QList<RightTab> tabs = get_initial_tabs();
  QWidget* status_bar = get_status_bar();

  auto* left = new QWidget(splitter_);
  auto* left_layout = new QVBoxLayout(left);
  left_layout->setContentsMargins(0, 0, 0, 0);
  if (main_widget) left_layout->addWidget(main_widget, 100);
  if (status_bar) left_layout->addWidget(status_bar);
  splitter_->addWidget(left);

  navigation_ = new InitialTabsNavigation(this, tabs);
  splitter_->addWidget(navigation_);
  splitter_->setCollapsible(0, false);
  splitter_->setCollapsible(1, false);
  splitter_->setStretchFactor(0, 100);
}

void RightTabsWidget::stop() {
  // Tabs go from the end, so the indices still to be removed stay valid: of three, 2 and then 1 go
  // and 0 stays.
  if (navigation_) {
    TabWidget* tabs = navigation_->tabs();
    while (tabs->count() > 1) tabs->remove_tab(tabs->count() - 1);
  }
  stop_widget();
}

void RightTabsWidget::set_content_margins(const QMargins& margins) {
  // Before build() there is no layout and the margins are dropped.
  if (layout()) layout()->setContentsMargins(margins);
}

void RightTabsWidget::collapseSplitter(bool left) {
  if (!splitter_) return;
  // With sizes 900 and 300 the total is 1200, and folding the navigation asks for 1200 and 0.
  // restoreSplitter() later hands back 900 and 300.
  saved_sizes_ = splitter_->sizes();
  const int total = saved_sizes_.value(0) + saved_sizes_.value(1);
  // Not collapsible panes keep their minimum size; the rest goes to the other.
  splitter_->setSizes(left ? QList<int>{0, total} : QList<int>{total, 0});
}

void RightTabsWidget::restoreSplitter() {
  if (splitter_ && !saved_sizes_.isEmpty()) splitter_->setSizes(saved_sizes_);
}

}  // namespace corvexa::shell
