#include "shell/left_navigation.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/resource_names.h"
#include "core/stylable.h"
#include "shell/colored_tab_widget.h"
#include "shell/shell_window.h"

namespace corvexa::shell {
namespace {

// Tabs open towards the main area: only the right edge carries the colour,
// thick for the current tab.
constexpr const char* LEFT_NAVIGATION_MASK =
    "QTabBar::tab { border: none; border-right: 1px solid #STYLE_COLOR#;"
    " border-top-left-radius: 8px; border-bottom-left-radius: 8px;"
    " background: palette(alternate-base); }"
    " QTabBar::tab:selected { border-right: 6px solid #STYLE_COLOR#;"
    " background: palette(midlight); }"
    " QTabBar::tab:hover { background: palette(highlight); }";

}  // namespace

LeftNavigation::LeftNavigation(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  tabs_ = new ColoredTabWidget(this, {}, LEFT_NAVIGATION_MASK, BIG_TAB_SIZE,
                               DYNAMIC_TABS_DEFAULT_COLOR);
  tabs_->setObjectName("mainLeftNavigation");
  tabs_->setTabPosition(QTabWidget::West);
  layout->addWidget(tabs_, 1);

  auto* bottom = new QHBoxLayout();
  bottom->setContentsMargins(0, 0, 0, 0);
  bottom->addStretch(1);
  expand_button_ = create_stylable_button("expandButtonLeft", 24, 24, [this] { expand(); });
  expand_button_->setParent(this);
  expand_button_->setProperty("expanded", expanded_);
  bottom->addWidget(expand_button_);
  layout->addLayout(bottom);
  update_minimum_width();
}

void LeftNavigation::add_tab(QWidget* tree, const QString& text, const QString& icon_base_name,
                             const QString& colour) {
  tree->setProperty(COLOR_ATTR, colour);
  tabs_->add_tab(tree, text, icon_base_name);
  colour_map_.insert(colour, tree);
  update_minimum_width();
}

void LeftNavigation::add_colour_alias(const QString& colour, const QString& same_as) {
  colour_aliases_.insert(colour, same_as);
}

void LeftNavigation::autoselect(const QString& text) { Q_EMIT autoselect_items(text); }

void LeftNavigation::main_window_changed(const QString& colour) {
  QWidget* tree = colour_map_.value(colour_aliases_.value(colour, colour));
  if (tree) tabs_->setCurrentWidget(tree);
}

void LeftNavigation::expand() {
  if (ShellWindow* window = find_shell_window()) {
    if (expanded_)
      window->collapseSplitter(true);
    else
      window->restoreSplitter();
  }
  expanded_ = !expanded_;
  set_stylable_element_property(expand_button_, "expanded", expanded_);
}

void LeftNavigation::update_minimum_width() {
  setMinimumWidth(std::max(0, tabs_->tabBar()->sizeHint().width() - 5));
}

}  // namespace corvexa::shell
