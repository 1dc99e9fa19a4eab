/*
 * Stacks the coloured tab column over a bottom row with the version text and the fold button.
 * add_tab() records which tree stands for which colour, and main_window_changed() uses that
 * record, after resolving aliases, to bring the matching tree to the front. Folding is left to the
 * shell window; this widget keeps the expanded state and shows it on the button.
 */
#include "shell/left_navigation.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/resource_names.h"
#include "core/settings.h"
#include "shell/colored_tab_widget.h"
#include "shell/shell_window.h"
#include "widgets/fonts.h"
#include "widgets/stylable.h"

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

LeftNavigation::LeftNavigation(const QString& version_text, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  tabs_ = new ColoredTabWidget(this, {}, LEFT_NAVIGATION_MASK, BIG_TAB_SIZE,
                               DYNAMIC_TABS_DEFAULT_COLOR);
  tabs_->setObjectName("mainLeftNavigation");
  tabs_->setTabPosition(QTabWidget::West);
  layout->addWidget(tabs_, 1);

  auto* bottom = new QHBoxLayout();
  bottom->setContentsMargins(0, 0, 0, 0);
  if (!version_text.isEmpty()) {
    version_label_ = new QLabel("v" + version_text, this);
    version_label_->setObjectName("versionLabel");
    QFont small = default_font();
    // Two points below the default size but never under 1, as QFont does not accept a point size
    // of 0 or less: 10 gives 8, 2 gives 1.
    small.setPointSize(std::max(1, get_default_font_size() - 2));
    version_label_->setFont(small);
    version_label_->setToolTip(tr("Console version %1").arg(version_text));
    bottom->addWidget(version_label_);
  }
  bottom->addStretch(1);
  expand_button_ = create_stylable_button("expandButtonLeft", 24, 24, [this] { expand(); });
  expand_button_->setParent(this);
  expand_button_->setProperty("expanded", expanded_);
  expand_button_->setToolTip(tr("Fold or unfold the left pane"));
  bottom->addWidget(expand_button_);
  layout->addLayout(bottom);
  update_minimum_width();
}

void LeftNavigation::add_tab(QWidget* tree, const QString& text, const QString& icon_base_name,
                             const QString& colour) {
  tree->setProperty(COLOR_ATTR, colour);
  tabs_->add_tab(tree, text, icon_base_name);
  // One tree is kept per colour: a later tab with the same colour takes over as the one
  // main_window_changed() selects.
  colour_map_.insert(colour, tree);
  update_minimum_width();
}

// Aliases are resolved in a single step, so same_as has to be a colour given to add_tab(), not
// another alias.
void LeftNavigation::add_colour_alias(const QString& colour, const QString& same_as) {
  colour_aliases_.insert(colour, same_as);
}

void LeftNavigation::autoselect(const QString& text) { Q_EMIT autoselect_items(text); }

void LeftNavigation::main_window_changed(const QString& colour) {
  // A colour without an alias stands for itself. With the alias from GRAFANA_COLOR to
  // ARCHIVE_COLOR, the former finds the tree added under the latter; an unknown colour finds none,
  // and the current tab stays.
  QWidget* tree = colour_map_.value(colour_aliases_.value(colour, colour));
  if (tree) tabs_->setCurrentWidget(tree);
}

void LeftNavigation::expand() {
  if (ShellWindow* window = find_shell_window()) {
    // expanded_ still holds the state before the click here, so true means fold. It is flipped
    // afterwards even when there is no shell window, and the button is restyled to match.
    if (expanded_)
      window->collapseSplitter(true);
    else
      window->restoreSplitter();
  }
  expanded_ = !expanded_;
  set_stylable_element_property(expand_button_, "expanded", expanded_);
}

void LeftNavigation::update_minimum_width() {
  // Follows the tab bar's width hint, so it is worked out again after each added tab: a hint of 60
  // gives 55, and one below 5 gives 0 instead of a negative width.
  setMinimumWidth(std::max(0, tabs_->tabBar()->sizeHint().width() - 5));
}

}  // namespace corvexa::shell
